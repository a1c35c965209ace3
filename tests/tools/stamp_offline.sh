#!/usr/bin/env bash
# SPDX-FileCopyrightText: the Tenseki developers
# SPDX-License-Identifier: Apache-2.0
#
# scripts/build-collection.sh finds the sample collection current with an empty
# HOME and no npm on PATH, as scripts/run.sh does for a fresh user: the stamp
# of a built collection does not need the corpus. Skipped (77) while the sample
# is missing or out of date for other reasons.
#   stamp_offline.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
root="$1" build="$2"
script="$root/scripts/build-collection.sh"
if ! TENSEKI_BUILD_DIR="$build" "$script" --check --sample; then
  echo "the sample collection is not built or not current (scripts/build-collection.sh --sample): skipped"
  exit 77
fi
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
# PATH with the tools the script uses but without npm and node.
mkdir "$home/bin"
for tool in bash env cat cut sha256sum flock mkdir rm ln dirname sed; do
  ln -s "$(command -v "$tool")" "$home/bin/$tool"
done
if ! env -i HOME="$home" PATH="$home/bin" TENSEKI_BUILD_DIR="$build" "$script" --check --sample; then
  echo "FAIL: with an empty HOME and no npm the current sample collection is taken as out of date" >&2
  exit 1
fi
[ -z "$(ls -A "$home" | grep -v '^bin$')" ] || { echo "FAIL: it wrote into HOME: $(ls -A "$home")" >&2; exit 1; }
echo "the sample collection is current without the corpus"
