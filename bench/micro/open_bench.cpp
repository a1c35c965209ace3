// Opening a data set, loading the catalogue and reading a page for display.
#include <benchmark/benchmark.h>

#include "bench/micro/fixture.h"
#include "core/catalogue.h"
#include "platform/os/file.h"

namespace tenseki::bench {
namespace {

// Each iteration builds and destroys a fresh CIndex, so the timing covers a full open of the data
// set's files under the name "Index" for the scope given as the benchmark argument.
void BM_OpenDataSet(benchmark::State& state) {
  const std::string& folder = MicroDataFolder();
  // The returned index is not used here; the call sits before the loop so that the handler is
  // already in place when the first timed open runs.
  MicroIndex();  // installs the quiet message handler
  for (auto _ : state) {
    CIndex index;
    benchmark::DoNotOptimize(index.Open(folder, "Index", int32_t(state.range(0))));
  }
}
BENCHMARK(BM_OpenDataSet)->Arg(INDEX_WHOLE)->Arg(INDEX_MAIN)->Arg(INDEX_NOTES)->Unit(benchmark::kMillisecond);

void BM_ReadCatalogue(benchmark::State& state) {
  const std::string path = platform::JoinPath(MicroDataFolder(), "kvr.dir");
  std::vector<CatalogueEntry> entries;
  // The same vector is reused on every iteration, and the counter reports its size after the last
  // read.
  for (auto _ : state) ReadCatalogue(path, entries);
  state.counters["entries"] = double(entries.size());
}
BENCHMARK(BM_ReadCatalogue);

void BM_ShowPage(benchmark::State& state) {
  CIndex& index = MicroIndex();
  uint32_t record = index.Store().GetRecordCount() / 2, size = 0, found = 0;
  std::vector<uint8_t> buffer;
  for (auto _ : state) {
    // The starting record is the middle record rounded down to a multiple of 50, so 1234 records
    // give 617 and then 600. The record reported in found is the one that gets sized and read.
    index.FindRecord(record - record % 50, 7, found);
    index.GetRecordSize(found, size);
    buffer.resize(size);
    index.ReadRecord(found, buffer.data());
  }
}
BENCHMARK(BM_ShowPage);

}  // namespace
}  // namespace tenseki::bench
