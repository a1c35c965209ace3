#!/usr/bin/env bash
# Runs every benchmark: in-process latency of the query set, the side-by-side
# run against ripgrep, SQLite FTS5 and Xapian, the micro-benchmarks and (with
# --scale N) a data set N times as large. Results go to the output folder
# (default build-bench/results); docs/performance.md explains them.
#
#   scripts/bench.sh [--data DIR] [--out DIR] [--scale N] [--quick] [--no-peers] [--no-micro]
#
# Without --data it uses the default collection (built by scripts/build-collection.sh
# when that script is present), or else a synthetic data set of 90,000 pages.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TENSEKI_BENCH_BUILD_DIR:-$root/build-bench}"
data="" out="" scale=0 quick=0 peers=1 micro=1
while [ $# -gt 0 ]; do
  case "$1" in
    --data) data="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --scale) scale="$2"; shift 2 ;;
    --quick) quick=1; shift ;;
    --no-peers) peers=0; shift ;;
    --no-micro) micro=0; shift ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    *) echo "bench.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
out="${out:-$build/results}"
mkdir -p "$out"

"$root/scripts/install-deps.sh" --tests
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTENSEKI_GUI=OFF >/dev/null
fi
targets=(tenseki-bench)
[ -f "$root/tools/CMakeLists.txt" ] && targets+=(tenseki-cli)
[ "$micro" = 1 ] && targets+=(bench_postings bench_query bench_merge bench_render bench_open)
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
bench="$build/bin/tenseki-bench"
cli="$build/bin/tenseki-cli"
[ -x "$cli" ] || cli=""

if [ -z "$data" ]; then
  if [ -x "$root/scripts/build-collection.sh" ]; then
    TENSEKI_BUILD_DIR="$build" "$root/scripts/build-collection.sh" --full
    data="$build/bin"
  else
    data="$build/synthetic"
    if [ ! -f "$data/Index-idx.h" ]; then
      echo "No collection: writing a synthetic data set of 90,000 pages to $data"
      mkdir -p "$data"
      "$bench" make-data --out "$data" --pages 90000
    fi
  fi
fi

min=0.2 rounds=5
[ "$quick" = 1 ] && min=0.05 rounds=1
{
  echo "# $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) cores; load: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "# data set: $data"
} | tee "$out/environment.txt"

echo "== In-process latency (median, 99th percentile) and decoding limit"
"$bench" search --data "$data" --min-seconds "$min" --rounds "$rounds" --json "$out/search.json" | tee "$out/search.txt"

if [ "$peers" = 1 ]; then
  echo "== Side by side with ripgrep, SQLite FTS5 and Xapian"
  if [ -n "$cli" ]; then
    "$cli" text --data "$data" > "$out/texts.jsonl"
  else
    "$bench" texts --data "$data" --out "$out/texts.jsonl"
  fi
  args=(peers --data "$data" --texts "$out/texts.jsonl" --work "$out/peers" --min-seconds "$min")
  [ -n "$cli" ] && args+=(--cli "$cli")
  "$bench" "${args[@]}" | tee "$out/peers.md"
fi

if [ "$micro" = 1 ]; then
  echo "== Micro-benchmarks"
  reps=5
  [ "$quick" = 1 ] && reps=1
  for area in postings query merge render open; do
    TENSEKI_BENCH_DATA="$data" "$build/bin/bench_$area" --benchmark_repetitions="$reps" \
      --benchmark_report_aggregates_only=true --benchmark_out="$out/micro-$area.json" \
      --benchmark_out_format=json | tee "$out/micro-$area.txt"
  done
fi

if [ "$scale" -gt 1 ]; then
  echo "== Scale: $scale times the data set"
  /usr/bin/env time -v "$bench" scale --data "$data" --out "$out/scaled" --factor "$scale" \
    2> "$out/scale-time.txt" | tee "$out/scale.txt"
  grep -E "User time|System time|Maximum resident|Elapsed" "$out/scale-time.txt" | tee -a "$out/scale.txt"
  "$bench" search --data "$out/scaled" --min-seconds "$min" --rounds "$rounds" --json "$out/search-scaled.json" \
    | tee "$out/search-scaled.txt"
fi
echo "Results in $out"
