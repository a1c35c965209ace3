#!/usr/bin/env bash
# Fetches the corpus, the npm package chinese-poetry@2.0.1, into the cache
# folder ${XDG_CACHE_HOME:-$HOME/.cache}/tenseki/ and unpacks it there; prints
# the package folder. Does nothing when it is already there. Never committed.
#   fetch-corpus.sh --id   prints the pinned package and its checksum only,
#                          without fetching (what a built collection came from)
set -euo pipefail
version=2.0.1
sha256=25b549e46919c3a0569db6b68ddc96956b04a484ea4518ad2bbd4f137e307e86
if [ "${1:-}" = --id ]; then
  echo "chinese-poetry@$version $sha256"
  exit 0
fi
cache="${XDG_CACHE_HOME:-$HOME/.cache}/tenseki"
dest="$cache/chinese-poetry-$version"
tgz="$cache/chinese-poetry-$version.tgz"

if [ -f "$dest/package/package.json" ]; then
  echo "$dest/package"
  exit 0
fi
mkdir -p "$cache"
tmp="$(mktemp -d "$cache/.fetch-XXXXXX")"
trap 'rm -rf "$tmp"' EXIT

if [ ! -f "$tgz" ]; then
  echo "Fetching chinese-poetry@$version (85 MB) ..." >&2
  (cd "$tmp" && npm pack "chinese-poetry@$version" --ignore-scripts --silent >/dev/null)
  mv "$tmp/chinese-poetry-$version.tgz" "$tmp/package.tgz"
  if ! echo "$sha256  $tmp/package.tgz" | sha256sum -c --quiet 2>/dev/null; then
    echo "fetch-corpus.sh: chinese-poetry-$version.tgz does not have the expected checksum" >&2
    exit 1
  fi
  mv "$tmp/package.tgz" "$tgz"
fi
if ! echo "$sha256  $tgz" | sha256sum -c --quiet 2>/dev/null; then
  echo "fetch-corpus.sh: $tgz does not have the expected checksum; delete it and run again" >&2
  exit 1
fi
mkdir "$tmp/unpacked"
tar -xzf "$tgz" -C "$tmp/unpacked" --no-same-owner --no-same-permissions
rm -rf "$dest"
mv "$tmp/unpacked" "$dest"
echo "$dest/package"
