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
#include "render/render.h"

namespace tenseki::scholar {

namespace {

constexpr uint32_t kNone = UINT32_MAX;

bool IsSeparator(char16_t u) { return u == 0x0020 || u == 0x3000; }

// The anchors one hit of the keyword writes, in order: one per literal and one
// inside each gap highlight (the marker writes exactly these), each with the
// indexed characters of its literal (0 for a gap's, and for literals matched
// on raw bytes, which the marker never splits).
std::vector<int32_t> HitAnchors(const ByteString& keyword) {
  bool indexed = false;
  std::list<FilterItem*> items;
  CompileKeyword(MarkingKeyword(keyword, indexed), items);
  std::vector<int32_t> anchors;
  std::vector<IndexedChar> chars;
  bool first = true;
  for (FilterItem* item : items) {
    if (!first && item->m_nType == FILTER_GAP) anchors.push_back(0);
    chars.clear();
    if (indexed) AppendIndexedChars(item->m_literal, 0, chars);
    anchors.push_back(static_cast<int32_t>(chars.size()));
    first = false;
    delete item;
  }
  return anchors;
}

// True for a keyword matched on raw bytes (no indexed character) with a "?":
// its gap highlights take in whatever lies between the literals, tags too.
bool RawGaps(const ByteString& keyword) {
  bool indexed = false;
  const ByteString matched = MarkingKeyword(keyword, indexed);
  if (indexed) return false;
  std::list<FilterItem*> items;
  CompileKeyword(matched, items);
  bool gap = false;
  for (FilterItem* item : items) {
    gap = gap || item->m_nType == FILTER_GAP;
    delete item;
  }
  return gap;
}

// The marked cell as visible text, with where each anchor stands and where the
// highlight right behind it ends. The marker closes a literal's highlight
// before a tag or an annotation border and reopens it after without a new
// anchor: such a piece continues the latest literal closed before its last
// character (known from the literal's length), and its end is the literal's.
class VisibleText {
 public:
  // `literalChars`: per anchor, the indexed characters of its literal.
  explicit VisibleText(std::vector<int32_t> literalChars)
      : m_anchorAt(literalChars.size(), kNone),
        m_literalEnd(literalChars.size(), kNone),
        m_split(literalChars.size(), false),
        m_left(std::move(literalChars)) {}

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
  // True when anchor a's literal was closed before its end and continued in
  // later pieces.
  bool Split(int32_t a) const { return a >= 0 && size_t(a) < m_split.size() && m_split[a]; }

 private:
  // What an open highlight is: a literal's first piece (its anchor right
  // before it), a gap (its anchor right inside), a later piece of a literal,
  // or not known yet: an unanchored highlight is a gap when an anchor and then
  // text follow, else a later piece.
  enum class Kind { Literal, Gap, Piece, Unknown };
  struct Open {
    Kind kind;
    int32_t anchor;  // the literal's (or the gap's), or -1
  };

  // Settles an unknown highlight on top once text or another highlight follows.
  void Settle(bool anchorThenText) {
    if (m_open.empty() || m_open.back().kind != Kind::Unknown) return;
    Open& o = m_open.back();
    if (anchorThenText) {
      o.kind = Kind::Gap;
      return;
    }
    o.kind = Kind::Piece;
    if (!m_waiting.empty()) {
      o.anchor = m_waiting.back();
      m_waiting.pop_back();
    }
  }

  static bool IsLiteral(const Open& o) {
    return (o.kind == Kind::Literal || o.kind == Kind::Piece) && o.anchor >= 0;
  }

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
      Settle(false);
      m_open.push_back(Open{m_pending >= 0 ? Kind::Literal : Kind::Unknown, m_pending});
      m_pending = -1;
      return;
    }
    m_pending = -1;
    if (tag == kHighlightEnd) {
      if (!m_open.empty()) {
        const Open o = m_open.back();
        m_open.pop_back();
        if (IsLiteral(o)) {
          m_literalEnd[size_t(o.anchor)] = static_cast<uint32_t>(m_text.size());
          if (m_left[size_t(o.anchor)] > 0) {
            m_waiting.push_back(o.anchor);
            m_split[size_t(o.anchor)] = true;
          }
        }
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
    Settle(m_pending >= 0);
    m_pending = -1;
    if (!m_open.empty()) {
      std::vector<IndexedChar> chars;
      AppendIndexedChars(ByteString(run.begin(), run.end()), 0, chars);
      const int32_t n = static_cast<int32_t>(chars.size());
      for (const Open& o : m_open)
        if (IsLiteral(o)) m_left[size_t(o.anchor)] = std::max(0, m_left[size_t(o.anchor)] - n);
    }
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
  std::vector<bool> m_split;
  std::vector<Open> m_open;
  std::vector<int32_t> m_left;     // per anchor: its literal's characters not yet read
  std::vector<int32_t> m_waiting;  // literals closed before their end, latest last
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
  if (fromEnd) {
    size_t i = text.size();
    for (size_t taken = 0; i > 0 && taken < n; ++taken) {
      --i;
      if (i > 0 && SurrogatePairAt(text, i - 1)) --i;
    }
    return std::u16string(text.substr(i));
  }
  size_t i = 0;
  for (size_t taken = 0; i < text.size() && taken < n; ++taken) {
    ++i;
    if (SurrogatePairAt(text, i - 1)) ++i;
  }
  return std::u16string(text.substr(0, i));
}

void FindOccurrencesInPage(const ByteString& page, int32_t pageNumber,
                           const std::vector<std::u16string>& forms, int32_t scope,
                           size_t context, PageHits& out, const std::vector<uint32_t>* starts,
                           bool firstOnly) {
  out = PageHits{};
  const int32_t cell = (pageNumber & 1) ? 1 : 0;
  struct Pass {
    int32_t form, start, end;
    std::vector<int32_t> hit;  // HitAnchors of the form
  };
  std::vector<Pass> passes;
  // A raw keyword with "?" highlights across tags (see below); only a form
  // with "?" can be one.
  const bool anyGap = std::any_of(forms.begin(), forms.end(), [](const std::u16string& f) {
    return f.find_first_of(u"?\uFF1F") != std::u16string::npos;
  });
  std::set<ByteString> marked;
  ByteString current = page, html, bytes;
  int32_t anchor = 0;
  bool early = false;  // marking stopped after the pass that wrote anchor 0
  for (size_t f = 0; f < forms.size(); ++f) {
    if (forms[f].empty()) continue;
    bytes.clear();
    Utf16AppendUtf8(forms[f], bytes, CONV_LENIENT);
    if (!marked.insert(bytes).second) continue;
    out.forms.push_back(forms[f]);
    const int32_t start = anchor;
    html.clear();
    ComposePage(current, html, bytes, cell, scope, anchor, starts);
    current.swap(html);
    passes.push_back(Pass{int32_t(out.forms.size()) - 1, start, anchor, HitAnchors(bytes)});
    if (firstOnly && anchor > 0) {
      // The later passes only wrap text runs in balanced anchors and highlights,
      // which leave the visible text and anchor 0's hit as they are. A raw
      // keyword with "?" highlights across tags: with one, every pass runs.
      early = !anyGap || std::none_of(forms.begin() + std::ptrdiff_t(f) + 1, forms.end(),
                                      [&](const std::u16string& later) {
                                        ByteString b;
                                        Utf16AppendUtf8(later, b, CONV_LENIENT);
                                        return RawGaps(b);
                                      });
      if (early) break;
    }
  }
  out.anchors = anchor;
  if (anchor == 0) return;
  std::vector<int32_t> literalChars(size_t(anchor), 0);
  for (const Pass& pass : passes)
    if (!pass.hit.empty())
      for (int32_t a = pass.start; a < pass.end; ++a)
        literalChars[size_t(a)] = pass.hit[size_t(a - pass.start) % pass.hit.size()];

  std::list<HTMLNode*> nodes;
  ParsePage(current, nodes);
  VisibleText visible(std::move(literalChars));
  size_t index = 0;
  for (HTMLNode* node : nodes) {
    if (index++ == size_t(cell) + 1) visible.Scan(*node->m_pText);
    delete node;
  }
  if (early) {
    // A literal of the first hit continued past a tag: a later pass's pieces
    // could be read as its continuation, so the page is marked in full.
    const int32_t perHit = passes.back().hit.empty() ? 0 : int32_t(passes.back().hit.size());
    for (int32_t a = 0; a < perHit && a < anchor; ++a) {
      if (visible.Split(a)) {
        FindOccurrencesInPage(page, pageNumber, forms, scope, context, out, starts, false);
        std::erase_if(out.occurrences, [](const Occurrence& o) { return o.anchor != 0; });
        return;
      }
    }
  }
  const std::u16string& text = visible.Text();
  for (const Pass& pass : passes) {
    const int32_t perHit = static_cast<int32_t>(pass.hit.size());
    if (perHit <= 0) continue;
    for (int32_t a = pass.start; a + perHit <= pass.end; a += perHit) {
      if (firstOnly && a != 0) break;
      const int32_t last = a + perHit - 1;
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
                     bool variants, size_t context, PageHits& out, const std::vector<uint32_t>* starts,
                     bool firstOnly) {
  out = PageHits{};
  ByteString page;
  int32_t number = 0;
  if (!source.Store().ReadPage(int32_t(record), page, number)) return false;
  const std::vector<std::u16string> forms =
      variants ? VariantKeywordsForPage(source, query, page, scope, number) : SplitKeywords(query);
  FindOccurrencesInPage(page, number, forms, scope, context, out, starts, firstOnly);
  return true;
}

}  // namespace tenseki::scholar
