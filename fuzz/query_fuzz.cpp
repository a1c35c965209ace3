// Query evaluation over the sample data set (a valid set: every answer must be
// well-formed). Input: one flag byte (1 "or", 2 count, 4 variants, bits 3-4 the
// index kind, bits 5-6 the render scope), then the query as UTF-16LE: any units,
// unpaired surrogates, NULs, wildcards and separators included.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/index.h"
#include "fuzz/support/fuzz_support.h"
#include "fuzz/support/sample.h"
#include "render/render.h"

using namespace tenseki;

namespace {

struct Sets {
  CIndex index[3];
  uint32_t records = 0;
};

Sets& Open() {
  static Sets* sets = [] {
    auto* s = new Sets;
    const std::string& dir = fuzz::ScratchDir();
    std::string error;
    if (!sample::WriteSampleDataSet(dir, &error)) std::abort();
    for (int k = 0; k < 3; ++k)
      if (!s->index[k].Open(dir, "Index", k)) std::abort();
    s->records = s->index[0].Store().GetRecordCount();
    return s;
  }();
  return *sets;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietMessages();
  if (size < 1) return 0;
  Sets& sets = Open();
  const uint8_t flags = data[0];
  CIndex& index = sets.index[(flags >> 3 & 3) % 3];
  const bool variants = flags & 4;
  std::u16string query = fuzz::Utf16FromBytes(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  const std::u16string original = query;

  const std::vector<uint32_t> oldRecords = index.GetHitRecords();
  const int32_t keywords = index.CountKeywords(query);
  fuzz::Search(index, query, flags);
  const auto& records = index.GetHitRecords();

  if (keywords == 0) {
    // An invalid query changes nothing.
    if (query != original || records != oldRecords) std::abort();
    return 0;
  }
  // Every U+0020 before the terminator came back as U+3000; nothing else changed.
  const size_t end = std::min(original.size(), original.find(char16_t{0}));
  for (size_t i = 0; i < original.size(); ++i) {
    const char16_t want = i < end && original[i] == u' ' ? u'\u3000' : original[i];
    if (query[i] != want) std::abort();
  }
  fuzz::CheckHits(index, flags, sets.records);
  if (index.LastQueryHitCorruption()) std::abort();

  // Rendering makes one pass per distinct keyword (and variant form) over the
  // whole page: long keyword lists are for the search alone.
  if (original.size() > 64) return 0;
  for (size_t h = 0; h < records.size() && h < 2; ++h) {
    ByteString html;
    RenderHitPage(index, static_cast<int32_t>(records[h]), html, query, (flags >> 5) % 3, variants);
    if (html.empty()) std::abort();
  }
  return 0;
}
