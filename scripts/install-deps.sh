#!/usr/bin/env bash
# Installs the Debian 12 packages Tenseki needs; does nothing when they are all
# present. Uses sudo when not run as root.
#   install-deps.sh           what building and running the reader and
#                             tenseki-cli needs (scripts/run.sh)
#   install-deps.sh --tests   that and what the tests, fuzzing, benchmarks and
#                             screenshots need (scripts/test.sh)
set -euo pipefail

# Build and run: the compiler and build tools, Qt 6 with WebEngine and Quick, the fonts the
# pages are set in, and what the default collection is built from (the corpus
# comes through npm; Unihan, OpenCC's tables and libopencc make the variant
# groups and convert the books in simplified characters).
reader=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-webengine-dev qt6-declarative-dev qt6-svg-dev libqt6svg6 qt6-image-formats-plugins
  qt6-translations-l10n
  libgl-dev fonts-noto-cjk
  unicode-data bzip2 nlohmann-json3-dev libopencc-data libopencc-dev
)
# Tests (Google Test), benchmarks (Google Benchmark, the SQLite FTS5 and Xapian
# peers, ripgrep, GNU time), fuzzing (clang with libFuzzer), valgrind, the
# real-window tests and screenshots (Xvfb, xdotool), the AppStream and
# desktop-entry checks.
tests=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  valgrind
  libsqlite3-dev libxapian-dev ripgrep time
  xvfb xauth xdotool
  appstream desktop-file-utils
)

packages=("${reader[@]}")
case "${1:-}" in
  "") ;;
  --tests) packages+=("${tests[@]}") ;;
  *) echo "usage: install-deps.sh [--tests]" >&2; exit 2 ;;
esac
if [ "${TENSEKI_EXTRA_PACKAGES:-}" ]; then
  # shellcheck disable=SC2206
  packages+=(${TENSEKI_EXTRA_PACKAGES})
fi

# The corpus is fetched with npm; a machine with its own Node.js keeps it.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
