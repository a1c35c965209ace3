#!/usr/bin/env bash
# Screenshots of the scholar tools (context column and statistics, forms
# searched, concordance, 研究 menu, citation format, a citation copied, a form
# unticked) on the default collection under Xvfb into docs/screenshots/, then
# the concordance timing on it. TENSEKI_SHOTS=a.png,b.png takes only those.
#   scripts/scholar-screenshots.sh [OUTDIR] [DATA_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TENSEKI_BUILD_DIR:-$root/build}"
out="${1:-$root/docs/screenshots}"
data="${2:-$build/collection}"
[ -f "$data/kvr.dir" ] || { echo "scholar-screenshots.sh: no collection in $data (scripts/build-collection.sh)" >&2; exit 1; }
[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target scholar_screens scholar_concordance_timing tenseki_end >/dev/null
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$out"
# A private profile and caches, so the screenshots never touch the real ones.
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
export QTWEBENGINE_DISABLE_SANDBOX=1
xvfb-run -a -s "-screen 0 1600x1000x24" "$build/bin/scholar_screens" "$out" "$data" 94 明月
# Opening and filling concordances of thousands of occurrences (唐五代 and 宋).
xvfb-run -a -s "-screen 0 1600x1000x24" "$build/bin/scholar_concordance_timing" --data "$data" --range 94 明月 春風
xvfb-run -a -s "-screen 0 1600x1000x24" "$build/bin/scholar_concordance_timing" --data "$data" --range 1067 明月 春風 人
