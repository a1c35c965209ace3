// Occurrences in context: the marking passes of a hit page, run here pass by
// pass; each pass says where it marked each hit, and those places are read as
// positions in the cell's visible text.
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

bool IsSeparator(char16_t u) { return u == 0x0020 || u == 0x3000; }

// True for a keyword marked on raw bytes (it holds no indexed character): its
// marks can fall inside the tags earlier passes wrote, changing what is visible.
// An empty form makes no pass.
bool MarkedRaw(const ByteString& keyword) {
  if (keyword.empty()) return false;
  bool indexed = false;
  MarkingKeyword(keyword, indexed);
  return !indexed;
}

// A marked cell as visible text (tags dropped, entities decoded, white space
// collapsed, annotations in 〔〕, line breaks as ／), and the text's length
// (UTF-16 units) at given byte offsets of the cell: what the units wholly
// before the offset make.
class VisibleText {
 public:
  // `at`: byte offsets of the cell, ascending; Lengths() answers them in order.
  // With `past`, reading may stop once every offset is answered and the text
  // holds `past` units after the last: the text is then that much of it (the
  // text only grows at its end, so what is read is as the whole would have it).
  // `inNote`: the cell starts inside an annotation.
  VisibleText(const uint8_t* cell, size_t size, std::vector<uint32_t> at, size_t past = SIZE_MAX,
              bool inNote = false)
      : m_at(std::move(at)), m_lengths(m_at.size(), 0), m_inNote(inNote), m_past(past) {
    for (size_t i = 0; i < size;) {
      const uint8_t* lt = static_cast<const uint8_t*>(std::memchr(cell + i, '<', size - i));
      const size_t runEnd = lt ? size_t(lt - cell) : size;
      if (FlushSlices(cell + i, runEnd - i, i)) return;
      if (!lt) break;
      const uint8_t* gt = static_cast<const uint8_t*>(std::memchr(lt, '>', size - runEnd));
      if (!gt) break;  // a tag still open at the end is dropped, as the parser drops it
      Answer(runEnd);
      if (Enough()) return;
      Tag(std::string_view(reinterpret_cast<const char*>(lt), size_t(gt - lt) + 1));
      i = size_t(gt - cell) + 1;
    }
    Answer(SIZE_MAX);
  }

  const std::u16string& Text() const { return m_text; }
  std::u16string TakeText() { return std::move(m_text); }
  const std::vector<uint32_t>& Lengths() const { return m_lengths; }

 private:
  // True once reading may stop (see `past`).
  bool Enough() const {
    return m_past != SIZE_MAX && m_next == m_at.size() &&
           m_text.size() >= (m_lengths.empty() ? 0 : m_lengths.back()) + m_past;
  }

  // Flushes a run; when reading may stop early, a long run goes in slices cut
  // where no character or entity is split (an entity spans at most 11 bytes
  // from its '&'), and reading stops after the slice that is enough.
  bool FlushSlices(const uint8_t* run, size_t n, size_t start) {
    constexpr size_t kSlice = 96;
    for (size_t a = 0; a < n;) {
      size_t b = n;
      if (m_past != SIZE_MAX && n - a > 2 * kSlice) {
        b = a + kSlice;
        auto splits = [&](size_t cut) {
          if ((run[cut] & 0xC0) == 0x80) return true;
          for (size_t k = cut > a + 10 ? cut - 10 : a; k < cut; ++k)
            if (run[k] == '&') return true;
          return false;
        };
        while (b < n && splits(b)) ++b;
      }
      Flush(run + a, b - a, start + a);
      a = b;
      if (a < n && Enough()) return true;
    }
    return false;
  }

  // Offsets up to `offset` get the text's length so far.
  void Answer(size_t offset) {
    for (; m_next < m_at.size() && m_at[m_next] <= offset; ++m_next)
      m_lengths[m_next] = static_cast<uint32_t>(m_text.size());
  }

  static bool Begins(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
  }

  void Mark(char16_t mark) {
    if (!m_text.empty() && m_text.back() != mark) m_text.push_back(mark);
  }

  void Tag(std::string_view tag) {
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
    char name[12];  // longer names are no block's
    size_t n = 0;
    for (; i < tag.size() && std::isalnum(static_cast<unsigned char>(tag[i])); ++i, ++n)
      if (n < sizeof name) name[n] = static_cast<char>(std::tolower(static_cast<unsigned char>(tag[i])));
    if (n > sizeof name) return;
    static const std::string_view kBlocks[] = {"br", "p",  "div", "h1", "h2", "h3", "h4",  "h5",
                                               "h6", "tr", "li",  "table", "blockquote"};
    for (std::string_view b : kBlocks)
      if (b == std::string_view(name, n)) {
        Mark(kLineMark);
        return;
      }
  }

  // The code point of the entity at run[i] ('&'), with the index of its ';';
  // 0 if there is none.
  static uint32_t Entity(const uint8_t* run, size_t n, size_t i, size_t& semi) {
    const uint8_t* end = run + std::min(n, i + 11);
    const uint8_t* p = static_cast<const uint8_t*>(std::memchr(run + i + 1, ';', size_t(end - run) - i - 1));
    if (!p) return 0;
    semi = size_t(p - run);
    std::string_view name(reinterpret_cast<const char*>(run) + i + 1, semi - i - 1);
    if (name == "amp") return '&';
    if (name == "lt") return '<';
    if (name == "gt") return '>';
    if (name == "quot") return '"';
    if (name == "apos") return '\'';
    if (name == "nbsp") return ' ';
    if (name.size() < 2 || name[0] != '#') return 0;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    std::string_view digits = name.substr(hex ? 2 : 1);
    uint64_t v = 0;
    if (digits.empty()) return 0;
    for (char d : digits) {
      int x = d >= '0' && d <= '9' ? d - '0'
              : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
              : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                            : -1;
      if (x < 0 || v > 0x10FFFF) return 0;
      v = v * (hex ? 16 : 10) + uint64_t(x);
    }
    return v > 0 && v <= 0x10FFFF ? static_cast<uint32_t>(v) : 0;
  }

  static bool Special(uint8_t b) { return b == '&' || b == ' ' || b == '\t' || b == '\n' || b == '\r'; }

  // Appends the text run [run, run + n), which began at cell byte `start`:
  // entities decoded, white space collapsed; offsets inside it are answered
  // where they fall.
  void Flush(const uint8_t* run, size_t n, size_t start) {
    if (n == 0) return;
    std::string& plain = m_plain;
    plain.clear();
    m_inside.clear();  // offsets inside the run: (index into m_at, bytes of `plain` then)
    size_t next = m_next;
    for (size_t i = 0; i < n;) {
      for (; next < m_at.size() && m_at[next] <= start + i; ++next) m_inside.push_back({next, plain.size()});
      // Ordinary bytes up to the next special one or the next offset, at once.
      const size_t limit = next < m_at.size() ? std::min<size_t>(n, m_at[next] - start) : n;
      size_t j = i;
      while (j < limit && !Special(run[j])) ++j;
      if (j > i) {
        plain.append(reinterpret_cast<const char*>(run + i), j - i);
        i = j;
        continue;
      }
      char c = static_cast<char>(run[i]);
      if (c == '&') {
        size_t semi = 0;
        if (const uint32_t cp = Entity(run, n, i, semi)) {
          AppendUtf8(plain, cp);
          i = semi + 1;
          continue;
        }
      }
      ++i;
      if (c == '\t' || c == '\n' || c == '\r') c = ' ';
      if (c == ' ' && ((plain.empty() && (m_text.empty() || m_text.back() == u' ')) ||
                       (!plain.empty() && plain.back() == ' ')))
        continue;
      plain.push_back(c);
    }
    // The UTF-16 length at each answered point, then the run's text, written
    // in place: a sequence of n bytes gives at most n units.
    size_t k = 0;
    size_t size = m_text.size();
    m_text.resize(size + plain.size());
    char16_t* out = m_text.data();
    DecodeUtf8(reinterpret_cast<const uint8_t*>(plain.data()), 0, plain.size(),
               [&](uint32_t cp, size_t first, size_t) {
                 for (; k < m_inside.size() && m_inside[k].second <= first; ++k)
                   m_lengths[m_inside[k].first] = static_cast<uint32_t>(size);
                 if (cp < 0x10000) {
                   out[size++] = static_cast<char16_t>(cp);
                 } else {
                   cp -= 0x10000;
                   out[size++] = static_cast<char16_t>(0xD800 + (cp >> 10));
                   out[size++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
                 }
               });
    m_text.resize(size);
    for (; k < m_inside.size(); ++k) m_lengths[m_inside[k].first] = static_cast<uint32_t>(m_text.size());
    m_next = next;
  }

  std::u16string m_text;
  std::vector<uint32_t> m_at;
  std::vector<uint32_t> m_lengths;
  size_t m_next = 0;
  std::string m_plain;
  std::vector<std::pair<size_t, size_t>> m_inside;
  bool m_inNote = false;
  size_t m_past;
};

size_t CodePointsIn(std::u16string_view text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++i, ++n)
    if (SurrogatePairAt(text, i)) ++i;
  return n;
}

// The occurrence whose hit is [begin, end) of the visible text, with its context.
Occurrence MakeOccurrence(const std::u16string& text, int32_t anchor, int32_t form, uint32_t begin, uint32_t end,
                          size_t context) {
  const uint32_t s = std::min<uint32_t>(begin, uint32_t(text.size()));
  const uint32_t e = std::min<uint32_t>(end, uint32_t(text.size()));
  Occurrence occ;
  occ.anchor = anchor;
  occ.form = form;
  occ.offset = s;
  occ.left = TakeCodePoints(std::u16string_view(text).substr(0, s), context, true);
  occ.hit = text.substr(s, e - s);
  occ.right = TakeCodePoints(std::u16string_view(text).substr(e), context, false);
  return occ;
}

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
  // Each hit, from the spans of the pass that marked it: its first anchor and
  // where it starts and ends in the visible text.
  struct Hit {
    int32_t anchor, form;
    uint32_t begin, end;
  };
  std::vector<Hit> hits;
  std::vector<ByteString> bytes(forms.size());
  for (size_t f = 0; f < forms.size(); ++f) Utf16AppendUtf8(forms[f], bytes[f], CONV_LENIENT);
  std::set<ByteString> marked;
  ByteString current = page, html;
  PassMarks marks;
  std::vector<uint32_t> at;
  std::u16string text;  // the visible text of the cell as the latest pass left it
  bool textCurrent = false;
  int32_t anchor = 0;
  for (size_t f = 0; f < forms.size(); ++f) {
    if (forms[f].empty() || !marked.insert(bytes[f]).second) continue;
    out.forms.push_back(forms[f]);
    const int32_t form = int32_t(out.forms.size()) - 1;
    html.clear();
    ComposePage(current, html, bytes[f], cell, scope, anchor, starts, &marks);
    current.swap(html);
    textCurrent = false;
    if (marks.spans.empty()) continue;
    // A hit runs from its first span's start to its last literal's end.
    at.clear();
    const std::vector<MarkSpan>& spans = marks.spans;
    for (size_t i = 0; i < spans.size(); ++i) {
      if (!spans[i].hitStart) continue;
      size_t last = i;
      for (size_t j = i + 1; j < spans.size() && !spans[j].hitStart; ++j)
        if (!spans[j].gap) last = j;
      at.push_back(spans[i].begin);
      at.push_back(spans[last].end);
    }
    std::vector<uint32_t> sorted = at;
    std::sort(sorted.begin(), sorted.end());
    VisibleText visible(current.data() + marks.cellBegin, marks.cellEnd - marks.cellBegin, sorted);
    auto lengthAt = [&](uint32_t offset) {
      return visible.Lengths()[size_t(std::lower_bound(sorted.begin(), sorted.end(), offset) - sorted.begin())];
    };
    for (size_t i = 0, h = 0; i < spans.size(); ++i) {
      if (!spans[i].hitStart) continue;
      const uint32_t b = lengthAt(at[2 * h]), e = lengthAt(at[2 * h + 1]);
      hits.push_back(Hit{spans[i].anchor, form, b, std::max(b, e)});
      ++h;
    }
    text = visible.TakeText();
    textCurrent = true;
    // Later passes only add tags around text, which leaves the visible text
    // and anchor 0's hit as they are, unless a keyword is marked on raw bytes:
    // its marks can fall inside tags.
    if (firstOnly && std::none_of(bytes.begin() + std::ptrdiff_t(f) + 1, bytes.end(), MarkedRaw)) break;
  }
  out.anchors = anchor;
  if (hits.empty()) return;
  if (!textCurrent) {
    text = VisibleText(current.data() + marks.cellBegin, marks.cellEnd - marks.cellBegin, {}).TakeText();
  }
  std::sort(hits.begin(), hits.end(), [](const Hit& x, const Hit& y) { return x.anchor < y.anchor; });
  // Indexed characters of the whole text before each place of the visible
  // text (its marks, punctuation and entities are none of them).
  std::vector<uint32_t> indexedBefore(text.size() + 1, 0);
  for (size_t i = 0; i < text.size(); ++i) {
    size_t units = 1;
    const uint32_t cp = CodePointAt(text, i, units);
    indexedBefore[i + 1] = indexedBefore[i] + (IsIndexedChar(cp) ? 1 : 0);
    if (units == 2 && i + 1 < text.size()) {
      indexedBefore[i + 2] = indexedBefore[i + 1];
      ++i;
    }
  }
  for (const Hit& hit : hits) {
    if (firstOnly && hit.anchor != 0) break;
    out.occurrences.push_back(MakeOccurrence(text, hit.anchor, hit.form, hit.begin, hit.end, context));
    out.occurrences.back().position = indexedBefore[std::min<size_t>(hit.begin, text.size())];
  }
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

FirstOccurrenceFinder::FirstOccurrenceFinder(CIndex& source, const std::u16string& query, int32_t scope,
                                             bool variants, size_t context)
    : m_source(source), m_query(query), m_scope(scope), m_variants(variants), m_context(context) {
  const std::vector<std::u16string> keywords = SplitKeywords(query);
  if (!variants) {
    m_forms = keywords;
  } else {
    // The order VariantKeywordsForPage gives before pruning: every keyword's
    // first form, then the later forms of the last keyword, then of the one
    // before it, back to the first. Pruned per page, it is that function's
    // order as long as no keyword has so many forms that it cuts them short.
    constexpr size_t kManyForms = 20000;
    std::vector<std::vector<std::u16string>> perKeyword;
    for (const std::u16string& keyword : keywords) {
      std::list<std::u16string> forms;
      source.ExpandVariants(keyword, forms);
      if (forms.size() >= kManyForms) m_exact = false;
      perKeyword.emplace_back(forms.begin(), forms.end());
    }
    for (const auto& forms : perKeyword)
      if (!forms.empty()) m_forms.push_back(forms[0]);
    for (size_t k = perKeyword.size(); k-- > 0;)
      for (size_t f = 1; f < perKeyword[k].size(); ++f) m_forms.push_back(perKeyword[k][f]);
  }
  std::vector<ByteString> bytes(m_forms.size());
  for (size_t f = 0; f < m_forms.size(); ++f) Utf16AppendUtf8(m_forms[f], bytes[f], CONV_LENIENT);
  m_finder = std::make_unique<FirstHitFinder>(bytes, scope, variants);
  m_exact = m_exact && scope >= 0 && m_finder->Exact();
}

FirstOccurrenceFinder::~FirstOccurrenceFinder() = default;

bool FirstOccurrenceFinder::Find(uint32_t record, PageHits& out, const std::vector<uint32_t>* starts) {
  if (!m_exact) {
    const bool read = FindOccurrences(m_source, record, m_query, m_scope, m_variants, m_context, out, starts, true);
    out.anchors = std::min(out.anchors, 1);
    return read;
  }
  out = PageHits{};
  int32_t number = 0;
  if (!m_source.Store().ReadPage(int32_t(record), m_page, number)) return false;
  SplitCell(m_page, number, m_cell);
  m_finder->Find(m_cell, starts, m_hit);
  if (!m_hit.sure) {
    const std::vector<std::u16string> forms = m_variants ? VariantKeywordsForPage(m_source, m_query, m_page, m_scope, number)
                                                         : SplitKeywords(m_query);
    FindOccurrencesInPage(m_page, number, forms, m_scope, m_context, out, starts, true);
    out.anchors = std::min(out.anchors, 1);
    return true;
  }
  for (uint32_t f : m_hit.forms) out.forms.push_back(m_forms[f]);
  out.anchors = std::min(m_hit.anchors, 1);
  if (m_hit.anchors == 0) return true;
  // Marking adds only anchors and highlights, which leave the visible text as
  // the cell without them has it.
  m_written.clear();
  WriteCell(m_cell, m_written);
  // The visible text is read from a little before the hit, further back
  // until it holds the left context (or from the cell's start).
  for (size_t back = 8 * m_context + 64;; back *= 4) {
    bool inNote = false;
    const size_t from = back < m_hit.begin ? StartBefore(m_hit.begin - back, inNote) : 0;
    // The right context takes at most two units a code point.
    VisibleText visible(m_written.data() + from, m_written.size() - from,
                        {uint32_t(m_hit.begin - from), uint32_t(m_hit.end - from)}, 2 * m_context + 2, inNote);
    const uint32_t b = visible.Lengths()[0], e = visible.Lengths()[1];
    if (from > 0 && CodePointsIn(std::u16string_view(visible.Text()).substr(0, b)) < m_context) continue;
    Occurrence occ = MakeOccurrence(visible.Text(), 0, int32_t(out.forms.size()) - 1, b, std::max(b, e), m_context);
    occ.offset = 0;
    out.occurrences.push_back(std::move(occ));
    return true;
  }
}

size_t FirstOccurrenceFinder::StartBefore(size_t at, bool& inNote) const {
  // Reading from a place in the written cell gives a suffix of the visible
  // text the whole cell gives, less at most some spaces and line marks at
  // its start, when the place is outside tags, characters and entities and
  // the reading knows whether it is inside an annotation: the two readings
  // agree from the first other character on.
  const uint8_t* data = m_written.data();
  constexpr size_t kLook = 1024;  // how far back a tag is looked for
  size_t lt = at;
  while (lt > 0 && at - lt < kLook && data[lt - 1] != '<') --lt;
  if (lt > 0 && data[lt - 1] == '<') {
    if (!std::memchr(data + lt, '>', at - lt)) at = lt - 1;  // inside a tag: start at it
  } else if (lt > 0) {
    return 0;  // no tag near: start at the cell's start
  }
  if (data[at] != '<') {
    // In text: at the start of a character, with no entity cut.
    auto cuts = [&](size_t p) {
      if ((data[p] & 0xC0) == 0x80) return true;
      for (size_t k = p > 10 ? p - 10 : 0; k < p; ++k)
        if (data[k] == '&') return true;
      return false;
    };
    while (at < m_hit.begin && data[at] != '<' && cuts(at)) ++at;  // a tag ends every run
  }
  // Inside an annotation: past its opening tag and up to its closing one.
  size_t place = 0, segmentStart = 0;
  inNote = false;
  for (size_t k = 0; k < m_cell.ends.size(); ++k) {
    const bool note = m_cell.types[k] == SEG_NOTE;
    const size_t end = place + (note ? std::strlen(kAnnotationOpen) : 0) + (m_cell.ends[k] - segmentStart) +
                       (note ? std::strlen(kAnnotationClose) : 0);
    if (note && place < at && at < end) inNote = true;
    place = end;
    segmentStart = m_cell.ends[k];
  }
  return at;
}

}  // namespace tenseki::scholar
