#!/usr/bin/env bash
# Installs what is missing (the reader's packages and the test set-up), builds,
# and runs every test. In CI (CI=true) compiler warnings are errors.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TENSEKI_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh" --tests
werror=()
if [ "${CI:-}" = true ]; then
  werror=(-DTENSEKI_WERROR=ON)
  # A build folder made earlier keeps its options: set this one in it too.
  [ ! -f "$build/build.ninja" ] || cmake "$build" "${werror[@]}" >/dev/null
fi
"$root/scripts/build.sh" "${werror[@]}"
"$root/scripts/build-collection.sh" --sample ||
  echo "test.sh: sample collection not built (corpus unavailable?); the tests that need it are skipped" >&2
export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600
