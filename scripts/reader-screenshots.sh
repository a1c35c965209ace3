#!/usr/bin/env bash
# Screenshots of the reading aids under Xvfb into docs/screenshots/: a hit page in
# vertical text with its hits marked, the same in the dark theme, a plain page in
# vertical text, the bookmark list, the character information and the search history.
#   scripts/reader-screenshots.sh [OUTDIR [DATA_DIR [KEYWORD]]]
# DATA_DIR defaults to the default collection (build/collection) when it is built,
# else the small reader data set.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TENSEKI_BUILD_DIR:-$root/build}"
out="${1:-$root/docs/screenshots}"
data="${2:-}"
keyword="${3:-明月}"
if [ -z "$data" ] && [ -f "$root/build/collection/kvr.dir" ]; then data="$root/build/collection"; fi
[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target reader_screens >/dev/null
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$out"
args=("$out")
if [ -n "$data" ]; then args+=("$data" "$keyword"); fi
# A private profile, data folder and caches, so the screenshots touch nothing real.
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
QTWEBENGINE_DISABLE_SANDBOX=1 \
  xvfb-run -a -s "-screen 0 1600x1000x24" "$build/bin/reader_screens" "${args[@]}"
