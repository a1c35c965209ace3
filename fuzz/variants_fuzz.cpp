// Variant file "yitizi.txt" and the variant expansion of keywords.
// Input parts: the variant file, a keyword list (UTF-16LE), a page (UTF-8 bytes).
#include <cstdint>
#include <cstdlib>
#include <list>
#include <string>

#include "core/index.h"
#include "core/slots.h"
#include "fuzz/support/fuzz_support.h"
#include "render/render.h"

using namespace tenseki;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietMessages();
  const auto parts = fuzz::SplitInput(data, size, 3);
  const std::string& dir = fuzz::ScratchDir();
  fuzz::WriteFileBytes(platform::JoinPath(dir, "yitizi.txt"), parts[0]);
  CIndex index;
  index.LoadVariants(dir);
  const auto& groups = index.VariantGroups();
  size_t looked = 0;
  for (uint32_t g = 0; g < groups.size() && looked < 256; ++g) {
    for (uint32_t cp : groups[g]) {
      if (++looked > 256) break;
      uint32_t slot = 0;
      if (index.FindVariantSlot(cp, slot) && (slot < kVariantSlotBase || slot >= kSlotCount)) std::abort();
    }
  }
  std::u16string keywords = fuzz::Utf16FromBytes(parts[1]);
  for (char16_t u : keywords) {
    uint32_t slot = 0;
    index.FindVariantSlot(u, slot);
  }
  const ByteString page(parts[2].begin(), parts[2].end());
  // Expansions grow as the product of the group sizes: bounded inputs only.
  if (keywords.size() <= 8) {
    std::list<std::u16string> forms;
    index.ExpandVariants(keywords, forms);
    if (forms.empty() && !keywords.empty() && keywords[0] != 0) std::abort();
  }
  if (keywords.size() <= 16) {
    std::vector<std::u16string> marked = VariantKeywordsForPage(index, keywords, page);
    if (marked.size() <= 8) {
      std::u16string joined;
      for (const auto& k : marked) joined += k + u' ';
      ByteString html;
      RenderBytesWithHits(page, 2, html, joined, 0);
    }
  }
  return 0;
}
