// The plain folder layout for users' own texts: category / book / volume.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "builder/corpus.h"
#include "builder/interrupt.h"
#include "builder/layout.h"

namespace fs = std::filesystem;

namespace tenseki::builder {

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0.
size_t Utf8Length(const std::string& s, size_t i) {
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
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// 65535 -> "65,535".
std::string Thousands(uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

bool Blank(const std::string& s) { return s.find_first_not_of(" \t\u3000") == std::string::npos; }

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  size_t e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Parses a volume's text line by line. With a character limit, it stops as
// soon as the volume's text (what the pages will hold) passes it.
class TextParser {
 public:
  TextParser(const std::string& source, Volume& volume, std::string* error, VolumeBudget* budget = nullptr)
      : m_source(source), m_volume(volume), m_error(error), m_budget(budget) {}

  // One line, without its "\n".
  bool Feed(std::string line) {
    if (m_line == 0 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++m_line;
    return Line(line);
  }

  bool Finish() {
    if (!EndParagraph()) return false;
    EndItem();
    return true;
  }

  bool Parse(const std::string& text) {
    for (size_t at = 0; at <= text.size();) {
      size_t eol = text.find('\n', at);
      if (eol == std::string::npos) eol = text.size();
      if (!Feed(text.substr(at, eol - at))) return false;
      if (eol == text.size()) break;
      at = eol + 1;
    }
    return Finish();
  }

 private:
  bool Fail(const std::string& why) {
    if (m_error) *m_error = m_source + ":" + std::to_string(m_line) + ": " + why;
    return false;
  }

  // Characters that will be on the volume's pages: those of kept paragraphs,
  // and of the open one once it holds anything but blanks (then it is kept).
  bool OverBudget() const {
    return m_budget && m_budget->pageChars &&
           m_budget->chars + (m_openVisible ? m_openChars : 0) > m_budget->maxPages * m_budget->pageChars;
  }
  bool FailOverBudget() {
    if (m_error)
      *m_error = m_budget->where + ": more text than " + Thousands(m_budget->maxPages) + " pages of at most " +
                 Thousands(m_budget->pageChars) + " characters hold; a volume holds at most " +
                 Thousands(m_budget->maxPages) + " pages (split it into several volumes)";
    return false;
  }
  // Counts a character going into the open paragraph's text; one that is not
  // blank (Blank()) makes sure the paragraph is kept.
  void Count(const std::string& line, size_t i) {
    ++m_openChars;
    const char c = line[i];
    if (c != ' ' && c != '\t' && line.compare(i, 3, "\u3000") != 0) m_openVisible = true;
  }

  bool Line(const std::string& line) {
    for (size_t i = 0; i < line.size();) {
      size_t n = Utf8Length(line, i);
      if (n == 0) return Fail("not valid UTF-8");
      i += n;
    }
    if (!m_inNote && !line.empty() && (line[0] == '#' || line[0] == '@')) {
      if (!EndParagraph()) return false;
      std::string value = Trim(line.substr(1));
      if (line[0] == '#') EndItem();
      if (!value.empty()) {
        m_item.paras.push_back(MakePara(line[0] == '#' ? ParaKind::Title : ParaKind::Byline, Unescape(value)));
        if (m_budget) m_budget->chars += CountChars(m_item.paras.back().runs[0].text);
        if (OverBudget()) return FailOverBudget();
      }
      return true;
    }
    if (Blank(line)) return EndParagraph();
    if (!m_runs.empty() || !m_text.empty()) {
      m_text += '\n';
      ++m_openChars;
      m_openVisible = true;  // a line break is no blank
    }
    for (size_t i = 0; i < line.size(); ++i) {
      char c = line[i];
      if (c == '\\' && i + 1 < line.size() && std::string("\\{}#@").find(line[i + 1]) != std::string::npos) {
        Count(line, i + 1);
        m_text += line[++i];
      } else if (c == '{') {
        if (m_inNote) return Fail("\"{\" inside an annotation (write \\{ for a brace)");
        Cut();
        m_inNote = true;
        m_noteLine = m_line;
      } else if (c == '}') {
        if (!m_inNote) return Fail("\"}\" without an open annotation (write \\} for a brace)");
        Cut();
        m_inNote = false;
      } else {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) Count(line, i);
        m_text += c;
      }
    }
    if (OverBudget()) return FailOverBudget();
    return true;
  }

  static std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '\\' && i + 1 < s.size()) ++i;
      out += s[i];
    }
    return out;
  }

  void Cut() {
    if (!m_text.empty()) m_runs.push_back(Run{m_text, m_inNote});
    m_text.clear();
  }

  bool EndParagraph() {
    if (m_inNote) {
      m_line = m_noteLine;
      return Fail("annotation opened here is not closed within its paragraph");
    }
    Cut();
    bool any = std::any_of(m_runs.begin(), m_runs.end(), [](const Run& r) { return !Blank(r.text); });
    if (any) m_item.paras.push_back(Para{ParaKind::Body, std::move(m_runs)});
    if (any && m_budget) m_budget->chars += m_openChars;
    m_runs.clear();
    m_openChars = 0;
    m_openVisible = false;
    // A paragraph of blanks and line breaks shows as kept only here.
    return !OverBudget() || FailOverBudget();
  }

  void EndItem() {
    if (!m_item.paras.empty()) m_volume.items.push_back(std::move(m_item));
    m_item = Item{};
  }

  const std::string& m_source;
  Volume& m_volume;
  std::string* m_error;
  VolumeBudget* m_budget;
  uint64_t m_openChars = 0;    // characters of the open paragraph
  bool m_openVisible = false;  // it holds one that is not blank
  size_t m_line = 0, m_noteLine = 0;
  bool m_inNote = false;
  std::string m_text;
  std::vector<Run> m_runs;
  Item m_item;
};

// Visible entries of a folder in name order.
std::vector<fs::directory_entry> Entries(const fs::path& dir, std::error_code& ec) {
  std::vector<fs::directory_entry> out;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    std::string name = e.path().filename().string();
    if (!name.empty() && name[0] != '.') out.push_back(e);
  }
  std::sort(out.begin(), out.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  return out;
}

bool IsText(const fs::directory_entry& e) {
  std::error_code ec;
  return e.is_regular_file(ec) && e.path().extension() == ".txt";
}

// Parses a text file line by line, so that a volume over its budget is
// refused before more of it is read.
bool ParseFile(const fs::path& path, Volume& volume, VolumeBudget& budget, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path.string() + ": cannot be opened";
    return false;
  }
  const std::string source = path.string();
  TextParser parser(source, volume, error, &budget);
  for (std::string line; std::getline(in, line);)
    if (!parser.Feed(std::move(line))) return false;
  if (in.bad()) {
    if (error) *error = source + ": cannot be read";
    return false;
  }
  return parser.Finish();
}

// Names become cells of the catalogue and of tab-separated output, so a tab,
// a line break or another control character in one would split a row.
bool ControlFree(const std::string& name) {
  return std::none_of(name.begin(), name.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

}  // namespace

std::string Printable(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7F) out += c;
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else out += std::string("\\x") + kHex[u >> 4] + kHex[u & 15];
  }
  return out;
}

std::string DisplayName(const std::string& fileName) {
  std::string name = fileName;
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) name.resize(name.size() - 4);
  size_t digits = 0;
  while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
  if (digits > 0 && digits + 1 < name.size() && std::string(" _.-").find(name[digits]) != std::string::npos)
    return name.substr(digits + 1);
  return name;
}

bool ParseVolumeText(const std::string& text, const std::string& source, Volume& volume,
                     std::string* error, VolumeBudget* budget) {
  return TextParser(source, volume, error, budget).Parse(text);
}

bool ReadFolderLayout(const std::string& root, Collection& out, std::string* error,
                      std::vector<std::string>* warnings, size_t pageChars) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  auto warn = [&](const std::string& what) {
    if (warnings) warnings->push_back(what);
  };
  out.categories.clear();
  auto badName = [&](const fs::directory_entry& e) {
    if (ControlFree(e.path().filename().string())) return false;
    fail(Printable(e.path().string()) + ": the name holds a tab, line break or other control character");
    return true;
  };
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return fail(root + ": no such folder");
  for (const auto& c : Entries(root, ec)) {
    if (!c.is_directory(ec)) {
      warn(c.path().string() + ": not a folder, skipped (categories are folders)");
      continue;
    }
    if (badName(c)) return false;
    Category category{DisplayName(c.path().filename().string()), {}};
    for (const auto& b : Entries(c.path(), ec)) {
      if (!b.is_directory(ec)) {
        warn(b.path().string() + ": not a folder, skipped (books are folders)");
        continue;
      }
      if (badName(b)) return false;
      Book book{DisplayName(b.path().filename().string()), b.path().string(), {}};
      for (const auto& v : Entries(b.path(), ec)) {
        if ((v.is_directory(ec) || IsText(v)) && badName(v)) return false;
        Volume volume{DisplayName(v.path().filename().string()), v.path().string(), {}};
        std::vector<fs::directory_entry> files;
        if (v.is_directory(ec)) {
          for (const auto& f : Entries(v.path(), ec))
            if (IsText(f)) files.push_back(f);
        } else if (IsText(v)) {
          files.push_back(v);
        } else {
          warn(v.path().string() + ": not a .txt file or folder, skipped");
          continue;
        }
        VolumeBudget budget{pageChars, v.path().string()};
        for (const auto& f : files) {
          if (Interrupted()) return fail("interrupted");
          if (!ParseFile(f.path(), volume, budget, error)) return false;
        }
        if (volume.items.empty()) {
          warn(v.path().string() + ": no text, skipped");
          continue;
        }
        book.volumes.push_back(std::move(volume));
      }
      if (ec) return fail(b.path().string() + ": cannot be read: " + ec.message());
      if (!book.volumes.empty()) category.books.push_back(std::move(book));
    }
    if (ec) return fail(c.path().string() + ": cannot be read: " + ec.message());
    if (!category.books.empty()) out.categories.push_back(std::move(category));
  }
  if (ec) return fail(root + ": cannot be read: " + ec.message());
  if (out.categories.empty()) return fail(root + ": no texts found (expected category/book/volume.txt)");
  return true;
}

}  // namespace tenseki::builder
