#!/usr/bin/env bash
# Installs what is missing, builds, makes the default collection (once; cached),
# and starts the reader on it. Extra arguments go to the reader.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TENSEKI_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
"$root/scripts/fetch-corpus.sh"
"$root/scripts/build-collection.sh"
exec "$build/bin/tenseki" "$@"
