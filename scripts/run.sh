#!/usr/bin/env bash
# Installs what the reader needs and is missing (not the test set-up), builds
# the reader and tenseki-cli, makes the default collection (once: it is built
# again only when tenseki-cli or the variant data change, and the corpus is
# fetched only then), and starts the reader on it. Extra arguments go to the reader.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TENSEKI_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
TENSEKI_BUILD_TARGETS="tenseki tenseki-cli" "$root/scripts/build.sh"
"$root/scripts/build-collection.sh" --full
exec "$build/bin/tenseki" "$@"
