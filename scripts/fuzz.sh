#!/usr/bin/env bash
# Short fuzzing sessions with libFuzzer (clang, ASan + UBSan).
#   scripts/fuzz.sh [target|all] [seconds per target]   (default: all, 60)
#   scripts/fuzz.sh --seeds                              rewrites fuzz/corpus/ seeds
#                                    (from the sample data set and, when built, the sample collection)
# Targets: store index catalogue variants page query pairs (the library's readers),
# folder_text verify folder_names (the builder's), citation, json_lists (the
# reader's list files; needs Qt). Builds into build-fuzz/
# (TENSEKI_FUZZ_BUILD_DIR overrides). New inputs go to build-fuzz/corpus/<target>,
# crashes to build-fuzz/artifacts/<target>/; each session appends a line to
# build-fuzz/fuzz-stats.tsv, and the totals per target are printed at the end.
# An input that made a target fail belongs in fuzz/regress/<target>/ once fixed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TENSEKI_FUZZ_BUILD_DIR:-$root/build-fuzz}"
all=(store index catalogue variants page query pairs folder_text verify folder_names citation json_lists)

if [ "${1:-}" = "--seeds" ]; then
  seeds_build="${TENSEKI_BUILD_DIR:-$root/build}"
  [ -f "$seeds_build/build.ninja" ] || cmake -S "$root" -B "$seeds_build" -G Ninja >/dev/null
  cmake --build "$seeds_build" --target fuzz_make_seeds
  # With the sample collection built (scripts/build-collection.sh --sample), its
  # first pages, entries and groups become seeds too.
  collection=()
  [ -f "$seeds_build/sample/Index-fl.h" ] && collection=("$seeds_build/sample")
  "$seeds_build/bin/fuzz_make_seeds" "$root/fuzz/corpus" "${collection[@]}"
  exit 0
fi

target="${1:-all}"
seconds="${2:-60}"
if [ "$target" = all ]; then targets=("${all[@]}"); else targets=("$target"); fi

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTENSEKI_FUZZ=ON -DTENSEKI_GUI=OFF -DTENSEKI_TESTS=OFF -DTENSEKI_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

stats="$build/fuzz-stats.tsv"
[ -f "$stats" ] || printf 'date\ttarget\tseconds\texecs\texec_per_s\tcpu_s\tfailures\n' >"$stats"
status=0
for t in "${targets[@]}"; do
  work="$build/corpus/$t" artifacts="$build/artifacts/$t"
  mkdir -p "$work" "$artifacts"
  log="$build/fuzz-$t.log"
  before=$(find "$artifacts" -type f ! -name 'slow-unit-*' | wc -l)
  touch "$log.start"
  start_cpu=$(awk '{print $14+$15+$16+$17}' /proc/$$/stat)
  dirs=("$work" "$root/fuzz/corpus/$t")
  [ -d "$root/fuzz/regress/$t" ] && dirs+=("$root/fuzz/regress/$t")
  set +e
  "$build/bin/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
    -rss_limit_mb=2048 -malloc_limit_mb=1024 -dict="$root/fuzz/dict/$t.dict" \
    -artifact_prefix="$artifacts/" "${dirs[@]}" >"$log" 2>&1
  rc=$?
  set -e
  # CPU time of the finished child, from the shell's accounting (clock ticks).
  end_cpu=$(awk '{print $14+$15+$16+$17}' /proc/$$/stat)
  cpu=$(awk -v a="$start_cpu" -v b="$end_cpu" -v hz="$(getconf CLK_TCK)" 'BEGIN{printf "%.1f", (b-a)/hz}')
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  # A slow unit is no failure by itself: it is listed to be replayed (a stall of
  # a loaded machine writes one too).
  after=$(find "$artifacts" -type f ! -name 'slow-unit-*' | wc -l)
  failures=$((after - before))
  find "$artifacts" -type f -name 'slow-unit-*' -newer "$log.start" -printf '  slow unit (replay it): %p\n'
  rm -f "$log.start"
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$(date -u +%FT%TZ)" "$t" "$seconds" "${execs:-0}" \
    "${rate:-0}" "$cpu" "$failures" >>"$stats"
  printf '%-10s %10s execs %7s exec/s %8s s CPU %s failures\n' "$t" "${execs:-0}" "${rate:-0}" "$cpu" "$failures"
  if [ "$rc" -ne 0 ] || [ "$failures" -ne 0 ]; then
    echo "  fuzz_$t failed (exit $rc): see $log and $artifacts/" >&2
    status=1
  fi
done
echo "Totals over all sessions (target, executions, CPU seconds):"
awk -F'\t' 'NR>1 {e[$2]+=$4; c[$2]+=$6} END {for (t in e) printf "  %-10s %12d %10.1f\n", t, e[t], c[t]}' "$stats" | sort
exit "$status"
