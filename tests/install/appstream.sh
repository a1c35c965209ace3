#!/usr/bin/env bash
# Validates the software centres' entry with appstreamcli: the file as written,
# and as installed together with the menu entry and icons it refers to; its
# newest release is the project's version. Exits 77 (skipped) without appstreamcli.
#   appstream.sh METAINFO BUILD_DIR VERSION
set -euo pipefail
metainfo="$1" build="$2" version="$3"
if ! command -v appstreamcli >/dev/null; then
  echo "appstreamcli is not installed (Debian package appstream): skipped"
  exit 77
fi
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

appstreamcli validate --no-net "$metainfo" || fail "$metainfo does not validate"

cmake --install "$build" --prefix "$tmp/prefix" --component desktop >"$tmp/install.log"
appstreamcli validate-tree --no-net "$tmp/prefix" || fail "the installed tree does not validate"

newest="$(grep -o -m1 '<release version="[^"]*"' "$metainfo" | cut -d'"' -f2)"
[ "$newest" = "$version" ] || fail "newest release in $metainfo is '$newest', the project's version is $version"

[ "$failures" -eq 0 ] || exit 1
echo "AppStream entry OK"
