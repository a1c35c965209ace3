#!/usr/bin/env bash
# The non-GUI tests under valgrind (memcheck): any memory error or leak fails.
#   scripts/valgrind.sh
# Uses the normal build (build/, TENSEKI_BUILD_DIR overrides). A test program
# counts as non-GUI when it does not link Qt; each GoogleTest program runs once
# with all its tests, every other test (the fuzz replays) with its own arguments.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TENSEKI_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh"
command -v valgrind >/dev/null || { echo "valgrind is not installed (scripts/install-deps.sh --tests)" >&2; exit 1; }
cd "$build"
declare -A seen=()
status=0 ran=0
while IFS= read -r line; do
  cmd="${line#*Test command: }"
  exe="${cmd%% *}"
  [ -x "$exe" ] || continue
  ldd "$exe" 2>/dev/null | grep -q 'libQt6' && continue
  if [[ "$cmd" == *--gtest_filter* ]]; then
    [ -n "${seen[$exe]:-}" ] && continue
    seen[$exe]=1
    run=("$exe")
  else
    [ -n "${seen[$cmd]:-}" ] && continue
    seen[$cmd]=1
    eval "run=($cmd)"  # ctest quotes each argument
  fi
  echo "== valgrind ${run[*]##*/}"
  log="$build/valgrind-$(basename "$exe").log"
  if valgrind --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect,possible \
      --errors-for-leak-kinds=definite,indirect,possible --num-callers=30 --log-file="$log" \
      "${run[@]}" >/dev/null 2>&1; then
    ran=$((ran + 1))
  else
    echo "   FAILED: see $log" >&2
    status=1
  fi
done < <(ctest -N -V | grep 'Test command: ')
echo "valgrind: $ran programs clean"
exit "$status"
