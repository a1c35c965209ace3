/*
 * Reads Unihan's tab-separated text files and hands each data line to a per-file callback.
 * ForEachLine loads the whole file under a size cap, refuses a bzip2 header, skips blank and '#'
 * lines, checks that each line starts with a code point followed by two tabs, and stops at the
 * first bad line or callback refusal. ReadUnihanVariants parses the code points listed for four
 * variant fields, and ReadUnihanCharsets records which code points carry a kGB0 or kBigFive field.
 */
#include "builder/unihan.h"

#include <cctype>
#include <sstream>

#include "core/slots.h"
#include "platform/os/file.h"

namespace tenseki::builder {

namespace {

// Unihan_OtherMappings.txt, the largest file read, is under 10 MB.
constexpr uint64_t kMaxUnihanBytes = 256u << 20;

// Advances i past "U+" and at most 8 hex digits, so "U+4E91" gives 0x4E91 with i at 6; the digit
// cap keeps v far below uint64 overflow. On failure i may already have moved past the prefix.
bool ParseCodePoint(const std::string& s, size_t& i, uint32_t& cp) {
  if (s.compare(i, 2, "U+") != 0) return false;
  i += 2;
  size_t start = i;
  uint64_t v = 0;
  while (i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i])) && i - start < 8) {
    char c = s[i++];
    // OR-ing with 0x20 lowers 'A'..'F' to 'a'..'f', so 'B' and 'b' both give 11.
    v = v * 16 + static_cast<uint64_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  // No digits after "U+", or a value past the last code point such as U+110000, is rejected.
  if (i == start || v > 0x10FFFF) return false;
  cp = static_cast<uint32_t>(v);
  return true;
}

// Calls fn(lineNo, code point, field, values) for each data line of a Unihan
// file ("U+XXXX<TAB>kField<TAB>values").
template <class Fn>
bool ForEachLine(const std::string& path, std::string* error, Fn fn) {
  // Opened without blocking and only as a regular file: a FIFO named here would
  // stall open(2) where no signal can end the build.
  std::string bytes, why;
  if (!platform::ReadWholeFile(path, bytes, kMaxUnihanBytes, &why)) {
    if (error) *error = path + ": cannot be read (" + why + ")";
    return false;
  }
  std::istringstream in(std::move(bytes));
  std::string line;
  size_t lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    // Only the first line is tested for the bzip2 magic, before any other check can report it as a
    // malformed line.
    if (lineNo == 1 && line.compare(0, 3, "BZh") == 0) {
      if (error) *error = path + ": bzip2-compressed; decompress it first (bzcat)";
      return false;
    }
    // Drops the CR of CRLF line endings so the last field carries no stray '\r'.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    size_t t1 = line.find('\t');
    size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
    uint32_t a = 0;
    size_t i = 0;
    // The code point must run exactly up to the first tab: "U+4E91x<TAB>..." stops parsing at 'x',
    // so i != t1 and the line is refused, as is any line with fewer than two tabs.
    if (t2 == std::string::npos || !ParseCodePoint(line, i, a) || i != t1) {
      if (error) *error = path + ":" + std::to_string(lineNo) + ": not a Unihan data line";
      return false;
    }
    // The field name is a view into `line`, which the next getline overwrites, so it is valid only
    // during the call; values start at t2 + 1.
    if (!fn(lineNo, a, std::string_view(line).substr(t1 + 1, t2 - t1 - 1), line, t2 + 1)) return false;
  }
  return true;
}

}  // namespace

// `out` is cleared first, so after a failure it holds the relations of the lines read before the
// bad one.
bool ReadUnihanVariants(const std::string& path, std::vector<UnihanVariant>& out, std::string* error) {
  out.clear();
  return ForEachLine(path, error, [&](size_t lineNo, uint32_t a, std::string_view name,
                                      const std::string& line, size_t i) {
    UnihanField field;
    if (name == "kTraditionalVariant")
      field = UnihanField::Traditional;
    else if (name == "kSimplifiedVariant")
      field = UnihanField::Simplified;
    else if (name == "kZVariant")
      field = UnihanField::Z;
    else if (name == "kSemanticVariant")
      field = UnihanField::Semantic;
    else
      return true;
    // Values: "U+XXXX" or "U+XXXX<source,source", separated by spaces.
    while (i < line.size()) {
      uint32_t b = 0;
      // Each value must begin with "U+"; the "<source,source" tail after it is skipped by the loop
      // below up to the next space.
      if (!ParseCodePoint(line, i, b)) {
        if (error) *error = path + ":" + std::to_string(lineNo) + ": bad code point";
        return false;
      }
      while (i < line.size() && line[i] != ' ') ++i;
      while (i < line.size() && line[i] == ' ') ++i;
      const bool self = a == b;
      // Self-references are kept only for the traditional and simplified fields.
      if (self && (field == UnihanField::Z || field == UnihanField::Semantic)) continue;
      // Values are kept only when both characters have an index slot.
      if (CharSlot(a) >= 0 && CharSlot(b) >= 0) out.push_back({a, b, field});
    }
    return true;
  });
}

// Values are not parsed here: any line naming kGB0 or kBigFive adds its code point, and all other
// fields are ignored.
bool ReadUnihanCharsets(const std::string& path, std::unordered_set<uint32_t>& gb0,
                        std::unordered_set<uint32_t>& big5, std::string* error) {
  gb0.clear();
  big5.clear();
  return ForEachLine(path, error, [&](size_t, uint32_t a, std::string_view name, const std::string&, size_t) {
    if (name == "kGB0") gb0.insert(a);
    if (name == "kBigFive") big5.insert(a);
    return true;
  });
}

}  // namespace tenseki::builder
