// Folder-layout names and text encodings (builder/corpus_folder.cpp,
// builder/encoding.cpp). Byte 0 picks the part: even, a folder or file name
// (the rest of the input); odd, a text in the encoding byte 1 picks, fed to
// the decoder in pieces of the size byte 2 picks.
// Names: one the build accepts becomes a catalogue name verify accepts (no
// unpaired surrogate, control character or noncharacter, no U+FFFD it did not
// hold), and its problem, when it has one, is one line.
// Encodings: decoding in pieces gives what decoding whole gives, stops at the
// same offset, and writes valid UTF-8.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "builder/corpus.h"
#include "builder/encoding.h"
#include "core/codeconverter.h"

using namespace tenseki;
using namespace tenseki::builder;

namespace {

void CheckName(const std::string& name) {
  const std::string why = FolderNameProblem(name);
  if (!why.empty()) {
    if (why.find('\n') != std::string::npos) std::abort();
    return;
  }
  const std::u16string u = Utf8ToUtf16(DisplayName(name));
  for (size_t i = 0; i < u.size(); ++i) {
    if (SurrogatePairAt(u, i)) {
      ++i;
      continue;
    }
    const char16_t c = u[i];
    if (IsSurrogate(c) || c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFFFE || c == 0xFFFF) std::abort();
    if (c == 0xFFFD && name.find("\xEF\xBF\xBD") == std::string::npos) std::abort();
  }
}

bool ValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const size_t n = Utf8Length(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

void CheckDecoding(TextEncoding encoding, size_t piece, const std::string& bytes) {
  TextDecoder whole(encoding);
  if (!whole.Available()) return;
  std::string all;
  const bool wholeOk = whole.Feed(bytes, true, all);
  TextDecoder pieces(encoding);
  std::string parts;
  bool piecesOk = true;
  for (size_t at = 0; piecesOk && at < bytes.size(); at += piece) {
    const size_t n = std::min(piece, bytes.size() - at);
    piecesOk = pieces.Feed(std::string_view(bytes).substr(at, n), at + n == bytes.size(), parts);
  }
  if (bytes.empty()) piecesOk = pieces.Feed({}, true, parts);
  if (wholeOk != piecesOk || all != parts) std::abort();
  if (!wholeOk && whole.Offset() != pieces.Offset()) std::abort();
  if (!ValidUtf8(all)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if (data[0] % 2 == 0) {
    CheckName(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    return 0;
  }
  if (size < 3) return 0;
  static const TextEncoding kEncodings[] = {TextEncoding::Gb18030, TextEncoding::Big5, TextEncoding::Utf16Le,
                                            TextEncoding::Utf16Be};
  CheckDecoding(kEncodings[data[1] % 4], 1 + data[2] % 16,
                std::string(reinterpret_cast<const char*>(data) + 3, size - 3));
  return 0;
}
