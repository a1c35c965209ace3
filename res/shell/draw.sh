#!/usr/bin/env bash
# Redraws the reader window's pictures into res/shell from draw/drawpictures.cpp.
# Usage: res/shell/draw.sh [BUILD_DIR]   (the build folder must be configured)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:-$here/../../build}"
cmake --build "$build" --target tenseki_draw_pictures
QT_QPA_PLATFORM=offscreen "$build/bin/tenseki_draw_pictures" "$here"
