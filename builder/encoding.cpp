// Text encodings of the folder layout's files, converted with glibc's iconv.
#include "builder/encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>

#include "core/codeconverter.h"

namespace tenseki::builder {

namespace {

struct EncodingInfo {
  TextEncoding encoding;
  const char* option;
  const char* label;
  const char* iconvName;
};

constexpr EncodingInfo kEncodings[] = {
    {TextEncoding::Utf8, "utf-8", "UTF-8", "UTF-8"},
    {TextEncoding::Gb18030, "gb18030", "GB18030", "GB18030"},
    {TextEncoding::Big5, "big5", "Big5", "BIG5"},
    {TextEncoding::Utf16Le, "utf-16le", "UTF-16LE", "UTF-16LE"},
    {TextEncoding::Utf16Be, "utf-16be", "UTF-16BE", "UTF-16BE"},
};

const EncodingInfo& Info(TextEncoding encoding) {
  for (const EncodingInfo& e : kEncodings)
    if (e.encoding == encoding) return e;
  return kEncodings[0];  // Auto reads UTF-8
}

const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

// Code points of the start of a text in `from`; nothing when it holds bytes
// not valid in it. A character cut by the end of `head` is left out.
std::optional<std::u32string> DecodeHead(std::string_view head, TextEncoding from) {
  iconv_t cd = iconv_open("UTF-32LE", Info(from).iconvName);
  if (cd == kNoIconv) return std::nullopt;
  std::string out(head.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(head.data());
  size_t inLeft = head.size(), outLeft = out.size();
  char* to = out.data();
  const bool ok = iconv(cd, &in, &inLeft, &to, &outLeft) != static_cast<size_t>(-1) || errno == EINVAL;
  iconv_close(cd);
  if (!ok) return std::nullopt;
  std::u32string text;
  for (const char* p = out.data(); p + 4 <= to; p += 4) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    text += static_cast<char32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
  }
  return text;
}

// How much decoded text looks like Chinese: the most frequent characters of
// classical and modern texts count most, other common ideographs count, and
// what a wrong decoding tends to give (private use, rare blocks, symbols,
// other scripts, control characters) counts against it.
int ChineseScore(const std::u32string& text) {
  static const std::u32string kFrequent =
      U"之不也而其以人者曰於于子有為为一無无所天此王大與与中上下日月山水"
      U"心道德君臣民國国事時时言得見见知生行能可乃則则若如是焉矣乎哉亦皆"
      U"何自吾我爾尔汝彼公三十年後后來来出入在至相書书文學学夫今古"
      U"的了们們这這个個和说說他她到地就要会會对對也家多然";
  int score = 0;
  for (char32_t c : text) {
    if (c < 0x80) {
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') score -= 4;
    } else if (kFrequent.find(c) != std::u32string::npos) {
      score += 4;
    } else if (c >= 0x4E00 && c <= 0x9FFF) {
      score += 1;
    } else if ((c >= 0x3000 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF5E) || c == 0xFEFF) {
      // CJK punctuation and full-width forms: neutral
    } else {
      score -= 4;
    }
  }
  return score;
}

}  // namespace

bool ParseEncodingName(const std::string& name, TextEncoding& out) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const EncodingInfo& e : kEncodings)
    if (lower == e.option) {
      out = e.encoding;
      return true;
    }
  return false;
}

const char* EncodingLabel(TextEncoding encoding) { return Info(encoding).label; }

const char* EncodingOption(TextEncoding encoding) { return Info(encoding).option; }

TextDecoder::TextDecoder(TextEncoding from) : m_iconv(iconv_open("UTF-8", Info(from).iconvName)) {}

TextDecoder::~TextDecoder() {
  if (m_iconv != kNoIconv) iconv_close(static_cast<iconv_t>(m_iconv));
}

bool TextDecoder::Available() const { return m_iconv != kNoIconv; }

bool TextDecoder::Feed(std::string_view bytes, bool last, std::string& out) {
  if (m_iconv == kNoIconv) return false;
  std::string input = std::move(m_carry);
  m_carry.clear();
  input.append(bytes);
  char* in = input.data();
  size_t inLeft = input.size();
  while (inLeft > 0) {
    const size_t start = out.size();
    // UTF-8 takes at most 4 bytes per input byte (UTF-16: 3 per 2 bytes).
    out.resize(start + inLeft * 4 + 16);
    char* to = out.data() + start;
    size_t outLeft = out.size() - start;
    const size_t before = inLeft;
    const size_t result = iconv(static_cast<iconv_t>(m_iconv), &in, &inLeft, &to, &outLeft);
    const int why = errno;
    out.resize(out.size() - outLeft);
    m_offset += before - inLeft;
    if (result != static_cast<size_t>(-1)) break;
    if (why == E2BIG) continue;
    if (why == EINVAL && !last) {  // a character cut at the end: wait for the rest
      m_carry.assign(in, inLeft);
      return true;
    }
    return false;
  }
  if (last) {
    // Flushes a stateful decoder (none of these holds state).
    char* to = nullptr;
    size_t outLeft = 0;
    iconv(static_cast<iconv_t>(m_iconv), nullptr, nullptr, &to, &outLeft);
  }
  return true;
}

size_t Utf8Length(std::string_view s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
  for (size_t k = 1; k < n; ++k) {
    unsigned char d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (d & 0x3F);
  }
  static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[n] || cp > 0x10FFFF || IsSurrogate(cp)) return 0;
  return n;
}

TextEncoding GuessEncoding(std::string_view head) {
  // ASCII characters and line breaks in UTF-16 put a NUL byte beside each.
  size_t nul[2] = {0, 0};
  for (size_t i = 0; i < head.size(); ++i)
    if (head[i] == '\0') ++nul[i % 2];
  const size_t needed = std::max<size_t>(2, head.size() / 100);
  for (int odd = 0; odd < 2; ++odd) {
    if (nul[odd] >= needed && nul[1 - odd] * 4 <= nul[odd]) {
      const TextEncoding utf16 = odd ? TextEncoding::Utf16Le : TextEncoding::Utf16Be;
      if (DecodeHead(head.substr(0, head.size() & ~size_t{1}), utf16)) return utf16;
    }
  }
  // Damaged UTF-8 is no other encoding: most of its bytes past ASCII still
  // make valid sequences (seldom so in GB18030 or Big5 text).
  size_t other = 0, utf8 = 0;
  for (size_t i = 0; i < head.size();) {
    if (static_cast<unsigned char>(head[i]) < 0x80) {
      ++i;
    } else if (size_t n = Utf8Length(head, i)) {
      utf8 += n;
      i += n;
    } else {
      ++other;
      ++i;
    }
  }
  if (utf8 > other) return TextEncoding::Auto;
  // GB18030 decodes most byte pairs, Big5 many: both may decode, and the one
  // giving the more usual Chinese is the likely one.
  TextEncoding best = TextEncoding::Auto;
  int bestScore = 0;
  bool tie = false;
  for (TextEncoding e : {TextEncoding::Gb18030, TextEncoding::Big5}) {
    const std::optional<std::u32string> text = DecodeHead(head, e);
    if (!text) continue;
    const int score = ChineseScore(*text);
    if (score > bestScore) {
      best = e;
      bestScore = score;
      tie = false;
    } else if (score == bestScore && best != TextEncoding::Auto) {
      tie = true;
    }
  }
  return tie ? TextEncoding::Auto : best;
}

}  // namespace tenseki::builder
