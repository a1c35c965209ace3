#!/usr/bin/env bash
# Screenshots of the search options (exclusion, near-by) and the view options
# (character forms, punctuation) and of the saved searches, on the default
# collection under Xvfb into docs/screenshots/.
#   scripts/scholar-view-screenshots.sh [OUTDIR] [DATA_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TENSEKI_BUILD_DIR:-$root/build}"
out="${1:-$root/docs/screenshots}"
data="${2:-$build/collection}"
[ -f "$data/kvr.dir" ] || { echo "scholar-view-screenshots.sh: no collection in $data (scripts/build-collection.sh)" >&2; exit 1; }
[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target scholar_view_screens tenseki_end >/dev/null
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$out"
# A private profile and caches, so the screenshots never touch the real ones.
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
export QTWEBENGINE_DISABLE_SANDBOX=1
xvfb-run -a -s "-screen 0 1600x1000x24" "$build/bin/scholar_view_screens" "$out" "$data"
