// "and" and "or" merges of keywords with large hit lists.
#include <benchmark/benchmark.h>

#include "bench/micro/fixture.h"
#include "bench/search/search.h"

namespace tenseki::bench {
namespace {

void BM_Merge(benchmark::State& state, const char* text, Join join) {
  BenchQuery q = MakeQuery("merge", "merge", text, join);
  CIndex& index = MicroIndex();
  QueryAnswer a;
  RunQuery(index, q, &a);
  for (auto _ : state) RunQuery(index, q, nullptr);
  state.counters["pages"] = double(a.records.size());
}
BENCHMARK_CAPTURE(BM_Merge, and_2_frequent, "之 不", Join::And);
BENCHMARK_CAPTURE(BM_Merge, and_5_frequent, "之 不 人 而 以", Join::And);
BENCHMARK_CAPTURE(BM_Merge, and_frequent_rare, "之 鼉", Join::And);
BENCHMARK_CAPTURE(BM_Merge, or_2_frequent, "之 不", Join::Or);
// After the second keyword the or-list is no longer ascending: later merges
// look records up in an unordered list.
BENCHMARK_CAPTURE(BM_Merge, or_5_frequent, "之 不 人 而 以", Join::Or);

}  // namespace
}  // namespace tenseki::bench
