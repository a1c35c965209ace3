// The plain folder layout for users' own texts: category / book / volume.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "builder/corpus.h"
#include "builder/encoding.h"
#include "builder/interrupt.h"
#include "builder/layout.h"

namespace fs = std::filesystem;

namespace tenseki::builder {

namespace {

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

  // Lines fed so far.
  size_t Lines() const { return m_line; }
  // The last line failed for not being valid UTF-8.
  bool BadUtf8() const { return m_badUtf8; }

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
      if (n == 0) {
        m_badUtf8 = true;
        return Fail("not valid UTF-8");
      }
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
  bool m_badUtf8 = false;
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

// A few KB of the file from `offset`.
std::string Head(const fs::path& path, uint64_t offset) {
  std::ifstream in(path, std::ios::binary);
  std::string head(4096, '\0');
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  return head;
}

// " (it looks like GB18030; try --encoding gb18030)" for a file that is not
// UTF-8, or "" when no encoding fits. Tried on the file's start, then from
// the failing line on (after a start in plain ASCII, say).
std::string EncodingHint(const fs::path& path, uint64_t lineOffset) {
  TextEncoding guess = GuessEncoding(Head(path, 0));
  if (guess == TextEncoding::Auto && lineOffset > 0) guess = GuessEncoding(Head(path, lineOffset));
  if (guess == TextEncoding::Auto) return "";
  return std::string(" (it looks like ") + EncodingLabel(guess) + "; try --encoding " + EncodingOption(guess) + ")";
}

// "FILE:LINE: why" for the line after those the parser has taken.
std::string LineError(const std::string& source, const TextParser& parser, const std::string& why) {
  return source + ":" + std::to_string(parser.Lines() + 1) + ": " + why;
}

// UTF-8 lines as they are. A NUL byte is refused: no text holds one, and
// UTF-16 without a byte-order mark is full of them.
bool FeedUtf8(std::istream& in, const fs::path& path, TextParser& parser, bool hint, std::string* error) {
  uint64_t offset = 0;  // of the line
  for (std::string line; std::getline(in, line);) {
    const size_t size = line.size();
    if (line.find('\0') != std::string::npos) {
      if (error) *error = LineError(path.string(), parser, "not UTF-8 text (a NUL byte)");
    } else if (parser.Feed(std::move(line))) {
      offset += size + 1;
      continue;
    } else if (!parser.BadUtf8()) {
      return false;
    }
    if (hint && error) *error += EncodingHint(path, offset);
    return false;
  }
  return true;
}

// Text in another encoding, converted to UTF-8 in chunks; lines are cut from
// the UTF-8, where a line break is one byte whatever the file's encoding.
bool FeedConverted(std::istream& in, const std::string& source, TextEncoding encoding, TextParser& parser,
                   std::string* error) {
  TextDecoder decoder(encoding);
  if (!decoder.Available()) {
    if (error) *error = source + ": cannot be read: this system's iconv has no " + EncodingLabel(encoding);
    return false;
  }
  std::string text;  // converted, not yet fed: the start of a line
  std::vector<char> chunk(size_t{1} << 16);
  for (bool last = false; !last;) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const auto n = static_cast<size_t>(in.gcount());
    last = n < chunk.size();
    size_t from = text.size(), at = 0;
    const bool decoded = decoder.Feed(std::string_view(chunk.data(), n), last, text);
    for (size_t eol; (eol = text.find('\n', from)) != std::string::npos; at = from = eol + 1)
      if (!parser.Feed(text.substr(at, eol - at))) return false;
    text.erase(0, at);
    if (!decoded) {
      if (error)
        *error = LineError(source, parser, std::string("not valid ") + EncodingLabel(encoding) + " (byte " +
                                               std::to_string(decoder.Offset()) + ")");
      return false;
    }
  }
  return text.empty() || parser.Feed(std::move(text));
}

// Parses a text file line by line, so that a volume over its budget is
// refused before more of it is read. UTF-8 and UTF-16 files with a
// byte-order mark are read as such unless another encoding is named.
bool ParseFile(const fs::path& path, Volume& volume, VolumeBudget& budget, TextEncoding encoding,
               std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path.string() + ": cannot be opened";
    return false;
  }
  const std::string source = path.string();
  const bool utf8 = encoding == TextEncoding::Auto || encoding == TextEncoding::Utf8;
  if (utf8) {
    char bom[2] = {};
    in.read(bom, 2);
    if (in.gcount() == 2 && bom[0] == '\xFF' && bom[1] == '\xFE') encoding = TextEncoding::Utf16Le;
    if (in.gcount() == 2 && bom[0] == '\xFE' && bom[1] == '\xFF') encoding = TextEncoding::Utf16Be;
    in.clear();
    in.seekg(0);
  }
  TextParser parser(source, volume, error, &budget);
  const bool fed = encoding == TextEncoding::Auto || encoding == TextEncoding::Utf8
                       ? FeedUtf8(in, path, parser, encoding == TextEncoding::Auto, error)
                       : FeedConverted(in, source, encoding, parser, error);
  if (!fed) return false;
  if (in.bad()) {
    if (error) *error = source + ": cannot be read";
    return false;
  }
  return parser.Finish();
}

// What is wrong with a folder or file name as a catalogue name, or "". Names
// become cells of the catalogue and of tab-separated output, so a tab, a line
// break or another control character in one would split a row; they are
// UTF-8 on disk and UTF-16 in the catalogue, where verify refuses what cannot
// be a character (a surrogate, as CESU-8 writes them) and the noncharacters
// U+FFFE and U+FFFF. Bytes that are not UTF-8 would become U+FFFD unseen.
std::string NameProblem(const std::string& name) {
  char hex[32];
  for (size_t i = 0; i < name.size();) {
    const size_t n = Utf8Length(name, i);
    if (n == 0) {
      std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(name[i]));
      return std::string("the name is not valid UTF-8 (byte ") + hex + " at " + std::to_string(i) +
             "; rename it in UTF-8)";
    }
    uint32_t cp = static_cast<unsigned char>(name[i]);
    if (n > 1) {
      cp &= 0x7F >> n;
      for (size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(name[i + k]) & 0x3F);
    }
    std::snprintf(hex, sizeof hex, "U+%04X", cp);
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F))
      return std::string("the name holds a tab, line break or other control character (") + hex + ")";
    if (cp == 0xFFFE || cp == 0xFFFF) return std::string("the name holds a noncharacter (") + hex + ")";
    i += n;
  }
  return "";
}

// A link in the texts folder is followed only when it leads to a place inside
// that folder that does not hold the link (a link to an ancestor would take in
// the texts again, or whatever lies above them); "" then, else why not.
std::string LinkProblem(const fs::directory_entry& e, const fs::path& root) {
  std::error_code ec;
  if (!e.is_symlink(ec)) return "";
  const fs::path target = fs::canonical(e.path(), ec);
  if (ec) return "a link that leads nowhere";
  const fs::path parent = fs::canonical(e.path().parent_path(), ec);
  if (ec) return "a link in a folder that cannot be read";
  auto within = [](const fs::path& inner, const fs::path& outer) {
    auto o = outer.begin(), i = inner.begin();
    for (; o != outer.end(); ++o, ++i)
      if (i == inner.end() || *i != *o) return false;
    return true;
  };
  if (!within(target, root)) return "a link that leads outside the texts folder";
  if (within(parent, target)) return "a link to a folder that holds it";
  return "";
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

std::string FolderNameProblem(const std::string& name) { return NameProblem(name); }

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
                      std::vector<std::string>* warnings, size_t pageChars, TextEncoding encoding) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  auto warn = [&](const std::string& what) {
    if (warnings) warnings->push_back(what);
  };
  out.categories.clear();
  auto badName = [&](const fs::directory_entry& e) {
    const std::string why = NameProblem(e.path().filename().string());
    if (why.empty()) return false;
    fail(Printable(e.path().string()) + ": " + why);
    return true;
  };
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return fail(root + ": no such folder");
  const fs::path canonicalRoot = fs::canonical(root, ec);
  if (ec) return fail(root + ": cannot be read: " + ec.message());
  // Entries of a folder without the links that must not be followed (each named in a warning).
  auto entries = [&](const fs::path& dir) {
    std::vector<fs::directory_entry> kept;
    for (auto& e : Entries(dir, ec)) {
      const std::string why = LinkProblem(e, canonicalRoot);
      if (why.empty())
        kept.push_back(std::move(e));
      else
        warn(Printable(e.path().string()) + ": " + why + ", skipped");
    }
    return kept;
  };
  for (const auto& c : entries(root)) {
    if (!c.is_directory(ec)) {
      warn(c.path().string() + ": not a folder, skipped (categories are folders)");
      continue;
    }
    if (badName(c)) return false;
    Category category{DisplayName(c.path().filename().string()), {}};
    for (const auto& b : entries(c.path())) {
      if (!b.is_directory(ec)) {
        warn(b.path().string() + ": not a folder, skipped (books are folders)");
        continue;
      }
      if (badName(b)) return false;
      Book book{DisplayName(b.path().filename().string()), b.path().string(), {}};
      for (const auto& v : entries(b.path())) {
        if ((v.is_directory(ec) || IsText(v)) && badName(v)) return false;
        Volume volume{DisplayName(v.path().filename().string()), v.path().string(), {}};
        volume.locator = true;  // the writer's own division of the book
        std::vector<fs::directory_entry> files;
        if (v.is_directory(ec)) {
          for (const auto& f : entries(v.path()))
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
          if (!ParseFile(f.path(), volume, budget, encoding, error)) return false;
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
