#!/usr/bin/env bash
# Screenshots of the collection items under Xvfb into docs/screenshots/: the ファイル
# menu with the recent collections, the message for a folder that is no data set,
# the build dialog while it builds and with an error in a text, and the
# information view.
#   scripts/collection-screenshots.sh [OUTDIR [DATA_DIR]]
# DATA_DIR defaults to the default collection (build/collection) when it is built,
# else the small reader data set.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TENSEKI_BUILD_DIR:-$root/build}"
out="${1:-$root/docs/screenshots}"
data="${2:-}"
if [ -z "$data" ] && [ -f "$root/build/collection/kvr.dir" ]; then data="$root/build/collection"; fi
[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target collection_screens >/dev/null
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$out"
args=("$out")
if [ -n "$data" ]; then args+=("$data"); fi
# A private profile, data folder, caches and temporary folder, so the screenshots
# (and the builds they start) touch nothing real.
mkdir -p "$home/tmp"
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
TMPDIR="$home/tmp" QTWEBENGINE_DISABLE_SANDBOX=1 \
  xvfb-run -a -s "-screen 0 1600x1000x24" "$build/bin/collection_screens" "${args[@]}"
