// Citations: copied text followed by its source, after a format the user sets.
// Pure formatting; the caller gathers the text and the source.
#pragma once

#include <cstdint>
#include <string>

namespace tenseki::scholar {

struct CitationSource {
  std::u16string category, book, volume, title;
  int64_t page = -1;  // page number inside the volume; -1 when unknown
};

// The format used until the user sets another one.
inline constexpr char16_t kDefaultCitationFormat[] = u"{text}\n（『{book}』{volume}、{page}頁）";

// Fills the format: {text}, {category}, {book}, {volume}, {page}, {title} stand
// for their values ({page} is empty when unknown), "{{" and "}}" for single
// braces; anything else is kept as typed. A format without {text} gets the text
// in front of it, so the selection is never lost.
std::u16string FormatCitation(std::u16string_view format, std::u16string_view text,
                              const CitationSource& source);

}  // namespace tenseki::scholar
