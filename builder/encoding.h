// Text encodings of the folder layout's files: converting them to UTF-8 piece
// by piece with iconv, and naming the likely encoding of a file that is not UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tenseki::builder {

enum class TextEncoding {
  Auto,     // UTF-8 (or UTF-16 with a byte-order mark); an error names the likely encoding
  Utf8,     // the same, without that guess
  Gb18030,  // also GBK and GB2312
  Big5,
  Utf16Le,
  Utf16Be,
};

// "utf-8", "gb18030", "big5", "utf-16le" or "utf-16be" (any case); false for
// another name.
bool ParseEncodingName(const std::string& name, TextEncoding& out);

// "UTF-8", "GB18030", "Big5", "UTF-16LE", "UTF-16BE".
const char* EncodingLabel(TextEncoding encoding);

// The option value that names the encoding ("gb18030").
const char* EncodingOption(TextEncoding encoding);

// Length of the valid UTF-8 sequence at s[i], or 0.
size_t Utf8Length(std::string_view s, size_t i);

// Converts text in one encoding to UTF-8, given in pieces of any size: a
// character cut at the end of a piece is completed by the next one.
class TextDecoder {
 public:
  explicit TextDecoder(TextEncoding from);
  ~TextDecoder();
  TextDecoder(const TextDecoder&) = delete;
  TextDecoder& operator=(const TextDecoder&) = delete;

  // False when the system's iconv lacks the encoding.
  bool Available() const;

  // Appends the UTF-8 of `bytes` to out; `last` ends the text. False at bytes
  // not valid in the encoding (or a character cut by the end of the text):
  // out then holds what came before them, and Offset() is their position.
  bool Feed(std::string_view bytes, bool last, std::string& out);

  // Bytes of the text converted so far.
  uint64_t Offset() const { return m_offset; }

 private:
  void* m_iconv;
  std::string m_carry;  // a character cut at the end of the last piece
  uint64_t m_offset = 0;
};

// The encoding that the first bytes of a text (a few KB) most likely have,
// among UTF-16LE/BE (many NUL bytes in alternate positions), GB18030 and Big5
// (the one decoding to the more common ideographs); Auto when none fits.
TextEncoding GuessEncoding(std::string_view head);

}  // namespace tenseki::builder
