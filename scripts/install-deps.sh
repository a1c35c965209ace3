#!/usr/bin/env bash
# Installs the Debian 12 packages Tenseki needs to build, test and run; does
# nothing when they are all present. Uses sudo when not run as root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  qt6-base-dev qt6-webengine-dev qt6-declarative-dev qt6-svg-dev libqt6svg6 qt6-image-formats-plugins
  qt6-translations-l10n
  libgl-dev fonts-noto-cjk
  unicode-data bzip2 nlohmann-json3-dev libopencc-data opencc libopencc-dev
  xvfb xauth xdotool
  appstream
  valgrind
  libsqlite3-dev libxapian-dev ripgrep time
)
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
