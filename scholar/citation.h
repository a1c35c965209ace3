// Citations: copied text followed by its source, after a format the user sets.
// Pure formatting; the caller gathers the text and the source.
#pragma once

#include <cstdint>
#include <string>

namespace tenseki::scholar {

struct CitationSource {
  std::u16string category, book, volume, pageTitle;
  int64_t page = -1;  // page number inside the volume; -1 when unknown
  // The piece (poem, chapter) the selection lies in; all empty (number 0) when
  // the data set records no pieces or the selection was not found in one.
  std::u16string author{}, title{}, locator{};
  uint32_t number = 0;  // within its book, from 1
};

// The format used until the user sets another one, and the two composed forms
// the format dialog offers.
inline constexpr char16_t kDefaultCitationFormat[] = u"{text}\n{source}";
inline constexpr char16_t kJapaneseCitationFormat[] = u"{text}\n{source}";
inline constexpr char16_t kWesternCitationFormat[] = u"{text}\n{source-en}";

// The composed source: in Japanese, 王維「山居秋暝」（『全唐詩』卷一百二十六）,
// leaving out what is missing (『論語』學而篇 without a title); without any
// piece, the page of the data set: （『書』巻、N頁）. In a Western form with the
// characters as they are: 王維, "山居秋暝," in 全唐詩, 卷一百二十六.
std::u16string JapaneseSource(const CitationSource& source);
std::u16string WesternSource(const CitationSource& source);

// Fills the format: {text}, {source}, {source-en}, {author}, {title} (the
// piece's), {locator}, {number}, {book}, {volume}, {page}, {pagetitle},
// {category} stand for their values (empty when unknown), "{{" and "}}" for
// single braces; anything else is kept as typed. A format without {text} gets
// the text in front of it, so the selection is never lost.
std::u16string FormatCitation(std::u16string_view format, std::u16string_view text,
                              const CitationSource& source);

}  // namespace tenseki::scholar
