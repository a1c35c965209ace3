// Near-by search: the keywords' occurrences read as positions from the
// postings (the characters' lists, record by record), matched as the query
// evaluator matches them, then paired by distance.
#include <algorithm>
#include <functional>

#include "core/index.h"
#include "core/slots.h"

namespace {

constexpr char16_t kSpace = 0x0020;
constexpr char16_t kIdeoSpace = 0x3000;

// A keyword as the evaluator reads it: its indexed characters with their
// keyword positions ("?" counted, "*" not), cut into segments at "*".
// Characters the index does not know, and punctuation it holds no list for,
// are left out; a character without a list means no match anywhere.
struct KeywordShape {
  std::vector<uint32_t> slots;
  std::vector<uint32_t> offsets;
  std::vector<uint32_t> segmentFirst;  // first character of each segment
  // Keyword positions each segment covers ("?" at its edges included).
  std::vector<std::pair<uint32_t, uint32_t>> spans;
  bool none = false;
};

// `ownSlot` (ascending code points, or null): characters that take their own
// slot even with variants (the allowed forms of a group that lost some).
KeywordShape ShapeOf(const CIndex& index, std::u16string_view keyword, bool variants,
                     const std::vector<uint32_t>* ownSlot = nullptr) {
  KeywordShape k;
  keyword = keyword.substr(0, std::min(keyword.size(), keyword.find(char16_t{0})));
  uint32_t at = 0;
  bool open = false;
  uint32_t runStart = UINT32_MAX;
  for (size_t i = 0; i < keyword.size();) {
    const char16_t u = keyword[i++];
    if (u == u'*') {
      open = false;
      runStart = UINT32_MAX;
      continue;
    }
    if (runStart == UINT32_MAX) runStart = at;
    if (u == u'?' || u == u'\uFF1F') {
      if (open) k.spans.back().second = at;
      ++at;
      continue;
    }
    uint32_t cp = u;
    if (tenseki::SurrogatePairAt(keyword, i - 1)) cp = tenseki::CombineSurrogates(u, keyword[i++]);
    const int32_t own = CharSlot(cp);
    if (own < 0) continue;
    uint32_t slot = static_cast<uint32_t>(own);
    if (variants && !(ownSlot && std::binary_search(ownSlot->begin(), ownSlot->end(), cp)))
      index.FindVariantSlot(cp, slot);
    const bool listed = index.FirstBlock(slot) != kNoList;
    if (!listed && cp != 0xFF0A && IsSlotPunctuation(cp)) continue;
    if (!listed) {
      k.none = true;
      return k;
    }
    if (!open) {
      k.segmentFirst.push_back(static_cast<uint32_t>(k.slots.size()));
      k.spans.emplace_back(runStart, at);
    }
    open = true;
    k.spans.back().second = at;
    k.slots.push_back(slot);
    k.offsets.push_back(at++);
  }
  k.none = k.slots.empty();
  return k;
}

// The keywords of a query text, split at U+0020 and U+3000, up to a NUL.
std::vector<std::u16string_view> Keywords(std::u16string_view q) {
  q = q.substr(0, std::min(q.size(), q.find(char16_t{0})));
  std::vector<std::u16string_view> out;
  size_t i = 0;
  while (i < q.size()) {
    while (i < q.size() && (q[i] == kSpace || q[i] == kIdeoSpace)) ++i;
    size_t j = i;
    while (j < q.size() && q[j] != kSpace && q[j] != kIdeoSpace) ++j;
    if (j > i) out.push_back(q.substr(i, j - i));
    i = j;
  }
  return out;
}

// Walks one posting list forward, record by record, giving each record's positions.
class PositionReader {
 public:
  bool Start(const PostingSource* src, uint32_t firstBlock, uint32_t lastRecord, const SkipTable* skip) {
    if (!m_cur.Start(src, firstBlock, lastRecord)) return false;
    m_cur.SetSkip(skip);
    return m_cur.EnterEntry();
  }
  bool Bad() const { return m_cur.bad; }
  // The positions of record r (r never below an earlier call's), or none.
  void Read(uint32_t r, std::vector<uint32_t>& out) {
    out.clear();
    if (m_cur.bad || m_cur.record > r || m_done) return;
    if (m_cur.record < r) m_cur.JumpTowards(r);
    while (m_cur.record < r) {
      if (m_cur.record == m_cur.last) {
        m_done = true;
        return;
      }
      m_cur.SkipEntry();
      if (!m_cur.EnterEntry()) return;
    }
    if (m_cur.record != r) return;
    uint32_t p = 0;
    for (bool first = true; m_cur.left; first = false) {
      const uint32_t d = m_cur.ReadPositionDelta();
      if (m_cur.bad) {
        out.clear();
        return;
      }
      p = first ? d : p + d;
      out.push_back(p);
    }
  }

 private:
  PostingCursor m_cur;
  bool m_done = false;
};

// The keywords of a near-by or single-keyword question, one reader per list
// (keywords sharing a character share its reader), evaluated record by record.
class NearMatcher {
 public:
  NearMatcher(CIndex& index, const std::vector<KeywordShape>& shapes,
              const std::function<const SkipTable*(uint32_t)>& skipFor)
      : m_shapes(shapes), m_starts(shapes.size()) {
    for (const KeywordShape& k : m_shapes) {
      for (uint32_t slot : k.slots) {
        if (std::find(m_slots.begin(), m_slots.end(), slot) != m_slots.end()) continue;
        m_slots.push_back(slot);
        m_readers.emplace_back();
        if (!m_readers.back().Start(&index.Postings(), index.FirstBlock(slot), index.LastRecord(slot),
                                    skipFor(slot)))
          m_bad = true;
      }
    }
    m_positions.resize(m_slots.size());
  }

  bool Bad() const {
    if (m_bad) return true;
    for (const PositionReader& r : m_readers)
      if (r.Bad()) return true;
    return false;
  }

  // Reads record r (ascending from call to call) and finds every keyword's
  // starts; with `breaks`, only those of matches that span no break within a
  // segment and no piece start (`pieces`).
  void Load(uint32_t r, const tenseki::BreakMask* breaks = nullptr, const tenseki::BreakMask* pieces = nullptr) {
    m_breaks = breaks;
    m_pieces = pieces;
    for (size_t i = 0; i < m_readers.size(); ++i) m_readers[i].Read(r, m_positions[i]);
    for (size_t k = 0; k < m_shapes.size(); ++k) Starts(m_shapes[k], m_starts[k]);
  }

  // With `pieceStarts` (the record's piece starts, ascending): only
  // occurrences in the same piece are near one another.
  void SetPieces(const std::vector<uint32_t>* pieceStarts) { m_pieceStarts = pieceStarts; }

  const std::vector<uint32_t>& StartsOf(size_t k) const { return m_starts[k]; }

  // The occurrences of the first keyword with every other keyword 1..distance
  // away; `taking`, when given, receives the starts of every occurrence that
  // takes part (ascending, no repeats).
  uint32_t CountNear(uint32_t distance, std::vector<uint32_t>* taking,
                     const std::function<bool(uint32_t)>& skip = nullptr) const {
    uint32_t n = 0;
    if (taking) taking->clear();
    for (uint32_t a : m_starts[0]) {
      if (skip && skip(a)) continue;
      bool all = true;
      for (size_t k = 1; k < m_starts.size() && all; ++k) all = Within(m_starts[k], a, distance, nullptr);
      if (!all) continue;
      ++n;
      if (!taking) continue;
      taking->push_back(a);
      for (size_t k = 1; k < m_starts.size(); ++k) Within(m_starts[k], a, distance, taking);
    }
    if (taking) {
      std::sort(taking->begin(), taking->end());
      taking->erase(std::unique(taking->begin(), taking->end()), taking->end());
    }
    return n;
  }

 private:
  // The piece, among the record's, that position p lies in.
  size_t PieceOf(uint32_t p) const {
    return size_t(std::upper_bound(m_pieceStarts->begin(), m_pieceStarts->end(), p) - m_pieceStarts->begin());
  }
  // True when some start of `list` lies 1..d from a (in a's piece, when pieces
  // are set); with `out`, appends them all.
  bool Within(const std::vector<uint32_t>& list, uint32_t a, uint32_t d, std::vector<uint32_t>* out) const {
    auto it = std::lower_bound(list.begin(), list.end(), a > d ? a - d : 0);
    bool found = false;
    const size_t piece = m_pieceStarts ? PieceOf(a) : 0;
    for (; it != list.end() && *it <= a + d; ++it) {
      if (*it == a) continue;
      if (m_pieceStarts && PieceOf(*it) != piece) continue;
      found = true;
      if (!out) return true;
      out->push_back(*it);
    }
    return found;
  }

  const std::vector<uint32_t>& PositionsOf(uint32_t slot) const {
    return m_positions[size_t(std::find(m_slots.begin(), m_slots.end(), slot) - m_slots.begin())];
  }

  // Where each segment's characters all stand at their offsets, then, from
  // the last segment back, the starts from which the next segment follows
  // 0..300 characters after the segment's keyword span: the starts a query
  // counts, those of the first segment with a complete chain.
  void Starts(const KeywordShape& k, std::vector<uint32_t>& out) {
    out.clear();
    if (k.none) return;
    const size_t segments = k.segmentFirst.size();
    for (size_t s = segments; s-- > 0;) {
      const uint32_t first = k.segmentFirst[s];
      const uint32_t end = s + 1 < segments ? k.segmentFirst[s + 1] : uint32_t(k.slots.size());
      m_segment.clear();
      // The segment's span around its first character at p.
      const uint32_t before = k.offsets[first] - k.spans[s].first, after = k.spans[s].second - k.offsets[first];
      // The rule holds for keywords of two or more characters, as the evaluator applies it.
      const bool rule = m_breaks && k.slots.size() >= 2;
      for (uint32_t p : PositionsOf(k.slots[first])) {
        bool all = true;
        for (uint32_t j = first + 1; j < end && all; ++j) {
          const std::vector<uint32_t>& list = PositionsOf(k.slots[j]);
          all = std::binary_search(list.begin(), list.end(), p + (k.offsets[j] - k.offsets[first]));
        }
        if (all && rule && m_breaks->Any(p > before ? p - before : 0, p + after)) all = false;
        if (all) m_segment.push_back(p);
      }
      if (s + 1 < segments) {
        // Keep the starts x with a later segment start y, D <= y - x <= D + 300
        // (and no piece start from x's span to y's, under the rule).
        const uint32_t D = k.offsets[end] - k.offsets[first];
        size_t kept = 0;
        auto y = out.cbegin();
        for (uint32_t x : m_segment) {
          y = std::lower_bound(y, out.cend(), x + D);
          if (y != out.cend() && *y - x - D <= kMaxWildcardGap &&
              !(rule && m_pieces && m_pieces->Any(x > before ? x - before : 0, *y)))
            m_segment[kept++] = x;
        }
        m_segment.resize(kept);
      }
      out.swap(m_segment);
      if (out.empty()) return;
    }
  }

  const std::vector<KeywordShape>& m_shapes;
  std::vector<std::vector<uint32_t>> m_starts;  // per keyword
  std::vector<uint32_t> m_slots;                // per reader
  std::vector<PositionReader> m_readers;
  std::vector<std::vector<uint32_t>> m_positions;  // per reader, of the loaded record
  std::vector<uint32_t> m_segment;
  bool m_bad = false;
  const tenseki::BreakMask* m_breaks = nullptr;
  const tenseki::BreakMask* m_pieces = nullptr;
  const std::vector<uint32_t>* m_pieceStarts = nullptr;
};

std::vector<KeywordShape> Shapes(const CIndex& index, std::u16string_view keywords, bool variants) {
  std::vector<KeywordShape> shapes;
  for (std::u16string_view k : Keywords(keywords)) shapes.push_back(ShapeOf(index, k, variants));
  return shapes;
}

}  // namespace

bool CIndex::SpanMasks(uint32_t record, const tenseki::BreakMask*& breaks, const tenseki::BreakMask*& pieces) {
  breaks = pieces = nullptr;
  if (!NoCrossBreaks()) return false;
  LoadSpanMasks(record);
  breaks = &m_breakMask;
  if (m_pieces.IsOpen()) pieces = &m_pieceMask;
  return true;
}

void CIndex::PieceStartsOn(uint32_t record, std::vector<uint32_t>& starts) const {
  starts.clear();
  if (!m_pieces.IsOpen()) return;
  const auto [b, e] = m_pieces.OnRecords(record, record);
  for (uint32_t i = b; i < e; ++i) starts.push_back(m_pieces.Start(i, m_nKind));
}

int32_t CIndex::NearSearch(std::u16string& keywords, uint32_t distance, bool count, bool variants) {
  const WholeGroups whole(*this);
  m_markedExclusions.clear();  // its hit pages mark whole groups
  const std::vector<KeywordShape> shapes = Shapes(*this, keywords, variants);
  const bool usable = distance >= 1 && distance <= kMaxNearDistance && shapes.size() >= 2;
  // The pages holding every keyword, found as "and" finds them; then each is read for positions.
  if (!usable || (AndSearch(keywords, false, variants), m_hitRecords.empty()) || m_bCorrupt) {
    m_hitRecords.clear();
    m_hitCounts.clear();
    m_nHits = 0;
    return 0;
  }
  std::vector<uint32_t> pages;
  pages.swap(m_hitRecords);
  if (!std::is_sorted(pages.begin(), pages.end())) std::sort(pages.begin(), pages.end());
  m_hitCounts.clear();
  NearMatcher matcher(*this, shapes, [this](uint32_t slot) { return SkipTableFor(slot); });
  std::vector<uint32_t> pieceStarts;
  if (WithinPiece()) matcher.SetPieces(&pieceStarts);
  for (uint32_t r : pages) {
    if (matcher.Bad()) break;
    const tenseki::BreakMask *breaks, *pieces;
    SpanMasks(r, breaks, pieces);
    if (WithinPiece()) PieceStartsOn(r, pieceStarts);
    matcher.Load(r, breaks, pieces);
    const uint32_t n = matcher.CountNear(distance, nullptr);
    if (n == 0) continue;
    m_hitRecords.push_back(r);
    if (count) m_hitCounts.push_back(n);
  }
  if (matcher.Bad()) m_bCorrupt = true;
  m_nHits = static_cast<int32_t>(m_hitRecords.size());
  return m_nHits;
}

bool CIndex::NearStarts(uint32_t record, const std::u16string& keywords, uint32_t distance,
                        bool variants, std::vector<uint32_t>& starts) {
  starts.clear();
  const std::vector<KeywordShape> shapes = Shapes(*this, keywords, variants);
  if (distance < 1 || distance > kMaxNearDistance || shapes.size() < 2 || !IsOpen()) return false;
  NearMatcher matcher(*this, shapes, [this](uint32_t slot) { return SkipTableFor(slot); });
  if (matcher.Bad()) return false;
  std::vector<uint32_t> pieceStarts;
  if (WithinPiece()) {
    PieceStartsOn(record, pieceStarts);
    matcher.SetPieces(&pieceStarts);
  }
  const tenseki::BreakMask *breaks, *pieces;
  SpanMasks(record, breaks, pieces);
  matcher.Load(record, breaks, pieces);
  matcher.CountNear(distance, &starts);
  return !matcher.Bad();
}

bool CIndex::KeywordStarts(uint32_t record, std::u16string_view keyword, bool variants,
                           std::vector<uint32_t>& starts) {
  starts.clear();
  if (!IsOpen()) return false;
  // The forms the last query left out: each allowed combination on its own.
  std::vector<std::u16string> forms;
  const bool limited = variants && !m_excludedForms.empty() && m_markedExclusions == m_excludedForms &&
                       AllowedCombinations(keyword, forms);
  if (!limited) forms.assign(1, std::u16string(keyword));
  bool ok = true;
  for (const std::u16string& form : forms) {
    const std::vector<KeywordShape> shapes{ShapeOf(*this, form, variants, limited ? &m_ownSlotForms : nullptr)};
    NearMatcher matcher(*this, shapes, [this](uint32_t slot) { return SkipTableFor(slot); });
    if (matcher.Bad()) return false;
    const tenseki::BreakMask *breaks, *pieces;
    SpanMasks(record, breaks, pieces);
    matcher.Load(record, breaks, pieces);
    const std::vector<uint32_t> some = matcher.StartsOf(0);
    starts.insert(starts.end(), some.begin(), some.end());
    ok = ok && !matcher.Bad();
  }
  if (forms.size() > 1) {
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  }
  return ok;
}

bool CIndex::CountedStarts(uint32_t record, const std::u16string& keywords, uint32_t near, bool variants,
                           std::vector<uint32_t>& starts) {
  starts.clear();
  if (near > 0) return NearStarts(record, keywords, near, variants, starts);
  bool ok = true;
  std::vector<uint32_t> one;
  for (std::u16string_view k : Keywords(keywords)) {
    ok = KeywordStarts(record, k, variants, one) && ok;
    starts.insert(starts.end(), one.begin(), one.end());
  }
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  return ok;
}

bool CIndex::QueryStarts(uint32_t record, const std::u16string& keywords, uint32_t near, bool variants,
                         std::vector<uint32_t>& starts) {
  starts.clear();
  if (near == 0 && !NoCrossBreaks()) return false;
  CountedStarts(record, keywords, near, variants, starts);
  return true;
}

bool CIndex::HitPieces(uint32_t record, const std::u16string& keywords, uint32_t near, bool variants,
                       std::vector<uint32_t>& pieces) {
  pieces.clear();
  if (!m_pieces.IsOpen()) return true;
  std::vector<uint32_t> starts;
  const bool ok = CountedStarts(record, keywords, near, variants, starts);
  for (uint32_t p : starts) pieces.push_back(m_pieces.Find(record, p, m_nKind));
  std::sort(pieces.begin(), pieces.end());
  pieces.erase(std::unique(pieces.begin(), pieces.end()), pieces.end());
  if (!pieces.empty() && pieces.back() == tenseki::kNoPiece) pieces.pop_back();
  return ok;
}

int32_t CIndex::ExcludeWithinPieces(const std::u16string& excluded, bool variants, const std::u16string& query,
                                    uint32_t near) {
  std::vector<uint32_t> records, counts;
  records.swap(m_hitRecords);
  counts.swap(m_hitCounts);
  const bool corrupt = m_bCorrupt;
  // The pages of the excluded keywords, as "or" finds them.
  std::u16string q = excluded;
  OrSearch(q, false, variants);
  std::vector<uint32_t> pages;
  pages.swap(m_hitRecords);
  std::sort(pages.begin(), pages.end());
  // The records a hit's pieces reach: from the piece its first position lies
  // in to the end of the last piece that begins on it.
  auto reach = [&](uint32_t r) {
    uint32_t lo = r, hi = r;
    const uint32_t first = m_pieces.Find(r, 0, m_nKind);
    if (first != tenseki::kNoPiece) lo = m_pieces.Get(first).record;
    const auto [b, e] = m_pieces.OnRecords(r, r);
    const uint32_t last = e > b ? e - 1 : first;
    if (last != tenseki::kNoPiece) {
      const auto [endRecord, endPos] = m_pieces.End(last, m_nKind);
      hi = endRecord == UINT32_MAX ? UINT32_MAX : (endPos == 0 && endRecord > r ? endRecord - 1 : endRecord);
    }
    return std::pair<uint32_t, uint32_t>(lo, hi);
  };
  // The pieces that hold an excluded keyword, found on the pages the hits reach.
  std::vector<uint32_t> gonePieces, starts;
  std::vector<std::u16string_view> words = Keywords(excluded);
  std::vector<bool> asked(pages.size(), false);
  for (uint32_t r : records) {
    const auto [lo, hi] = reach(r);
    for (auto it = std::lower_bound(pages.begin(), pages.end(), lo); it != pages.end() && *it <= hi; ++it) {
      const size_t i = size_t(it - pages.begin());
      if (asked[i]) continue;
      asked[i] = true;
      for (std::u16string_view w : words) {
        if (!KeywordStarts(*it, w, variants, starts)) m_bCorrupt = true;
        for (uint32_t p : starts) gonePieces.push_back(m_pieces.Find(*it, p, m_nKind));
      }
    }
  }
  std::sort(gonePieces.begin(), gonePieces.end());
  gonePieces.erase(std::unique(gonePieces.begin(), gonePieces.end()), gonePieces.end());
  auto gone = [&](uint32_t piece) { return std::binary_search(gonePieces.begin(), gonePieces.end(), piece); };
  // Each hit keeps the occurrences that lie in pieces without them.
  const bool withCounts = counts.size() == records.size();
  const std::vector<KeywordShape> shapes = Shapes(*this, query, variants);
  m_hitRecords.clear();
  m_hitCounts.clear();
  std::vector<uint32_t> one;
  for (size_t i = 0; i < records.size(); ++i) {
    const uint32_t r = records[i];
    const auto [b, e] = m_pieces.OnRecords(r, r);
    const uint32_t first = m_pieces.Find(r, 0, m_nKind);
    bool touched = first != tenseki::kNoPiece && gone(first);
    for (uint32_t p = b; p < e && !touched; ++p) touched = gone(p);
    if (!touched) {
      m_hitRecords.push_back(r);
      if (withCounts) m_hitCounts.push_back(counts[i]);
      continue;
    }
    uint32_t n = 0;
    auto out = [&](uint32_t pos) { return gone(m_pieces.Find(r, pos, m_nKind)); };
    if (near > 0 && shapes.size() >= 2) {
      NearMatcher matcher(*this, shapes, [this](uint32_t slot) { return SkipTableFor(slot); });
      std::vector<uint32_t> pieceStarts;
      if (WithinPiece()) {
        PieceStartsOn(r, pieceStarts);
        matcher.SetPieces(&pieceStarts);
      }
      const tenseki::BreakMask *breaks, *pieces;
      SpanMasks(r, breaks, pieces);
      matcher.Load(r, breaks, pieces);
      n = matcher.CountNear(near, nullptr, out);
      if (matcher.Bad()) m_bCorrupt = true;
    } else {
      for (std::u16string_view k : Keywords(query)) {
        if (!KeywordStarts(r, k, variants, one)) m_bCorrupt = true;
        for (uint32_t pos : one) n += !out(pos);
      }
    }
    if (n == 0) continue;
    m_hitRecords.push_back(r);
    if (withCounts) m_hitCounts.push_back(n);
  }
  m_bCorrupt = m_bCorrupt || corrupt;
  m_nHits = static_cast<int32_t>(m_hitRecords.size());
  return m_nHits;
}
