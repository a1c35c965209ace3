// Hit marking: compiles a keyword into literals and marks its occurrences in a
// cell with numbered anchors and highlights. A keyword with an indexed
// character is matched on the indexed characters of the scope, as the search
// counts it; one without is matched on the raw bytes of each segment.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>

#include "render/htmlmodel.h"
#include "render/render.h"

namespace {

using Pos = size_t;

Pos Find(const ByteString& text, Pos from, const uint8_t* lit, size_t n) {
  if (from >= text.size() || n == 0 || n > text.size() - from) return text.size();
  auto it = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), lit, lit + n);
  return static_cast<Pos>(it - text.begin());
}

Pos Find(const ByteString& text, Pos from, const char* s) {
  return Find(text, from, reinterpret_cast<const uint8_t*>(s), std::strlen(s));
}

void AppendRange(ByteString& out, const ByteString& text, Pos a, Pos b) {
  out.insert(out.end(), text.begin() + static_cast<std::ptrdiff_t>(a),
             text.begin() + static_cast<std::ptrdiff_t>(b));
}

void AppendStr(ByteString& out, const char* s) { out.insert(out.end(), s, s + std::strlen(s)); }

void AppendAnchor(ByteString& out, int32_t anchor) {
  AppendStr(out, "<a name=\"");
  std::string name = AnchorName(anchor);
  out.insert(out.end(), name.begin(), name.end());
  AppendStr(out, "\"></a>");
}

bool InScope(int32_t type, int32_t scope) {
  const bool note = type == SEG_NOTE;
  return scope == 1 ? !note : scope == 2 ? note : true;
}

// One highlight the attempt loop found: bytes [begin, end) of the text it ran
// on (empty: the anchor alone), its anchor, whether it lies between two
// literals of a "?" keyword, and whether it is the first of a hit.
struct Mark {
  Pos begin, end;
  int32_t anchor;
  bool gap, hitStart;
};

// The text one segment's raw bytes give the attempt loop, for keywords without
// an indexed character: a unit is a byte, a "?" three of them.
class RawText {
 public:
  RawText(const ByteString& text, const std::vector<const FilterItem*>& items)
      : m_text(text), m_items(items) {}
  const ByteString& Raw() const { return m_text; }
  size_t Units() const { return m_text.size(); }
  size_t FirstAt(Pos raw) const { return raw; }
  size_t GapStart(Pos cursor, int32_t gap) const { return cursor + 3 * static_cast<size_t>(gap); }
  Pos Begin(size_t p) const { return p; }
  Pos After(size_t p, size_t i) const { return p + m_items[i]->m_literal.size(); }
  size_t Search(size_t i, size_t from) const {
    return Find(m_text, from, m_items[i]->m_literal.data(), m_items[i]->m_literal.size());
  }

 private:
  const ByteString& m_text;
  const std::vector<const FilterItem*>& m_items;
};

// Writes a segment's bytes with hits as they always were: anchor and highlight
// around each literal, whatever it holds.
class RawWriter {
 public:
  RawWriter(const ByteString& text, ByteString& out) : m_text(text), m_out(out) {}
  void Plain(Pos to) {
    AppendRange(m_out, m_text, m_pos, to);
    m_pos = to;
  }
  // Returns where the highlighted bytes went in the output.
  std::pair<size_t, size_t> Highlighted(Pos to, int32_t anchor, bool gap) {
    if (!gap) AppendAnchor(m_out, anchor);
    AppendStr(m_out, kHighlightStart);
    if (gap) AppendAnchor(m_out, anchor);
    const size_t begin = m_out.size();
    Plain(to);
    const size_t end = m_out.size();
    AppendStr(m_out, kHighlightEnd);
    return {begin, end};
  }
  void Finish() { Plain(m_text.size()); }

 private:
  const ByteString& m_text;
  ByteString& m_out;
  Pos m_pos = 0;
};

}  // namespace

// A cell's segments laid end to end (annotation tags left out: the writer puts
// them back), which of them the scope takes, and the indexed characters of
// those with their offsets in the joined text. Filled again for each cell, so
// its buffers are reused.
struct CellText {
  const CellSegments* cell = nullptr;
  std::vector<bool> inScope;
  std::vector<IndexedChar> chars;
  bool wrap = false;  // annotation tags around note segments

  void Fill(const CellSegments& segments, int32_t scope, bool wrapNotes) {
    cell = &segments;
    wrap = wrapNotes;
    inScope.clear();
    chars.clear();
    size_t begin = 0;
    for (size_t k = 0; k < segments.ends.size(); ++k) {
      inScope.push_back(InScope(segments.types[k], scope));
      if (inScope.back()) AppendIndexedChars(segments.joined, begin, segments.ends[k], chars);
      begin = segments.ends[k];
    }
  }
  const ByteString& Joined() const { return cell->joined; }
  const std::vector<size_t>& Ends() const { return cell->ends; }
  size_t Segments() const { return cell->ends.size(); }
  bool Note(size_t k) const { return cell->types[k] == SEG_NOTE; }
};

// The text a cell gives the attempt loop for keywords with an indexed
// character: a unit is an indexed character of the scope, as the index counts
// it, and a "?" one of them.
namespace {

using Literals = std::vector<std::vector<uint32_t>>;

// The indexed characters of each literal.
Literals IndexedLiterals(const std::vector<const FilterItem*>& items) {
  Literals literals;
  std::vector<IndexedChar> chars;
  for (const FilterItem* item : items) {
    chars.clear();
    AppendIndexedChars(item->m_literal, 0, chars);
    literals.emplace_back();
    for (const IndexedChar& c : chars) literals.back().push_back(c.cp);
  }
  return literals;
}

class IndexedCellText {
 public:
  IndexedCellText(const CellText& cell, const Literals& literals) : m_cell(cell), m_literals(literals) {}
  const ByteString& Raw() const { return m_cell.Joined(); }
  size_t Units() const { return m_cell.chars.size(); }
  // The first character at or after a byte.
  size_t FirstAt(Pos raw) const {
    return static_cast<size_t>(std::lower_bound(m_cell.chars.begin(), m_cell.chars.end(), raw,
                                                [](const IndexedChar& c, Pos r) { return c.begin < r; }) -
                               m_cell.chars.begin());
  }
  size_t GapStart(Pos cursor, int32_t gap) const { return FirstAt(cursor) + static_cast<size_t>(gap); }
  Pos Begin(size_t p) const { return m_cell.chars[p].begin; }
  Pos After(size_t p, size_t i) const { return m_cell.chars[p + m_literals[i].size() - 1].end; }
  size_t Search(size_t i, size_t from) const {
    const std::vector<IndexedChar>& chars = m_cell.chars;
    const std::vector<uint32_t>& lit = m_literals[i];
    if (from >= chars.size() || lit.empty() || lit.size() > chars.size() - from) return chars.size();
    auto it = std::search(chars.begin() + static_cast<std::ptrdiff_t>(from), chars.end(), lit.begin(),
                          lit.end(), [](const IndexedChar& c, uint32_t cp) { return c.cp == cp; });
    return static_cast<size_t>(it - chars.begin());
  }

 private:
  const CellText& m_cell;
  const Literals& m_literals;
};

// Writes the joined text of a cell in order, piece by piece, with segment
// borders (annotation tags, unmarked segments) where they fall. A highlighted
// piece is closed before each tag and at each border, and reopened at its next
// text in the scope; its anchor goes right before its first text (a literal's
// before the highlight, a gap's inside it).
class CellWriter {
 public:
  CellWriter(const CellText& cell, ByteString& out) : m_cell(cell), m_out(out) { OpenSegment(); }

  void Plain(Pos to) {
    while (m_pos < to) {
      Enter();
      const Pos stop = std::min(to, m_cell.Ends()[m_seg]);
      AppendRange(m_out, m_cell.Joined(), m_pos, stop);
      m_pos = stop;
    }
  }

  // Returns where the highlighted bytes went in the output: from the first
  // text byte to the last byte in range (where the anchor went when none).
  std::pair<size_t, size_t> Highlighted(Pos to, int32_t anchor, bool gap) {
    m_anchor = anchor;
    m_gap = gap;
    size_t begin = SIZE_MAX;
    while (m_pos < to) {
      Enter();
      const Pos stop = std::min(to, m_cell.Ends()[m_seg]);
      if (!m_cell.inScope[m_seg]) {
        AppendRange(m_out, m_cell.Joined(), m_pos, stop);
        m_pos = stop;
        continue;
      }
      bool inTag = false;
      for (; m_pos < stop; ++m_pos) {
        const uint8_t b = m_cell.Joined()[m_pos];
        if (!inTag && b == '<') {
          Close();
          inTag = true;
        } else if (inTag) {
          inTag = b != '>';
        } else {
          Open();
          begin = std::min(begin, m_out.size());
        }
        m_out.push_back(b);
      }
    }
    const size_t end = m_out.size();
    Close();
    if (begin == SIZE_MAX) begin = m_out.size();
    if (m_anchor >= 0) AppendAnchor(m_out, m_anchor);  // a piece without text keeps its number
    m_anchor = -1;
    return {begin, std::max(begin, end)};
  }

  // Writes what is left, up to the last segment.
  void Finish() {
    Plain(m_cell.Joined().size());
    while (m_seg + 1 < m_cell.Segments()) {
      CloseSegment();
      ++m_seg;
      OpenSegment();
    }
    CloseSegment();
  }

 private:
  // Passes the borders before the next byte.
  void Enter() {
    while (m_pos >= m_cell.Ends()[m_seg] && m_seg + 1 < m_cell.Segments()) {
      CloseSegment();
      ++m_seg;
      OpenSegment();
    }
  }
  void OpenSegment() {
    if (m_cell.wrap && m_cell.Note(m_seg)) AppendStr(m_out, kAnnotationOpen);
  }
  void CloseSegment() {
    Close();
    if (m_cell.wrap && m_cell.Note(m_seg)) AppendStr(m_out, kAnnotationClose);
  }
  void Open() {
    if (m_open) return;
    if (m_anchor >= 0 && !m_gap) AppendAnchor(m_out, m_anchor);
    AppendStr(m_out, kHighlightStart);
    if (m_anchor >= 0 && m_gap) AppendAnchor(m_out, m_anchor);
    m_anchor = -1;
    m_open = true;
  }
  void Close() {
    if (m_open) AppendStr(m_out, kHighlightEnd);
    m_open = false;
  }

  const CellText& m_cell;
  ByteString& m_out;
  Pos m_pos = 0;
  size_t m_seg = 0;
  bool m_open = false;
  int32_t m_anchor = -1;
  bool m_gap = false;
};

// The attempt loop: from the start, each attempt looks for the literals in
// order (the first leftmost, one after "*" anywhere further on unless a <p>
// or <h4> comes first, one after n "?" exactly n units on); a complete attempt
// is written as a hit and the next starts after it, an incomplete one leaves
// its text unmarked up to where it stopped. Text gives the units and where
// they lie in its raw bytes.
// With `starts`, only complete attempts whose first unit is among them are
// written as hits. The hits go to `marks` in order, as raw byte ranges.
template <class Text>
void MarkAttempts(const Text& text, const std::vector<const FilterItem*>& items, std::vector<Mark>& marks,
                  int32_t& anchor, const std::vector<uint32_t>* starts = nullptr) {
  const size_t n = text.Units();
  const Pos end = text.Raw().size();
  // Where literal i next starts from `from` on, or n. The last answer stands
  // until `from` passes it, so a search never covers the same ground twice.
  struct Found {
    size_t from = SIZE_MAX, at = 0;
  };
  std::vector<Found> found(items.size());
  auto find = [&](size_t i, size_t from) {
    Found& f = found[i];
    if (!(f.from <= from && from <= f.at)) f = Found{from, text.Search(i, from)};
    return f.at;
  };
  // The same for the tags that stop "*", on the raw bytes.
  Found paragraph, heading;
  auto barrier = [&](Found& f, Pos from, const char* tag) {
    if (!(f.from <= from && from <= f.at)) f = Found{from, Find(text.Raw(), from, tag)};
    return f.at;
  };

  // Where the text is written up to: a mark starts there and ends at `to`.
  Pos written = 0;
  auto plain = [&](Pos to) { written = std::max(written, to); };
  auto highlighted = [&](Pos to, bool gap, bool hitStart) {
    marks.push_back(Mark{written, to, anchor++, gap, hitStart});
    written = std::max(written, to);
  };
  Pos start = 0, cursor = 0;
  std::vector<size_t> positions;
  positions.reserve(items.size());
  while (start < end) {
    positions.clear();
    for (size_t i = 0; i < items.size(); ++i) {
      const FilterItem& item = *items[i];
      if (item.m_nType == FILTER_FIRST) {
        const size_t p = find(i, text.FirstAt(cursor));
        if (p < n) {
          positions.push_back(p);
          cursor = text.After(p, i);
        } else {
          cursor = end;
        }
      } else if (item.m_nType == FILTER_STAR) {
        if (cursor == end) continue;
        const size_t p = find(i, text.FirstAt(cursor));
        const Pos at = p < n ? text.Begin(p) : end;
        const Pos g = barrier(paragraph, cursor, "<p>");
        const Pos h = barrier(heading, cursor, "<h4>");
        cursor = at;
        if (g < at) {
          cursor = g + 3;
        } else if (h < at) {
          cursor = h + 4;
        } else if (p < n) {
          positions.push_back(p);
          cursor = text.After(p, i);
        }
      } else {  // FILTER_GAP
        if (cursor == end) continue;
        const size_t s = text.GapStart(cursor, item.m_nGap);
        if (s >= n) continue;
        const size_t p = find(i, s);
        if (p == s) {
          positions.push_back(s);
          cursor = text.After(s, i);
        } else if (p == n) {
          cursor = end;
        }
      }
    }
    const bool complete = positions.size() == items.size();
    if (complete && starts && !std::binary_search(starts->begin(), starts->end(), positions[0])) {
      // Not chosen: the next attempt starts one unit on, so a chosen hit
      // overlapping this one is still found.
      cursor = positions[0] + 1 < n ? text.Begin(positions[0] + 1) : end;
      plain(cursor);
    } else if (complete) {
      plain(text.Begin(positions[0]));
      for (size_t i = 0; i < items.size(); ++i) {
        highlighted(text.After(positions[i], i), false, i == 0);
        if (i + 1 < items.size()) {
          const Pos next = text.Begin(positions[i + 1]);
          if (items[i + 1]->m_nType == FILTER_STAR)
            plain(next);
          else
            highlighted(next, true, false);
        }
      }
    } else {
      plain(cursor);
    }
    start = cursor;
  }
}

// Writes the text with its marks: plain up to each mark, the mark highlighted,
// plain to the end. With `spans`, where each mark's bytes went in the output.
template <class Writer>
void WriteMarks(Writer& writer, const std::vector<Mark>& marks, std::vector<MarkSpan>* spans) {
  for (const Mark& m : marks) {
    writer.Plain(m.begin);
    const auto [begin, end] = writer.Highlighted(m.end, m.anchor, m.gap);
    if (spans)
      spans->push_back(MarkSpan{static_cast<uint32_t>(begin), static_cast<uint32_t>(end), m.anchor, m.gap,
                                m.hitStart});
  }
  writer.Finish();
}

// Marks the keyword in the segments; `wrap` writes annotation tags around
// note segments.
void MarkSegments(std::vector<const Seg*> segs, int32_t scope, bool wrap,
                  const ByteString& keyword, ByteString& output, int32_t& anchor,
                  const std::vector<uint32_t>* starts = nullptr, std::vector<MarkSpan>* spans = nullptr) {
  if (segs.empty()) return;
  std::vector<Mark> marks;
  bool indexed = false;
  const ByteString matched = MarkingKeyword(keyword, indexed);
  std::list<FilterItem*> list;
  CompileKeyword(matched, list);
  const std::vector<const FilterItem*> items(list.begin(), list.end());
  if (indexed && !items.empty()) {
    CellSegments segments;
    for (const Seg* seg : segs) {
      segments.joined.insert(segments.joined.end(), seg->m_pText->begin(), seg->m_pText->end());
      segments.ends.push_back(segments.joined.size());
      segments.types.push_back(seg->m_nType);
    }
    CellText cell;
    cell.Fill(segments, scope, wrap);
    const Literals literals = IndexedLiterals(items);
    MarkAttempts(IndexedCellText(cell, literals), items, marks, anchor, starts);
    CellWriter writer(cell, output);
    WriteMarks(writer, marks, spans);
  } else {
    for (const Seg* seg : segs) {
      const bool note = wrap && seg->m_nType == SEG_NOTE;
      if (note) AppendStr(output, kAnnotationOpen);
      if (!items.empty() && InScope(seg->m_nType, scope)) {
        marks.clear();
        MarkAttempts(RawText(*seg->m_pText, items), items, marks, anchor);
        RawWriter writer(*seg->m_pText, output);
        WriteMarks(writer, marks, spans);
      } else {
        AppendRange(output, *seg->m_pText, 0, seg->m_pText->size());
      }
      if (note) AppendStr(output, kAnnotationClose);
    }
  }
  for (FilterItem* item : list) delete item;
}

}  // namespace

void SplitAtGaps(const uint8_t* begin, const uint8_t* end, std::list<FilterItem*>& items) {
  int32_t gap = 1;
  const uint8_t* pos = begin;
  while (pos < end) {
    const uint8_t* q = std::find(pos, end, '?');
    if (q > pos) {
      FilterItem* item = items.back();
      item->m_literal.insert(item->m_literal.end(), pos, q);
      item->m_nGap = gap;
      FilterItem* next = new FilterItem;
      next->m_nType = FILTER_GAP;
      items.push_back(next);
      gap = 1;
    } else {
      ++gap;
    }
    if (q == end) break;
    pos = q + 1;
  }
  delete items.back();
  items.pop_back();
}

void CompileKeyword(const ByteString& keyword, std::list<FilterItem*>& items) {
  const uint8_t* begin = keyword.data();
  const uint8_t* end = begin + keyword.size();
  const uint8_t* pos = begin;
  while (pos < end) {
    const uint8_t* star = std::find(pos, end, '*');
    if (star > pos) {
      FilterItem* item = new FilterItem;
      item->m_nType = pos == begin ? FILTER_FIRST : FILTER_STAR;
      items.push_back(item);
      SplitAtGaps(pos, star, items);
    }
    if (star == end) break;
    pos = star + 1;
  }
}

void MarkSegment(const Seg& seg, const ByteString& keyword, ByteString& output, int32_t& anchor) {
  MarkSegments({&seg}, 0, false, keyword, output, anchor);
}

void MarkCell(const std::list<Seg*>& segs, const ByteString& keyword, int32_t scope, ByteString& output,
              int32_t& anchor, const std::vector<uint32_t>* starts, std::vector<MarkSpan>* spans) {
  MarkSegments(std::vector<const Seg*>(segs.begin(), segs.end()), scope, true, keyword, output, anchor,
               starts, spans);
}

FirstHitFinder::FirstHitFinder(const std::vector<ByteString>& forms, int32_t scope, bool prune)
    : m_scope(scope), m_prune(prune), m_literalBits(0x10000 / 64, 0), m_idBasic(0x10000, 0) {
  std::set<ByteString> seen;
  for (size_t i = 0; i < forms.size(); ++i) {
    // Marking skips empty forms and repeats: a repeat marks nothing its first did not.
    if (forms[i].empty() || !seen.insert(forms[i]).second) continue;
    bool indexed = false;
    const ByteString matched = MarkingKeyword(forms[i], indexed);
    Form form;
    form.index = static_cast<uint32_t>(i);
    CompileKeyword(matched, form.list);
    form.items.assign(form.list.begin(), form.list.end());
    form.literals = IndexedLiterals(form.items);
    // Raw bytes can match inside tags; an ASCII character inside an entity or
    // white space that marks would split, which would change the visible text.
    if (!indexed || form.items.empty()) m_exact = false;
    for (const std::vector<uint32_t>& literal : form.literals)
      for (uint32_t cp : literal) {
        if (cp < 0x80) m_exact = false;
        if (Id(cp) != kNoId) continue;
        if (m_present.size() >= 0xFFFF) m_exact = false;  // numbers are 16 bits
        const uint32_t id = static_cast<uint32_t>(m_present.size());
        m_present.push_back(0);
        if (cp < 0x10000) {
          m_idBasic[cp] = static_cast<uint16_t>(id);
          m_literalBits[cp >> 6] |= uint64_t{1} << (cp & 63);
        }
        else m_idOther.push_back({cp, id});
      }
    // One character, marked wherever it stands (U+FFFD also stands for bytes
    // that are no character).
    const bool single = form.items.size() == 1 && form.items[0]->m_nType == FILTER_FIRST &&
                        form.literals[0].size() == 1 && form.literals[0][0] != 0xFFFD;
    if (single) {
      std::string utf8;
      tenseki::AppendUtf8(utf8, form.literals[0][0]);
      form.bytes.assign(utf8.begin(), utf8.end());
    }
    m_singles = m_singles && single;
    m_forms.push_back(std::move(form));
  }
  std::sort(m_idOther.begin(), m_idOther.end());
  m_cell = std::make_unique<CellText>();
}

FirstHitFinder::~FirstHitFinder() {
  for (Form& form : m_forms)
    for (FilterItem* item : form.list) delete item;
}

uint32_t FirstHitFinder::OtherId(uint32_t cp) const {
  const auto it = std::lower_bound(m_idOther.begin(), m_idOther.end(), std::pair<uint32_t, uint32_t>{cp, 0});
  return it != m_idOther.end() && it->first == cp ? it->second : kNoId;
}

namespace {

// Where byte p of the joined segments lies in the cell as written, with the
// annotation tags before its segment.
size_t WrittenPlace(const CellSegments& segments, size_t p) {
  const std::vector<size_t>& ends = segments.ends;
  const size_t k = static_cast<size_t>(std::upper_bound(ends.begin(), ends.end(), p) - ends.begin());
  size_t shift = 0;
  for (size_t j = 0; j <= k && j < ends.size(); ++j)
    if (segments.types[j] == SEG_NOTE)
      shift += std::strlen(kAnnotationOpen) + (j < k ? std::strlen(kAnnotationClose) : 0);
  return p + shift;
}

// True when the text may hold an indexed character in a form other than its
// own UTF-8 bytes, which the reader decodes as that character all the same: a
// basic-plane character in four bytes (F0 80..8F) or a surrogate (ED A0..BF).
bool OtherForms(const ByteString& text) {
  const uint8_t* const end = text.data() + text.size();
  for (const uint8_t lead : {uint8_t{0xF0}, uint8_t{0xED}}) {
    for (const uint8_t* p = text.data(); p < end;) {
      p = static_cast<const uint8_t*>(std::memchr(p, lead, size_t(end - p)));
      if (!p || ++p == end) break;
      if (lead == 0xF0 ? *p < 0x90 : *p >= 0xA0) return true;
    }
  }
  return false;
}

}  // namespace

bool FirstHitFinder::FindByBytes(const CellSegments& segments, Hit& out) {
  const ByteString& text = segments.joined;
  if (OtherForms(text)) return false;
  // The text runs of the segments in scope: what AppendIndexedChars reads of
  // them (a segment holds whole tags, between annotation tags).
  m_runs.clear();
  size_t k = 0;
  for (const auto& run : segments.runs) {
    while (k + 1 < segments.ends.size() && run.first >= segments.ends[k]) ++k;
    if (InScope(segments.types[k], m_scope)) m_runs.push_back({run.first, run.second, segments.ends[k]});
  }
  // The next place from `at` on where the form's character stands in a run.
  // The search goes by its last byte, which is rarer in the text than its first.
  auto next = [&](const ByteString& bytes, size_t at) {
    const size_t n = bytes.size();
    const uint8_t* const data = text.data();
    const uint8_t* const end = data + text.size();
    for (const uint8_t* q = data + std::min(at + n - 1, text.size()); q < end; ++q) {
      q = static_cast<const uint8_t*>(std::memchr(q, bytes[n - 1], size_t(end - q)));
      if (!q) break;
      const size_t p = size_t(q - data) + 1 - n;
      if (std::memcmp(data + p, bytes.data(), n - 1) != 0) continue;
      // A character starts in a run, and its bytes stay in the segment (each is
      // read on its own).
      const auto run = std::upper_bound(m_runs.begin(), m_runs.end(), p,
                                        [](size_t at, const Run& r) { return at < r.begin; });
      if (run != m_runs.begin() && p < std::prev(run)->end && p + n <= std::prev(run)->segmentEnd) return p;
    }
    return SIZE_MAX;
  };
  for (const Form& form : m_forms) {
    const size_t p = next(form.bytes, 0);
    if (p == SIZE_MAX) {
      if (!m_prune) out.forms.push_back(form.index);
      continue;
    }
    out.forms.push_back(form.index);
    out.anchors = 1;  // the first hit; the others are not looked for
    out.begin = WrittenPlace(segments, p);
    out.end = WrittenPlace(segments, p + form.bytes.size() - 1) + 1;
    break;
  }
  return true;
}

void FirstHitFinder::Find(const CellSegments& segments, const std::vector<uint32_t>* starts, Hit& out) {
  out.forms.clear();
  out.anchors = 0;
  out.sure = true;
  // Forms of one character each, every hit chosen: their characters are
  // looked for as bytes, without reading the cell's characters.
  if (m_singles && !starts && FindByBytes(segments, out)) return;
  CellText& cell = *m_cell;
  cell.Fill(segments, m_scope, true);
  m_set.clear();
  for (const IndexedChar& c : cell.chars)
    if (const uint32_t id = Id(c.cp); id != kNoId && !m_present[id]) {
      m_present[id] = 1;
      m_set.push_back(id);
    }
  // A form with a literal that occurs nowhere marks nothing; its pass still
  // runs (and names the form) unless forms are pruned.
  auto occurs = [&](const std::vector<uint32_t>& literal) {
    for (uint32_t cp : literal)
      if (!m_present[Id(cp)]) return false;
    return literal.size() < 2 || std::search(cell.chars.begin(), cell.chars.end(), literal.begin(), literal.end(),
                                             [](const IndexedChar& c, uint32_t cp) { return c.cp == cp; }) !=
                                     cell.chars.end();
  };
  std::vector<Mark> marks;
  for (const Form& form : m_forms) {
    const bool possible = std::all_of(form.literals.begin(), form.literals.end(), occurs);
    if (!possible && m_prune) continue;
    out.forms.push_back(form.index);
    if (!possible) continue;
    int32_t anchor = 0;
    marks.clear();
    MarkAttempts(IndexedCellText(cell, form.literals), form.items, marks, anchor, starts);
    if (marks.empty()) continue;
    out.anchors = anchor;
    // The hit runs from its first mark's text to its last literal's end.
    size_t last = 0;
    for (size_t j = 1; j < marks.size() && !marks[j].hitStart; ++j)
      if (!marks[j].gap) last = j;
    auto charAt = [&](Pos p, bool atEnd) {
      const auto it = std::lower_bound(cell.chars.begin(), cell.chars.end(), p, [&](const IndexedChar& c, Pos r) {
        return (atEnd ? c.end : c.begin) < r;
      });
      return it != cell.chars.end() && (atEnd ? it->end : it->begin) == p;
    };
    const Pos begin = marks[0].begin, end = marks[last].end;
    // The writer starts a highlight at its first text byte; when that is not
    // the first character's own, the full marking says where the hit lies.
    if (!charAt(begin, false) || !charAt(end, true) || end <= begin) {
      out.sure = false;
      break;
    }
    out.begin = WrittenPlace(segments, begin);
    out.end = WrittenPlace(segments, end - 1) + 1;
    break;
  }
  for (uint32_t id : m_set) m_present[id] = 0;
}

void WriteCell(const CellSegments& cell, ByteString& out) {
  size_t begin = 0;
  for (size_t k = 0; k < cell.ends.size(); ++k) {
    const bool note = cell.types[k] == SEG_NOTE;
    if (note) AppendStr(out, kAnnotationOpen);
    AppendRange(out, cell.joined, begin, cell.ends[k]);
    if (note) AppendStr(out, kAnnotationClose);
    begin = cell.ends[k];
  }
}
