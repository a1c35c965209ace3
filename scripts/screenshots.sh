#!/usr/bin/env bash
# SPDX-FileCopyrightText: the Tenseki developers
# SPDX-License-Identifier: Apache-2.0
#
# Takes every screenshot of the documents: the real reader window under Xvfb,
# on the default collection, into docs/screenshots/. Each set runs in a window
# of its own with a fresh private profile (HOME, XDG folders, temporary folder),
# so nothing real is touched and no set sees another's settings.
#   scripts/screenshots.sh [--only SET[,SET...]] [OUTDIR [DATA_DIR]]
# DATA_DIR defaults to the default collection, BUILD/collection
# (scripts/build-collection.sh --full makes it). The sets:
#   shell          splash, contents, toolbar, context menu, a marked hit page,
#                  the 表示 menu, print preview, the About box (README's hero)
#   search         a fresh window's first search (明月, whole collection), a
#                  Japanese form (気) and the forms it searched, a long phrase
#   reader         vertical text with hits marked, the dark style, bookmarks,
#                  character information, search history
#   collection     the ファイル menu with recent collections, a folder that is no
#                  data set, the build dialog building and with an error, the
#                  information view
#   scholar        context column and statistics, forms searched, concordance,
#                  研究 menu, citation format, a citation copied, a form unticked
#                  (TENSEKI_SHOTS=a.png,b.png takes only those)
#   scholar-view   search options (exclusion, near-by), view options (character
#                  forms, punctuation), saved searches
#   concordance-timing  not a screenshot: the concordance timing on the
#                  collection (docs/scholar.md); only when named with --only
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TENSEKI_BUILD_DIR:-$root/build}"
all=(shell search reader collection scholar scholar-view)
sets=("${all[@]}")
if [ "${1:-}" = --only ]; then
  IFS=, read -r -a sets <<<"${2:?--only needs a list of sets}"
  shift 2
fi
out="${1:-$root/docs/screenshots}"
data="${2:-$build/collection}"
if [ ! -f "$data/kvr.dir" ]; then
  echo "screenshots.sh: no collection in $data; build the default collection first" \
       "(TENSEKI_BUILD_DIR=$build scripts/build-collection.sh --full)" >&2
  exit 1
fi
data="$(cd "$data" && pwd)"

declare -A target=([shell]=shell_screens [search]=search_screens [reader]=reader_screens
                   [collection]=collection_screens [scholar]=scholar_screens
                   [scholar-view]=scholar_view_screens [concordance-timing]=scholar_concordance_timing)
targets=(tenseki_end)
for s in "${sets[@]}"; do
  [ -n "${target[$s]:-}" ] || { echo "screenshots.sh: no set '$s' (${all[*]} concordance-timing)" >&2; exit 2; }
  targets+=("${target[$s]}")
done
[ -f "$build/build.ninja" ] || "$root/scripts/build.sh" >/dev/null
cmake --build "$build" --target "${targets[@]}" >/dev/null
mkdir -p "$out"

# run PROGRAM ARGS...: under Xvfb, with a fresh private profile.
run() {
  local home rc
  home="$(mktemp -d)"
  mkdir -p "$home/tmp"
  echo "== $1" >&2
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
  TMPDIR="$home/tmp" QTWEBENGINE_DISABLE_SANDBOX=1 \
    xvfb-run -a -s "-screen 0 1600x1000x24" "$build/bin/$1" "${@:2}" && rc=0 || rc=$?
  rm -rf "$home"
  return "$rc"
}

for s in "${sets[@]}"; do
  case "$s" in
    shell) run shell_screens "$out" "$data" 明月 ;;
    search) run search_screens "$out" "$data" ;;
    reader) run reader_screens "$out" "$data" 明月 ;;
    collection) run collection_screens "$out" "$data" ;;
    scholar) run scholar_screens "$out" "$data" 94 明月 ;;
    scholar-view) run scholar_view_screens "$out" "$data" ;;
    concordance-timing)
      # Opening and filling concordances of thousands of occurrences (唐五代 and 宋).
      run scholar_concordance_timing --data "$data" --range 94 明月 春風
      run scholar_concordance_timing --data "$data" --range 1067 明月 春風 人 ;;
  esac
done
