// Hit marking and page composition: the hit page with the most occurrences of
// a frequent character, a page of 100,000 bytes, and variant expansion.
#include <benchmark/benchmark.h>

#include <list>

#include "bench/micro/fixture.h"
#include "bench/search/search.h"
#include "core/filelist.h"
#include "render/htmlmodel.h"
#include "render/render.h"

namespace tenseki::bench {
namespace {

// The record with the most occurrences of a keyword.
uint32_t BusiestRecord(const char* keyword) {
  // Runs the keyword once as a query. The strict > keeps the earliest record when two records tie.
  // An empty answer leaves record 0.
  QueryAnswer a;
  RunQuery(MicroIndex(), MakeQuery("x", "x", keyword), &a);
  uint32_t best = 0, count = 0;
  for (size_t i = 0; i < a.records.size(); ++i)
    if (a.counts[i] > count) {
      count = a.counts[i];
      best = a.records[i];
    }
  return best;
}

// The record is chosen once, outside the timing. Each iteration renders into the same html buffer,
// so the counters describe only the last render.
void BM_RenderHitPage(benchmark::State& state, const char* keyword, bool variants) {
  CIndex& index = MicroIndex();
  const uint32_t record = BusiestRecord(keyword);
  const std::u16string kw = Utf8ToUtf16(keyword);
  ByteString html;
  int32_t anchors = 0;
  for (auto _ : state) anchors = RenderHitPage(index, int32_t(record), html, kw, SCOPE_WHOLE, variants);
  state.counters["anchors"] = anchors;
  state.counters["bytes"] = double(html.size());
}
BENCHMARK_CAPTURE(BM_RenderHitPage, one_char, "之", false);
BENCHMARK_CAPTURE(BM_RenderHitPage, phrase_and_wildcards, "明月　之*也　春?花", false);
BENCHMARK_CAPTURE(BM_RenderHitPage, variants, "風　學　時　長", true);

// Repeats a line of text that contains a font-tagged span and a line break until the cell holds at
// least 100,000 bytes. It then wraps the cell in a two-cell table with an empty second cell.
ByteString LargePage() {
  std::string cell;
  while (cell.size() < 100000)
    cell += "之子于歸宜其室家<font size=-1 color=\"#993366\">注之云</font>明月松間照<br>";
  std::string s = "<html><head><title>t</title></head><body><table><tr><TD>" + cell +
                  "</TD><TD></TD></tr></table></body></html>";
  return ByteString(s.begin(), s.end());
}

void BM_RenderLargePage(benchmark::State& state, const char* keyword, int32_t scope) {
  const ByteString page = LargePage();
  const std::u16string kw = Utf8ToUtf16(keyword);
  ByteString html;
  int32_t anchors = 0;
  // Each iteration renders the same prebuilt page. The bytes processed count the input page, not
  // the html produced.
  for (auto _ : state) anchors = RenderBytesWithHits(page, 2, html, kw, scope);
  state.counters["anchors"] = anchors;
  state.SetBytesProcessed(int64_t(state.iterations() * page.size()));
}
BENCHMARK_CAPTURE(BM_RenderLargePage, one_char_whole, "之", SCOPE_WHOLE);
BENCHMARK_CAPTURE(BM_RenderLargePage, star_main, "之*家", SCOPE_MAIN);
BENCHMARK_CAPTURE(BM_RenderLargePage, gap_notes, "注?云", SCOPE_NOTES);

void BM_ParsePage(benchmark::State& state) {
  const ByteString page = LargePage();
  for (auto _ : state) {
    std::list<HTMLNode*> nodes;
    // ParsePage fills the list with heap nodes that the caller must free, so deleting them is part
    // of every timed iteration.
    ParsePage(page, nodes);
    for (HTMLNode* n : nodes) delete n;
  }
  state.SetBytesProcessed(int64_t(state.iterations() * page.size()));
}
BENCHMARK(BM_ParsePage);

}  // namespace
}  // namespace tenseki::bench
