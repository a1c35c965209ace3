#!/usr/bin/env bash
# The whole test suite under AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer, nothing recovering:
#   scripts/sanitize.sh [ctest arguments...]
# Configures build-asan/ (TENSEKI_ASAN_BUILD_DIR overrides) with
# -DTENSEKI_SANITIZE=ON, builds everything and runs ctest there.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TENSEKI_ASAN_BUILD_DIR:-$root/build-asan}"
"$root/scripts/install-deps.sh" --tests
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTENSEKI_SANITIZE=ON \
    -DTENSEKI_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)"
# No single allocation may pass 2 GiB: a damaged file must not ask for one.
# QtWebEngine's own code (Chromium) frees objects with a sized delete of another
# type; that check is off so that the GUI tests reach our code.
export ASAN_OPTIONS="new_delete_type_mismatch=0:detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:max_allocation_size_mb=2048:allocator_may_return_null=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
# QtWebEngine's classes have no type information: the vptr check cannot read
# them where the reading view's event filter walks its objects (scripts/ubsan.supp).
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/scripts/ubsan.supp${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
# Leaks inside the system libraries that the GUI tests load are not ours.
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 1200 "$@"
