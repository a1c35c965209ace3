#!/usr/bin/env bash
# Takes screenshots of the reader window under Xvfb into docs/screenshots/:
# splash, contents, toolbar, context menu, search with a marked hit page, About box.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TENSEKI_BUILD_DIR:-$root/build}"
out="${1:-$root/docs/screenshots}"
[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target shell_screens tenseki_end >/dev/null
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$out"
# A private profile and caches, so the screenshots never touch the real ones.
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
QTWEBENGINE_DISABLE_SANDBOX=1 \
  xvfb-run -a -s "-screen 0 1600x1000x24" "$build/bin/shell_screens" "$out"
