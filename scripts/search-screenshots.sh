#!/usr/bin/env bash
# Screenshots of searching on the default collection under Xvfb into
# docs/screenshots/: a fresh window's first search (明月, whole collection), a
# Japanese form (気) with the forms it searched, and a long phrase's hit page.
#   scripts/search-screenshots.sh [OUTDIR] [DATA_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TENSEKI_BUILD_DIR:-$root/build}"
out="${1:-$root/docs/screenshots}"
data="${2:-$build/collection}"
[ -f "$data/kvr.dir" ] || { echo "search-screenshots.sh: no collection in $data (scripts/build-collection.sh)" >&2; exit 1; }
[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target search_screens tenseki_end >/dev/null
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$out"
# A private profile and caches, so the screenshots never touch the real ones.
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
export QTWEBENGINE_DISABLE_SANDBOX=1
xvfb-run -a -s "-screen 0 1600x1000x24" "$build/bin/search_screens" "$out" "$data"
