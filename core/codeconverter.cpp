/*
 * Converts UTF-16 to code points or UTF-8, and single code points or UTF-8 back to UTF-16.
 * DecodeOne reads one code point from UTF-16 and every UTF-16 reader loops on it. In CONV_STRICT
 * an unpaired surrogate is an error; in CONV_LENIENT it passes through as its own value.
 * EncodeUtf8 builds the bytes, and AppendUtf16 and DecodeUtf8 handle the reverse direction.
 */
#include "core/codeconverter.h"

namespace {

using tenseki::CombineSurrogates;
using tenseki::IsHighSurrogate;
using tenseki::IsLowSurrogate;

// Decodes one code point at *p; returns false (with the result) on error.
inline bool DecodeOne(const char16_t*& p, const char16_t* end, ConversionFlags flags,
                      uint32_t& cp, ConversionResult& result) {
  uint32_t u = *p;
  if (IsHighSurrogate(u)) {
    // A high surrogate in the last unit cannot be paired, so p stays put and the caller sees
    // CONV_SOURCE_EXHAUSTED.
    if (p + 1 >= end) {
      result = CONV_SOURCE_EXHAUSTED;
      return false;
    }
    uint32_t v = p[1];
    if (IsLowSurrogate(v)) {
      cp = CombineSurrogates(u, v);
      p += 2;
      return true;
    }
    // In lenient mode an unpaired high surrogate falls through and is consumed alone as its own
    // value.
    if (flags == CONV_STRICT) {
      result = CONV_SOURCE_ILLEGAL;
      return false;
    }
  } else if (IsLowSurrogate(u) && flags == CONV_STRICT) {
    result = CONV_SOURCE_ILLEGAL;
    return false;
  }
  cp = u;
  p += 1;
  return true;
}

inline void EncodeUtf8(uint32_t cp, uint8_t* out, int& n) {
  if (cp < 0x80) {
    out[0] = static_cast<uint8_t>(cp);
    n = 1;
  } else if (cp < 0x800) {
    out[0] = static_cast<uint8_t>(0xC0 | (cp >> 6));
    out[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    n = 2;
  } else if (cp <= 0xFFFF || cp > 0x10FFFF) {
    // Values above U+10FFFF become U+FFFD. Lone surrogates also land in this branch and get an
    // ordinary three-byte form.
    if (cp > 0x10FFFF) cp = 0xFFFD;
    out[0] = static_cast<uint8_t>(0xE0 | (cp >> 12));
    out[1] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    n = 3;
  } else {
    // Example: U+1F600 gives F0 9F 98 80.
    out[0] = static_cast<uint8_t>(0xF0 | (cp >> 18));
    out[1] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    n = 4;
  }
}

}  // namespace

ConversionResult Utf16ToCodePoints(const char16_t** source, const char16_t* sourceEnd,
                                   uint32_t** target, uint32_t* targetEnd,
                                   ConversionFlags flags) {
  const char16_t* p = *source;
  uint32_t* t = *target;
  ConversionResult result = CONV_OK;
  while (p < sourceEnd) {
    // Decoding into q and committing p only after a free target slot is found means
    // CONV_TARGET_EXHAUSTED leaves *source at the unwritten code point, with no pair split.
    const char16_t* q = p;
    uint32_t cp;
    if (!DecodeOne(q, sourceEnd, flags, cp, result)) break;
    if (t >= targetEnd) {
      result = CONV_TARGET_EXHAUSTED;
      break;
    }
    *t++ = cp;
    p = q;
  }
  *source = p;
  *target = t;
  return result;
}

ConversionResult Utf16AppendUtf8(const std::u16string& source, ByteString& target,
                                 ConversionFlags flags) {
  target.reserve(target.size() + source.size() * 4);
  const char16_t* p = source.data();
  const char16_t* end = p + source.size();
  ConversionResult result = CONV_OK;
  while (p < end) {
    uint32_t cp;
    // On error the bytes of earlier code points are already appended; the failing unit adds
    // nothing.
    if (!DecodeOne(p, end, flags, cp, result)) return result;
    uint8_t buf[4];
    int n;
    EncodeUtf8(cp, buf, n);
    target.insert(target.end(), buf, buf + n);
  }
  return result;
}

namespace tenseki {

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size() * 3);
  const char16_t* p = s.data();
  const char16_t* end = p + s.size();
  while (p < end) {
    uint32_t cp;
    ConversionResult r;
    // Lenient decoding fails only on a trailing high surrogate, which is then written as its own
    // value.
    if (!DecodeOne(p, end, CONV_LENIENT, cp, r)) {  // trailing high surrogate
      cp = *p++;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

void AppendUtf8(std::string& out, uint32_t cp) {
  uint8_t buf[4];
  int n;
  EncodeUtf8(cp, buf, n);
  out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
}

void AppendUtf16(std::u16string& out, uint32_t cp) {
  // Example: U+1F600 becomes 0xF600 after the subtraction, giving D83D DE00.
  if (cp >= 0x10000 && cp <= 0x10FFFF) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else if (cp > 0x10FFFF) {
    out.push_back(u'\uFFFD');
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  DecodeUtf8(reinterpret_cast<const uint8_t*>(s.data()), 0, s.size(),
             [&](uint32_t cp, size_t, size_t) { AppendUtf16(out, cp); });
  return out;
}

}  // namespace tenseki
