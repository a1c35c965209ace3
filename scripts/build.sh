#!/usr/bin/env bash
# Configures and builds Tenseki into build/ (Ninja, incremental).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TENSEKI_BUILD_DIR:-$root/build}"
launcher=()
# ccache, when installed, lets several build folders share compiled objects.
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
fi
cmake --build "$build" -j "$(nproc)"
