// Posting-list walking and number decoding on the most frequent character's list.
#include <benchmark/benchmark.h>

#include "bench/micro/fixture.h"
#include "bench/search/search.h"
#include "core/postings.h"
#include "core/slots.h"

namespace tenseki::bench {
namespace {

constexpr uint32_t kZhi = 0x4E4B;  // 之

uint32_t Slot(uint32_t cp) { return uint32_t(CharSlot(cp)); }

// A plain loop over the list's bytes held contiguously: the decoding limit.
void BM_DecodeContiguous(benchmark::State& state) {
  std::vector<uint8_t> bytes;
  ListBytes(MicroIndex(), Slot(kZhi), bytes);
  for (auto _ : state) benchmark::DoNotOptimize(DecodeAll(bytes.data(), bytes.data() + bytes.size()));
  state.SetBytesProcessed(int64_t(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeContiguous);

// Entry heads only: enter each entry and skip its positions.
void BM_CursorSkipEntries(benchmark::State& state) {
  CIndex& index = MicroIndex();
  const uint32_t slot = Slot(kZhi);
  uint64_t entries = 0;
  for (auto _ : state) {
    PostingCursor c;
    c.Start(&index.Postings(), index.FirstBlock(slot), index.LastRecord(slot));
    while (c.EnterEntry()) {
      ++entries;
      if (c.record == c.last) break;
      c.SkipEntry();
    }
    benchmark::DoNotOptimize(c.record);
  }
  state.SetItemsProcessed(int64_t(entries));
}
BENCHMARK(BM_CursorSkipEntries);

// Every position through ReadPositionDelta, as a phrase evaluation reads them.
void BM_CursorReadPositions(benchmark::State& state) {
  CIndex& index = MicroIndex();
  const uint32_t slot = Slot(kZhi);
  uint64_t positions = 0;
  for (auto _ : state) {
    PostingCursor c;
    c.Start(&index.Postings(), index.FirstBlock(slot), index.LastRecord(slot));
    uint32_t sum = 0;
    while (c.EnterEntry()) {
      while (c.left) {
        sum += c.ReadPositionDelta();
        ++positions;
      }
      if (c.record == c.last) break;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(positions));
}
BENCHMARK(BM_CursorReadPositions);

// Counting the positions of each entry, as a one-character keyword does.
void BM_CursorCountPositions(benchmark::State& state) {
  CIndex& index = MicroIndex();
  const uint32_t slot = Slot(kZhi);
  uint64_t positions = 0;
  for (auto _ : state) {
    PostingCursor c;
    c.Start(&index.Postings(), index.FirstBlock(slot), index.LastRecord(slot));
    while (c.EnterEntry()) {
      positions += c.CountPositions();
      if (c.record == c.last) break;
    }
    benchmark::DoNotOptimize(c.record);
  }
  state.SetItemsProcessed(int64_t(positions));
}
BENCHMARK(BM_CursorCountPositions);

}  // namespace
}  // namespace tenseki::bench
