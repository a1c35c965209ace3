// UTF-16 -> code points and UTF-16 -> UTF-8, stateless; every caller passes
// CONV_LENIENT, which passes unpaired surrogates through as code points.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum ConversionResult : int32_t {
  CONV_OK = 0,
  CONV_SOURCE_EXHAUSTED = 1,
  CONV_TARGET_EXHAUSTED = 2,
  CONV_SOURCE_ILLEGAL = 3,
};

enum ConversionFlags : int32_t { CONV_STRICT = 0, CONV_LENIENT = 1 };

using ByteString = std::vector<uint8_t>;

// Converts [*source, sourceEnd) into [*target, targetEnd); both starts move past
// what was consumed and written.
ConversionResult Utf16ToCodePoints(const char16_t** source, const char16_t* sourceEnd,
                                   uint32_t** target, uint32_t* targetEnd,
                                   ConversionFlags flags);

// Appends the UTF-8 form of the whole source (or its prefix up to an error).
ConversionResult Utf16AppendUtf8(const std::u16string& source, ByteString& target,
                                 ConversionFlags flags);

namespace tenseki {
// Conveniences for the tools and the shell (lenient both ways).
std::string Utf16ToUtf8(std::u16string_view s);
std::u16string Utf8ToUtf16(std::string_view s);
// Appends one code point as UTF-16.
void AppendUtf16(std::u16string& out, uint32_t cp);
// Appends one code point as UTF-8 (values above U+10FFFF become U+FFFD).
void AppendUtf8(std::string& out, uint32_t cp);

// Decodes UTF-8 bytes [begin, end) of s leniently and calls fn(code point,
// first byte, end byte) for each sequence: a bad or cut-off sequence, or one
// above U+10FFFF, is U+FFFD. Surrogates encoded in UTF-8 come through as they
// are. The one decoder of Utf8ToUtf16 and of the page model's text reader.
template <typename Fn>
void DecodeUtf8(const uint8_t* s, size_t begin, size_t end, Fn fn) {
  size_t i = begin;
  while (i < end) {
    const uint8_t b = s[i];
    uint32_t cp;
    size_t len;
    if (b < 0x80) {
      cp = b;
      len = 1;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F;
      len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      len = 3;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07;
      len = 4;
    } else {
      fn(uint32_t{0xFFFD}, i, i + 1);
      ++i;
      continue;
    }
    if (len > end - i) {
      fn(uint32_t{0xFFFD}, i, end);
      return;
    }
    bool ok = true;
    for (size_t k = 1; k < len && ok; ++k) {
      ok = (s[i + k] & 0xC0) == 0x80;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if (!ok) {
      fn(uint32_t{0xFFFD}, i, i + 1);
      ++i;
      continue;
    }
    fn(cp > 0x10FFFF ? uint32_t{0xFFFD} : cp, i, i + len);
    i += len;
  }
}
}  // namespace tenseki
