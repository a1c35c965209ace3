#!/usr/bin/env bash
# Configures and builds Tenseki into build/ (Ninja, incremental): every target,
# or the targets named in TENSEKI_BUILD_TARGETS (e.g. "tenseki tenseki-cli").
# Extra arguments go to cmake when it configures a new build folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TENSEKI_BUILD_DIR:-$root/build}"
launcher=()
# ccache, when installed, lets several build folders share compiled objects.
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
fi
targets=()
# shellcheck disable=SC2206
[ -z "${TENSEKI_BUILD_TARGETS:-}" ] || targets=(--target ${TENSEKI_BUILD_TARGETS})
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
