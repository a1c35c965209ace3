// Occurrences in context: the marking passes of a hit page, run here pass by
// pass so that each anchor is known to belong to one keyword form, then the
// marked cell read back as visible text with the anchors' positions.
#include "scholar/kwic.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <list>
#include <set>
#include <string_view>

#include "core/filelist.h"
#include "core/index.h"
#include "render/htmlmodel.h"

namespace tenseki::scholar {

namespace {

constexpr uint32_t kNone = UINT32_MAX;

bool IsSeparator(char16_t u) { return u == 0x0020 || u == 0x3000; }

// Anchors one hit of the keyword writes: one per literal and one inside each
// gap highlight (the marker writes exactly these).
int32_t AnchorsPerHit(CFileList& store, const ByteString& keyword) {
  std::list<FilterItem*> items;
  store.CompileKeyword(keyword, items);
  int32_t n = 0;
  bool first = true;
  for (FilterItem* item : items) {
    n += 1 + (!first && item->m_nType == FILTER_GAP ? 1 : 0);
    first = false;
    delete item;
  }
  return n;
}

// The marked cell as visible text, with where each anchor stands and where the
// highlight right behind it ends.
class VisibleText {
 public:
  explicit VisibleText(int32_t anchors)
      : m_anchorAt(static_cast<size_t>(anchors), kNone),
        m_literalEnd(static_cast<size_t>(anchors), kNone) {}

  void Scan(const ByteString& cell) {
    std::string text;
    std::string tag;
    bool inTag = false;
    for (uint8_t b : cell) {
      if (!inTag) {
        if (b == '<') {
          Flush(text);
          tag.assign(1, '<');
          inTag = true;
        } else {
          text.push_back(static_cast<char>(b));
        }
      } else {
        tag.push_back(static_cast<char>(b));
        if (b == '>') {
          Tag(tag);
          inTag = false;
        }
      }
    }
    Flush(text);  // a tag still open at the end is dropped, as the parser drops it
  }

  const std::u16string& Text() const { return m_text; }
  uint32_t AnchorAt(int32_t a) const { return a >= 0 && size_t(a) < m_anchorAt.size() ? m_anchorAt[a] : kNone; }
  uint32_t LiteralEnd(int32_t a) const {
    return a >= 0 && size_t(a) < m_literalEnd.size() ? m_literalEnd[a] : kNone;
  }

 private:
  struct Open {
    int32_t anchor;  // the anchor written right before this highlight, or -1
  };

  static bool Begins(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
  }

  void Mark(char16_t mark) {
    if (!m_text.empty() && m_text.back() != mark) m_text.push_back(mark);
  }

  void Tag(std::string_view tag) {
    if (Begins(tag, "<a name=\"")) {
      int64_t n = 0;
      size_t i = 9;
      bool digits = false;
      for (; i < tag.size() && tag[i] >= '0' && tag[i] <= '9' && n < INT32_MAX; ++i, digits = true)
        n = n * 10 + (tag[i] - '0');
      if (digits && i < tag.size() && tag[i] == '"' && size_t(n) < m_anchorAt.size() &&
          m_anchorAt[size_t(n)] == kNone) {
        m_anchorAt[size_t(n)] = static_cast<uint32_t>(m_text.size());
        m_pending = static_cast<int32_t>(n);
        return;
      }
      m_pending = -1;
      return;
    }
    if (tag == "</a>") return;  // closes the anchor; the highlight follows
    if (tag == kHighlightStart) {
      m_open.push_back(Open{m_pending});
      m_pending = -1;
      return;
    }
    m_pending = -1;
    if (tag == kHighlightEnd) {
      if (!m_open.empty()) {
        if (m_open.back().anchor >= 0)
          m_literalEnd[size_t(m_open.back().anchor)] = static_cast<uint32_t>(m_text.size());
        m_open.pop_back();
      }
      return;
    }
    if (Begins(tag, kAnnotationOpen)) {
      m_text.push_back(kNoteOpenMark);
      m_inNote = true;
      return;
    }
    if (m_inNote && Begins(tag, kAnnotationClose)) {
      m_text.push_back(kNoteCloseMark);
      m_inNote = false;
      return;
    }
    // Block elements end a line of the page.
    size_t i = 1;
    if (i < tag.size() && tag[i] == '/') ++i;
    std::string name;
    for (; i < tag.size() && std::isalnum(static_cast<unsigned char>(tag[i])); ++i)
      name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(tag[i]))));
    static const char* const kBlocks[] = {"br", "p",  "div", "h1", "h2", "h3", "h4",  "h5",
                                          "h6", "tr", "li",  "table", "blockquote"};
    for (const char* b : kBlocks)
      if (name == b) {
        Mark(kLineMark);
        return;
      }
  }

  // Appends a text run: entities decoded, white space collapsed.
  void Flush(std::string& run) {
    if (run.empty()) return;
    m_pending = -1;
    std::string plain;
    plain.reserve(run.size());
    for (size_t i = 0; i < run.size(); ++i) {
      char c = run[i];
      if (c == '&') {
        size_t semi = run.find(';', i + 1);
        if (semi != std::string::npos && semi - i <= 10) {
          std::string_view name(run.data() + i + 1, semi - i - 1);
          uint32_t cp = 0;
          if (name == "amp") cp = '&';
          else if (name == "lt") cp = '<';
          else if (name == "gt") cp = '>';
          else if (name == "quot") cp = '"';
          else if (name == "apos") cp = '\'';
          else if (name == "nbsp") cp = ' ';
          else if (name.size() > 1 && name[0] == '#') {
            bool hex = name[1] == 'x' || name[1] == 'X';
            std::string_view digits = name.substr(hex ? 2 : 1);
            uint64_t v = 0;
            bool ok = !digits.empty();
            for (char d : digits) {
              int x = d >= '0' && d <= '9' ? d - '0'
                      : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                      : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                    : -1;
              if (x < 0 || v > 0x10FFFF) {
                ok = false;
                break;
              }
              v = v * (hex ? 16 : 10) + uint64_t(x);
            }
            if (ok && v > 0 && v <= 0x10FFFF) cp = static_cast<uint32_t>(v);
          }
          if (cp) {
            AppendUtf8(plain, cp);
            i = semi;
            continue;
          }
        }
      }
      if (c == '\t' || c == '\n' || c == '\r') c = ' ';
      if (c == ' ' && ((plain.empty() && (m_text.empty() || m_text.back() == u' ')) ||
                       (!plain.empty() && plain.back() == ' ')))
        continue;
      plain.push_back(c);
    }
    m_text += Utf8ToUtf16(plain);
    run.clear();
  }

  std::u16string m_text;
  std::vector<uint32_t> m_anchorAt;
  std::vector<uint32_t> m_literalEnd;
  std::vector<Open> m_open;
  int32_t m_pending = -1;
  bool m_inNote = false;
};

}  // namespace

std::vector<std::u16string> SplitKeywords(const std::u16string& query) {
  std::vector<std::u16string> out;
  const size_t n = std::min(query.size(), query.find(char16_t{0}));
  for (size_t i = 0; i < n;) {
    while (i < n && IsSeparator(query[i])) ++i;
    size_t j = i;
    while (j < n && !IsSeparator(query[j])) ++j;
    if (j > i) out.push_back(query.substr(i, j - i));
    i = j;
  }
  return out;
}

std::u16string TakeCodePoints(std::u16string_view text, size_t n, bool fromEnd) {
  auto low = [](char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; };
  auto high = [](char16_t u) { return u >= 0xD800 && u <= 0xDBFF; };
  if (fromEnd) {
    size_t i = text.size();
    for (size_t taken = 0; i > 0 && taken < n; ++taken) {
      --i;
      if (i > 0 && low(text[i]) && high(text[i - 1])) --i;
    }
    return std::u16string(text.substr(i));
  }
  size_t i = 0;
  for (size_t taken = 0; i < text.size() && taken < n; ++taken) {
    ++i;
    if (i < text.size() && low(text[i]) && high(text[i - 1])) ++i;
  }
  return std::u16string(text.substr(0, i));
}

void FindOccurrencesInPage(CFileList& store, const ByteString& page, int32_t pageNumber,
                           const std::vector<std::u16string>& forms, int32_t scope,
                           size_t context, PageHits& out) {
  out = PageHits{};
  const int32_t cell = (pageNumber & 1) ? 1 : 0;
  struct Pass {
    int32_t form, start, end, perHit;
  };
  std::vector<Pass> passes;
  std::set<ByteString> marked;
  ByteString current = page, html;
  int32_t anchor = 0;
  for (const std::u16string& form : forms) {
    if (form.empty()) continue;
    ByteString bytes;
    Utf16AppendUtf8(form, bytes, CONV_LENIENT);
    if (!marked.insert(bytes).second) continue;
    out.forms.push_back(form);
    const int32_t start = anchor;
    html.clear();
    store.ComposePage(current, html, bytes, cell, scope, anchor);
    current.swap(html);
    passes.push_back(Pass{int32_t(out.forms.size()) - 1, start, anchor, AnchorsPerHit(store, bytes)});
  }
  out.anchors = anchor;
  if (anchor == 0) return;

  std::list<HTMLNode*> nodes;
  store.ParsePage(current, nodes);
  VisibleText visible(anchor);
  size_t index = 0;
  for (HTMLNode* node : nodes) {
    if (index++ == size_t(cell) + 1) visible.Scan(*node->m_pText);
    delete node;
  }
  const std::u16string& text = visible.Text();
  for (const Pass& pass : passes) {
    if (pass.perHit <= 0) continue;
    for (int32_t a = pass.start; a + pass.perHit <= pass.end; a += pass.perHit) {
      const int32_t last = a + pass.perHit - 1;
      const uint32_t s = visible.AnchorAt(a);
      if (s == kNone) continue;
      uint32_t e = visible.LiteralEnd(last);
      if (e == kNone) e = visible.AnchorAt(last);
      if (e == kNone || e < s) e = s;
      Occurrence occ;
      occ.anchor = a;
      occ.form = pass.form;
      occ.offset = s;
      occ.left = TakeCodePoints(std::u16string_view(text).substr(0, s), context, true);
      occ.hit = text.substr(s, e - s);
      occ.right = TakeCodePoints(std::u16string_view(text).substr(e), context, false);
      out.occurrences.push_back(std::move(occ));
    }
  }
  std::sort(out.occurrences.begin(), out.occurrences.end(),
            [](const Occurrence& x, const Occurrence& y) { return x.anchor < y.anchor; });
}

bool FindOccurrences(CIndex& source, uint32_t record, const std::u16string& query, int32_t scope,
                     bool variants, size_t context, PageHits& out) {
  out = PageHits{};
  CFileList& store = source.Store();
  if (!store.IsOpen()) return false;
  std::string name;
  ByteString page;
  if (!store.ReadRecordEntry(record, &name, &page)) return false;
  int32_t number = 0;
  if (!PageNumberFromName(name.data(), name.size(), number)) number = 0;
  const std::vector<std::u16string> forms =
      variants ? source.VariantKeywordsForPage(query, page) : SplitKeywords(query);
  FindOccurrencesInPage(store, page, number, forms, scope, context, out);
  return true;
}

}  // namespace tenseki::scholar
