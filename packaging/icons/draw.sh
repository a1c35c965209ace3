#!/usr/bin/env bash
# Redraws the desktop icon (tenseki.svg and the hicolor PNGs) into packaging/icons
# from drawicon.cpp. Usage: packaging/icons/draw.sh [BUILD_DIR] (configured build folder)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:-$here/../../build}"
cmake --build "$build" --target tenseki_draw_icon
QT_QPA_PLATFORM=offscreen "$build/bin/tenseki_draw_icon" "$here"
