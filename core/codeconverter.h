// UTF-16 -> code points and UTF-16 -> UTF-8, stateless; every caller passes
// CONV_LENIENT, which passes unpaired surrogates through as code points.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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
// UTF-16 surrogates.
constexpr bool IsHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool IsLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
constexpr bool IsSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDFFF; }
constexpr uint32_t CombineSurrogates(uint32_t high, uint32_t low) {
  return (high - 0xD800) * 1024 + (low - 0xDC00) + 0x10000;
}
// True when s[i] and s[i + 1] are a high and a low surrogate.
constexpr bool SurrogatePairAt(std::u16string_view s, size_t i) {
  return i + 1 < s.size() && IsHighSurrogate(s[i]) && IsLowSurrogate(s[i + 1]);
}
// The code point at s[i]: a surrogate pair read as one, anything else as itself
// (a lone surrogate too). `units` gets 1 or 2.
constexpr uint32_t CodePointAt(std::u16string_view s, size_t i, size_t& units) {
  units = SurrogatePairAt(s, i) ? 2 : 1;
  return units == 2 ? CombineSurrogates(s[i], s[i + 1]) : s[i];
}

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
