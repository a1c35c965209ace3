#!/usr/bin/env bash
# SPDX-FileCopyrightText: the Tenseki developers
# SPDX-License-Identifier: Apache-2.0
#
# Checks the figures the documents quote for a collection against what
# `tenseki-cli info` says of it, so that they cannot go stale silently: pages,
# catalogue entries, categories, books, volumes, variant groups, megabytes.
#   check-doc-figures.sh [--full|--sample] [DATA-DIR [TENSEKI-CLI]]
#     --full    the default collection (default: BUILD/collection)
#     --sample  the sample collection the tests use (default: BUILD/sample)
# Exits 77 (skipped) when the collection is not built, 1 when a figure differs.
# The documents' figures of the performance record (docs/performance.md) are
# history, each with its date, and are not checked.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TENSEKI_BUILD_DIR:-$root/build}"
kind=full
case "${1:-}" in
  --full) shift ;;
  --sample) kind=sample; shift ;;
esac
if [ "$kind" = full ]; then data="${1:-$build/collection}"; else data="${1:-$build/sample}"; fi
cli="${2:-$build/bin/tenseki-cli}"
if [ ! -f "$data/kvr.dir" ]; then
  echo "check-doc-figures.sh: no $kind collection in $data (scripts/build-collection.sh --$kind): skipped"
  exit 77
fi
info="$("$cli" info --data "$data")" || { echo "tenseki-cli info failed on $data" >&2; exit 1; }

# info's figures: "records  N (...)", "bytes  N (...)", "variant groups  N",
# "catalogue  N entries: C categories, B books, V volumes".
field() { sed -n "s/^$1 *\\([0-9][0-9]*\\).*/\\1/p" <<<"$info"; }
records="$(field records)" bytes="$(field bytes)" groups="$(field 'variant groups')"
read -r entries categories books volumes < <(sed -n \
  's/^catalogue *\([0-9]*\) entries: \([0-9]*\) categories, \([0-9]*\) books, \([0-9]*\) volumes/\1 \2 \3 \4/p' <<<"$info")
commas() { sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$1"; }
mb=$(( (bytes + 500000) / 1000000 ))                          # "878 MB"
mb1="$(( (bytes + 50000) / 1000000 )).$(( (bytes + 50000) / 100000 % 10 ))"  # "73.3 MB"

failures=0 checked=0
# check FILE PATTERN EXPECTED: every match of PATTERN in FILE (a Perl regular
# expression matching just the figure, with \K and look-ahead) equals EXPECTED,
# and there is at least one.
check() {
  local file="$root/$1" pattern="$2" want="$3" found
  found="$(grep -oP "$pattern" "$file" || true)"
  checked=$((checked + 1))
  if [ -z "$found" ]; then
    echo "FAIL: $1: no figure matches /$pattern/ (expected $want)" >&2
    failures=$((failures + 1))
    return
  fi
  while read -r got; do
    if [ "$got" != "$want" ]; then
      echo "FAIL: $1: says $got where tenseki-cli info gives $want (/$pattern/)" >&2
      failures=$((failures + 1))
    fi
  done <<<"$found"
}

if [ "$kind" = full ]; then
  check README.md '\(\K[0-9,]+(?= pages, 26 million)' "$(commas "$records")"
  check README.md '（\K[0-9,]+(?= 頁、)' "$(commas "$records")"
  check README.md 'their pair files: \K[0-9]+(?= MB\))' "$mb"
  check README.md '組のファイル：\K[0-9]+(?= MB）)' "$mb"
  check docs/collection.md '^\| pages \(store records\) \| \K[0-9,]+' "$(commas "$records")"
  check docs/collection.md '^\| catalogue \| \K[0-9,]+(?= entries)' "$(commas "$entries")"
  check docs/collection.md '^\| catalogue \| [0-9,]+ entries: \K[0-9]+(?= categories)' "$categories"
  check docs/collection.md '^\| catalogue \| .* categories, \K[0-9]+(?= books)' "$books"
  check docs/collection.md '^\| catalogue \| .* books, \K[0-9,]+(?= volumes)' "$(commas "$volumes")"
  check docs/collection.md '^\| variant groups \| \K[0-9,]+' "$(commas "$groups")"
  check docs/collection.md '^Figures: \K[0-9,]+(?= groups)' "$(commas "$groups")"
  check docs/collection.md '^\| data set size \| \K[0-9]+(?= MB)' "$mb"
  check docs/collections.md 'default collection uses \K[0-9,]+(?= catalogue entries)' "$(commas "$entries")"
  check docs/collections.md 'catalogue entries and \K[0-9,]+(?= pages)' "$(commas "$records")"
  check docs/packaging.md '^\| default collection .*\| \K[0-9,]+(?= pages)' "$(commas "$records")"
  check docs/packaging.md '^\| default collection .* pages, \K[0-9,]+(?= catalogue entries)' "$(commas "$entries")"
  check docs/packaging.md '^\| default collection .* entries, \K[0-9,]+(?= variant groups)' "$(commas "$groups")"
  check docs/packaging.md '^\| default collection .*variant groups; \K[0-9]+(?= MB)' "$mb"
  check docs/reliability.md 'The full collection \(\K[0-9,]+(?= pages\))' "$(commas "$records")"
  check docs/scholar.md 'default collection: \K[0-9,]+(?= pages)' "$(commas "$records")"
else
  check docs/collection.md '^The sample collection: \K[0-9,]+(?= pages)' "$(commas "$records")"
  check docs/collection.md '^[0-9,]+ books in \K[0-9]+(?= categories)' "$categories"
  check docs/collection.md '^\K[0-9,]+(?= books in [0-9]+ categories)' "$books"
  check docs/collection.md '幽夢影\), \K[0-9,]+(?= variant groups)' "$(commas "$groups")"
  check docs/collection.md 'built in about [0-9.]+ s; \K[0-9]+(?= MB)' "$mb"
  # tenseki-cli build's closing line, quoted in docs/cli.md from the sample.
  check docs/cli.md '^    Built build/sample: \K[0-9]+(?= pages)' "$records"
  check docs/cli.md '^    Built build/sample: .* \K[0-9]+(?= categories)' "$categories"
  check docs/cli.md '^    Built build/sample: .* \K[0-9]+(?= books)' "$books"
  check docs/cli.md '^    Built build/sample: .* \K[0-9]+(?= volumes)' "$volumes"
  check docs/cli.md '^    Built build/sample: .* \K[0-9]+(?= variant groups)' "$groups"
  check docs/cli.md '^    Built build/sample: .* \K[0-9.]+(?= MB)' "$mb1"
fi

if [ "$failures" -gt 0 ]; then
  echo "check-doc-figures.sh: $failures of $checked figures of the $kind collection differ from tenseki-cli info" >&2
  exit 1
fi
echo "check-doc-figures.sh: $checked figures of the $kind collection agree with tenseki-cli info"
