#!/usr/bin/env bash
# Prints a digest of what a data set answers to a fixed sample of queries: the
# hit lists, the csv table, the concordance and the hit pages of the first hits.
# Run it before and after a change that must not alter any output, and compare:
#   scripts/output-digest.sh build/collection > before.txt   (then after.txt; diff)
set -euo pipefail
data="${1:?usage: output-digest.sh DATA-DIR [CLI]}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cli="${2:-${TENSEKI_BUILD_DIR:-$root/build}/bin/tenseki-cli}"

# One query per line: options, then keywords.
queries=(
  "明月" "春風" "之" "不知" "鼉" "藥發" "陽縣" "白日依山盡"
  "明?" "春*秋" "天*地*人" "一*風"
  "--or 明月 故鄉" "山 水" "耑 得"
  "--no-variants 風" "--variants 気" "--variants 帰 読"
  "--scope main 明月" "--scope notes 之"
  "--near 10 明月 故鄉" "--near 3 春 花"
  "--not 月 明" "--not 之 --not 不 春風"
)
for q in "${queries[@]}"; do
  # shellcheck disable=SC2086
  set -- $q
  raw=$("$cli" search --data "$data" --raw "$@" 2>&1 || true)
  printf '%s\tsearch\t%s\n' "$q" "$(printf '%s' "$raw" | sha256sum | cut -c1-16)"
  printf '%s\tcsv\t%s\n' "$q" "$("$cli" search --data "$data" --format csv "$@" 2>&1 | sha256sum | cut -c1-16)"
  printf '%s\tconcordance\t%s\n' "$q" "$("$cli" search --data "$data" --concordance "$@" 2>&1 | sha256sum | cut -c1-16)"
  # The hit pages of the first three hits (render takes the plain options).
  opts=() kws=()
  while [ $# -gt 0 ]; do
    case "$1" in
      --near|--not) shift 2 ;;
      --scope) opts+=("$1" "$2"); shift 2 ;;
      --or) shift ;;
      --*) opts+=("$1"); shift ;;
      *) kws+=("$1"); shift ;;
    esac
  done
  for r in $(printf '%s\n' "$raw" | grep -E '^[0-9]+' | head -3 | cut -f1); do
    printf '%s\trender %s\t%s\n' "$q" "$r" \
      "$("$cli" render --data "$data" --record "$r" "${opts[@]}" "${kws[@]}" 2>&1 | sha256sum | cut -c1-16)"
  done
done
