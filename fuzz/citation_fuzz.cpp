// The citation format (scholar/citation.cpp): parts separated by "\n@@\n" are
// the format, the copied text, then category, book, volume and title (each
// UTF-8, read leniently); the first byte of the input picks a page number
// (0: unknown). The text is always in the citation, which is never longer
// than the format with every field at its longest in each place, plus the text.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/codeconverter.h"
#include "scholar/citation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::u16string> parts;
  for (size_t at = 0;;) {
    const size_t sep = in.find("\n@@\n", at);
    parts.push_back(tenseki::Utf8ToUtf16(in.substr(at, sep == std::string_view::npos ? std::string_view::npos : sep - at)));
    if (sep == std::string_view::npos || parts.size() == 6) break;
    at = sep + 4;
  }
  parts.resize(6);
  tenseki::scholar::CitationSource source;
  source.category = parts[2];
  source.book = parts[3];
  source.volume = parts[4];
  source.title = parts[5];
  source.page = data[0] == 0 ? -1 : int64_t(data[0]) * 1000003;
  const std::u16string out = tenseki::scholar::FormatCitation(parts[0], parts[1], source);
  if (out.find(parts[1]) == std::u16string::npos) std::abort();
  size_t longest = 20;  // the page number's digits
  for (size_t k = 1; k < 6; ++k) longest = std::max(longest, parts[k].size());
  if (out.size() > parts[1].size() + parts[0].size() * std::max<size_t>(1, longest)) std::abort();
  // Without braces the format is kept as typed, after the text.
  if (parts[0].find_first_of(u"{}") == std::u16string::npos && out != parts[1] + parts[0]) std::abort();
  return 0;
}
