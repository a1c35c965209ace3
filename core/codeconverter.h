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
}  // namespace tenseki
