// Keyword evaluation: one character, phrases, "?" and "*", each with and
// without the in-memory skip points.
#include <benchmark/benchmark.h>

#include "bench/micro/fixture.h"
#include "bench/search/search.h"

namespace tenseki::bench {
namespace {

// Runs one untimed query first so that the answer can feed the counters. The timed runs pass
// nullptr, so no answer is collected inside the loop. The skip interval is set back to 16 at the
// end because the index is shared with the other benchmarks.
void RunOne(benchmark::State& state, const BenchQuery& q, uint32_t skipInterval) {
  CIndex& index = MicroIndex(q.kind);
  index.SetSkipInterval(skipInterval);
  QueryAnswer a;
  RunQuery(index, q, &a);
  for (auto _ : state) RunQuery(index, q, nullptr);
  state.counters["pages"] = double(a.records.size());
  state.counters["occurrences"] = double(a.Occurrences());
  index.SetSkipInterval(16);
}

const bool registered = [] {
  for (const BenchQuery& q : QuerySet()) {
    // Only single-keyword and-queries on kind 0 without variants are registered, because a space
    // in the text would split it into several keywords.
    if (q.join != Join::And || q.text.find(' ') != std::string::npos || q.variants || q.kind != 0)
      continue;
    benchmark::RegisterBenchmark(("BM_Keyword/" + q.id).c_str(),
                                 [q](benchmark::State& s) { RunOne(s, q, 16); });
    benchmark::RegisterBenchmark(("BM_KeywordNoSkip/" + q.id).c_str(),
                                 [q](benchmark::State& s) { RunOne(s, q, 0); });
  }
  return true;
}();

}  // namespace
}  // namespace tenseki::bench
