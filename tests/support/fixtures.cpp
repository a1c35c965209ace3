/*
 * Implements the shared test helpers: a temporary folder that removes itself, byte and string
 * conversions, whole-file reads and writes, and builders of small data sets. MakePage shapes each
 * page and PagesFromTexts names them. BuildDataSet and WritePiecesAndBreaks both start from
 * PagesFromTexts, so the breaks and pieces files line up with the records the data set holds.
 * Spread builds query texts and the Hits printer makes failed comparisons readable.
 */
#include "support/fixtures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/breaks.h"
#include "core/page.h"

namespace tenseki::test {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tenseki-test-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place, so it needs the writable buffer of tmpl; if no
  // folder can be made, the process aborts.
  char* made = ::mkdtemp(tmpl.data());
  if (!made) std::abort();
  m_path = made;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing; a failed removal is ignored.
  std::filesystem::remove_all(m_path, ec);
}

ByteString Bytes(std::string_view s) { return ByteString(s.begin(), s.end()); }

std::string Str(const ByteString& b) { return std::string(b.begin(), b.end()); }

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  // A file that cannot be opened yields an empty string.
  ss << f.rdbuf();
  return ss.str();
}

ByteString MakePage(std::string_view title, std::string_view cell0, std::string_view cell1) {
  std::string s = "<html><head><title>";
  s += title;
  s += "</title></head><body><table><tr><TD>";
  s += cell0;
  s += "</TD><TD>";
  s += cell1;
  s += "</TD></tr></table></body></html>";
  return Bytes(s);
}

std::vector<PageRecord> PagesFromTexts(const std::vector<std::string>& texts) {
  std::vector<PageRecord> pages;
  for (size_t i = 0; i < texts.size(); ++i) {
    char name[32];
    // Names are zero-padded to four digits with a literal backslash: the twelfth text becomes
    // "1\0012.htm".
    std::snprintf(name, sizeof name, "1\\%04zu.htm", i + 1);
    // Page 1 is odd, so its text goes into the second cell and the first stays empty; page 2 uses
    // the first cell.
    bool odd = (i + 1) % 2 == 1;
    pages.push_back({name, MakePage("t", odd ? "" : texts[i], odd ? texts[i] : "")});
  }
  return pages;
}

void BuildDataSet(const TempDir& dir, const std::vector<std::string>& texts,
                  const std::vector<std::vector<uint32_t>>& groups, const PairOptions& pairs) {
  std::string error;
  // A failed ASSERT here returns only from this helper; the calling test carries on unless it
  // checks for fatal failures.
  ASSERT_TRUE(WriteDataSet(dir.path(), PagesFromTexts(texts), groups, &error, 32, pairs)) << error;
}

void WritePiecesAndBreaks(const TempDir& dir, const std::vector<std::string>& texts,
                          const std::vector<PieceEntry>* pieces) {
  BreakWriter breaks;
  std::vector<PieceEntry> found;
  const std::vector<PageRecord> pages = PagesFromTexts(texts);
  for (size_t r = 0; r < pages.size(); ++r) {
    PageBreaks b;
    // Breaks take the 1-based page number, while the piece entries below keep the 0-based record
    // index r.
    ExtractPageBreaks(pages[r].html, int32_t(r + 1), b);
    breaks.Add(b);
    // The notes and main items are read at the same index k as whole, so they need at least as
    // many items.
    for (size_t k = 0; k < b.whole.items.size(); ++k) {
      PieceEntry e;
      e.record = uint32_t(r);
      e.start[0] = b.whole.items[k];
      e.start[1] = b.notes.items[k];
      e.start[2] = b.main.items[k];
      // Piece numbers run 1, 2, 3 ... across all records, and titles read like "0.1" for the
      // second item of the first record.
      e.number = uint32_t(found.size() + 1);
      e.title = std::to_string(r) + "." + std::to_string(k);
      found.push_back(e);
    }
  }
  std::string error;
  ASSERT_TRUE(breaks.Write(dir.File(kBreaksFileName), &error)) << error;
  // When pieces is given it replaces the entries found above; the breaks file is written from the
  // texts either way.
  ASSERT_TRUE(WritePieceFile(dir.File(kPiecesFileName), uint32_t(pages.size()), pieces ? *pieces : found, &error))
      << error;
}

std::string Spread(size_t length, std::initializer_list<std::pair<size_t, const char*>> placed) {
  // Each position holds one UTF-8 character as its own string, so a multi-byte character replaces
  // exactly one filler; every position must be below length.
  std::vector<std::string> chars(length, "口");
  for (const auto& [at, c] : placed) chars[at] = c;
  std::string out;
  for (const auto& c : chars) out += c;
  return out;
}

// Prints, for example, "records{1,3,} counts{2,1,}", with a comma after each value.
std::ostream& operator<<(std::ostream& os, const Hits& h) {
  os << "records{";
  for (auto r : h.records) os << r << ",";
  os << "} counts{";
  for (auto c : h.counts) os << c << ",";
  return os << "}";
}

}  // namespace tenseki::test
