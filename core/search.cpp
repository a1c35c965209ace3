// Query evaluation over the positional index: keywords with "?" and "*",
// joined by and/or, counted per record.
#include <algorithm>
#include <iterator>

#include "core/index.h"
#include "core/pairs.h"
#include "core/search_eval.h"
#include "core/slots.h"

namespace {

using namespace tenseki::eval;

constexpr char16_t kSpace = 0x0020;
constexpr char16_t kIdeoSpace = 0x3000;

// Length of a NUL-terminated UTF-16 buffer held in a string.
size_t TermLength(std::u16string_view s) {
  size_t n = s.find(char16_t{0});
  return n == std::u16string_view::npos ? s.size() : n;
}

// Characters of a keyword that share a slot read the same list: one cursor
// (the lead) walks it, and the others copy it at each record evaluated.
struct SharedLists {
  bool any = false;     // some characters share a list
  bool single = false;  // all of them do

  void Plan(std::vector<KeyChar>& chars, const std::vector<uint32_t>& slots) {
    any = false;
    for (KeyChar& k : chars) k.need = 0;
    for (size_t j = 0; j < chars.size(); ++j) {
      size_t l = 0;
      while (slots[l] != slots[j]) ++l;
      chars[j].lead = static_cast<uint32_t>(l);
      ++chars[l].need;
      if (l != j) any = true;
    }
    single = any && chars[0].need == chars.size();
  }
  // At a record all leads stand on: false when some list holds fewer positions
  // here than the keyword has characters on it (matched characters stand on
  // distinct positions, so nothing can match). Otherwise the others copy
  // their lead. A damaged entry is left to the evaluation to find.
  static bool Prepare(std::vector<KeyChar>& chars) {
    for (size_t j = 0; j < chars.size(); ++j) {
      const KeyChar& k = chars[j];
      if (!k.Leads(j) || k.need < 2) continue;
      if (k.cur.left < k.need) return false;  // every position takes a byte or more
      PostingCursor probe = k.cur;
      const uint32_t n = probe.CountPositions();
      if (!probe.bad && n < k.need) return false;
    }
    for (size_t j = 0; j < chars.size(); ++j)
      if (!chars[j].Leads(j)) chars[j].cur = chars[chars[j].lead].cur;
    return true;
  }
};

enum class PairPlan { Walk, Answered, Candidates };

// The union of pair lists (a query pair whose slots stand for several
// characters), merged in record order with counts summed; false when a list
// breaks the format.
bool MergeLists(const tenseki::PairList* lists, size_t n, std::vector<uint32_t>& recs,
                std::vector<uint32_t>* cnts) {
  if (n == 1) return tenseki::DecodePairList(lists[0], recs, cnts);
  std::vector<tenseki::PairListCursor> cur;
  cur.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    cur.emplace_back(lists[i]);
    if (!cur.back().Next()) {
      if (cur.back().bad) return false;
      cur.pop_back();
    }
  }
  while (!cur.empty()) {
    uint32_t r = UINT32_MAX;
    for (const auto& c : cur) r = std::min(r, c.record);
    uint32_t total = 0;
    for (size_t i = 0; i < cur.size();) {
      if (cur[i].record == r) {
        total += cur[i].count;
        if (!cur[i].Next()) {
          if (cur[i].bad) return false;
          cur[i] = cur.back();
          cur.pop_back();
          continue;
        }
      }
      ++i;
    }
    recs.push_back(r);
    if (cnts) cnts->push_back(total);
  }
  return true;
}

// Uses the pair file for one keyword. Answered: recs/cnts hold the keyword's
// result. Candidates: `cands` holds, ascending, every record the keyword can
// match in (each holds every neighbouring pair of the keyword); the walk then
// visits only those. Walk: the file cannot help, or a list broke the format.
PairPlan PlanWithPairs(const tenseki::PairFile& pf, const std::vector<KeyChar>& ch,
                       const std::vector<uint32_t>& slots, const std::vector<Segment>& segs,
                       bool count, std::vector<uint32_t>& recs, std::vector<uint32_t>& cnts,
                       std::vector<uint32_t>& cands) {
  using tenseki::PairList;
  using tenseki::PairLookup;
  recs.clear();
  cnts.clear();
  cands.clear();
  auto answer = [&](const PairList* lists, size_t n) {
    if (MergeLists(lists, n, recs, count ? &cnts : nullptr)) return PairPlan::Answered;
    recs.clear();
    cnts.clear();
    return PairPlan::Walk;
  };
  if (ch.size() == 1) {
    PairList l;
    if (pf.FindSlot(slots[0], l) != PairLookup::Found) return PairPlan::Walk;
    return answer(&l, 1);
  }
  // Each neighbouring pair of the keyword (same segment, no "?" between), and
  // each pair with one "?" between, becomes a term: the lists of its
  // characters' pairs, one per member pair.
  struct Term {
    size_t first, n;
    uint64_t entries;
  };
  // Buffers kept across queries (queries run on one thread at a time).
  static thread_local std::vector<PairList> lists;
  static thread_local std::vector<Term> terms;
  lists.clear();
  terms.clear();
  uint32_t ma[tenseki::kMaxPairMembers], fa[tenseki::kMaxPairMembers];
  uint32_t mb[tenseki::kMaxPairMembers], fb[tenseki::kMaxPairMembers];
  for (const Segment& s : segs) {
    for (uint32_t j = s.first; j + 1 < s.first + s.count; ++j) {
      const uint32_t apart = ch[j].base - ch[j + 1].base;
      if (apart != 1 && apart != 2) continue;
      const uint32_t need = apart == 1 ? tenseki::kPairKept : tenseki::kPairGap;
      const uint32_t na = pf.Members(slots[j], ma, fa, need), nb = pf.Members(slots[j + 1], mb, fb, need);
      if (na == 0 || nb == 0) continue;
      Term t{lists.size(), 0, 0};
      bool usable = true;
      for (uint32_t x = 0; x < na && usable; ++x) {
        for (uint32_t y = 0; y < nb && usable; ++y) {
          PairList l;
          switch (apart == 1 ? pf.FindPair(ma[x], mb[y], l) : pf.FindGap(ma[x], mb[y], l)) {
            case PairLookup::Found:
              lists.push_back(l);
              t.entries += l.entries;
              break;
            case PairLookup::Absent:
              // Left out as rare from a file without the rare-pair table: it
              // cannot say where this pair is. (Between two kPairGap slots
              // every pair two apart is listed.)
              if (apart == 1 && !pf.AbsentMeansNone(fa[x], fb[y])) usable = false;
              break;
            case PairLookup::Damaged:
              return PairPlan::Walk;
          }
        }
      }
      if (!usable) {
        lists.resize(t.first);
        continue;
      }
      t.n = lists.size() - t.first;
      if (t.n == 0) return PairPlan::Answered;  // no record holds this pair
      // A two-character keyword: its pair's lists hold the result (a "?"
      // before or after the pair moves the match, not what it counts).
      if (ch.size() == 2 && segs.size() == 1) return answer(&lists[t.first], t.n);
      terms.push_back(t);
    }
  }
  if (terms.empty()) return PairPlan::Walk;
  // The rarest term gives the candidates; every other term narrows them.
  std::sort(terms.begin(), terms.end(), [](const Term& x, const Term& y) { return x.entries < y.entries; });
  if (!MergeLists(&lists[terms[0].first], terms[0].n, cands, nullptr)) return PairPlan::Walk;
  static thread_local std::vector<uint32_t> other;
  for (size_t i = 1; i < terms.size() && !cands.empty(); ++i) {
    // Reading a list far longer than the candidates costs more than
    // evaluating positions in them; the later terms are longer still.
    if (terms[i].entries > 16 * cands.size() + 256) break;
    size_t kept = 0;
    if (terms[i].n == 1) {
      tenseki::PairListCursor c(lists[terms[i].first]);
      bool more = c.Next();
      for (uint32_t r : cands) {
        while (more && c.record < r) more = c.Next();
        if (c.bad) return PairPlan::Walk;
        if (!more) break;
        if (c.record == r) cands[kept++] = r;
      }
    } else {
      other.clear();
      if (!MergeLists(&lists[terms[i].first], terms[i].n, other, nullptr)) return PairPlan::Walk;
      kept = static_cast<size_t>(std::set_intersection(cands.begin(), cands.end(), other.begin(),
                                                       other.end(), cands.begin()) -
                                 cands.begin());
    }
    cands.resize(kept);
  }
  return cands.empty() ? PairPlan::Answered : PairPlan::Candidates;
}

}  // namespace

int32_t CIndex::CountKeywords(const std::u16string& q) const {
  bool in = false;
  int32_t count = 0;
  for (char16_t u : q) {
    if (u == 0) break;
    if (u == kSpace || u == kIdeoSpace) {
      in = false;
      continue;
    }
    if (u <= 0xFF && u != u'*' && u != u'?') return 0;
    if (!in) ++count;
    in = true;
  }
  return count;
}

int32_t CIndex::AndSearch(std::u16string& keywords, bool count, bool variants) {
  return RunQuery(keywords, count, variants, true);
}

int32_t CIndex::OrSearch(std::u16string& keywords, bool count, bool variants) {
  return RunQuery(keywords, count, variants, false);
}

int32_t CIndex::RunQuery(std::u16string& q, bool count, bool variants, bool andMode) {
  if (CountKeywords(q) == 0) return 0;
  m_hitRecords.clear();
  m_hitCounts.clear();
  m_nHits = 0;
  m_bCorrupt = false;
  const size_t len = TermLength(q);
  // The keywords, in order (spaces between them become ideographic spaces).
  static thread_local std::vector<std::u16string_view> keywords;
  keywords.clear();
  for (size_t i = 0, from = 0; i < len; ++i) {
    const bool space = q[i] == kSpace;
    if (space) q[i] = kIdeoSpace;
    if (space || i + 1 == len) {
      const size_t end = space ? i : i + 1;
      if (end > from) keywords.push_back(std::u16string_view(q).substr(from, end - from));
      from = i + 1;
    }
  }
  if (!m_bWholeGroups) m_markedExclusions = variants ? m_excludedForms : std::vector<uint32_t>();
  // Keywords with an excluded form in a character's group: their combinations.
  std::vector<std::vector<std::u16string>> allowed;
  std::vector<char> limited(keywords.size(), 0);
  bool anyLimited = false;
  if (variants && !m_excludedForms.empty()) {
    allowed.resize(keywords.size());
    for (size_t k = 0; k < keywords.size(); ++k)
      anyLimited |= (limited[k] = AllowedCombinations(keywords[k], allowed[k])) != 0;
  }
  auto search = [&](size_t k, int32_t merge) {
    return limited[k] ? SearchAllowedForms(allowed[k], merge, count) : SearchKeyword(keywords[k], merge, count, variants);
  };
  int32_t sum = 0;
  m_bUnionMap = !andMode;
  uint32_t firstRecords = 0;
  if (andMode && keywords.size() == 2 && !anyLimited && OneCharacterRecords(keywords[0], variants, firstRecords)) {
    // One character and a keyword: the second, perhaps much rarer, is found
    // first and the character looked up only in its records. Hits and counts
    // come out the same (an intersection, counts added); the value returned
    // still sums the hits after each keyword in the order given, the first
    // keyword's being its records.
    SearchKeyword(keywords[1], MERGE_REPLACE, count, variants);
    sum = static_cast<int32_t>(firstRecords) + SearchKeyword(keywords[0], MERGE_INTERSECT, count, variants);
  } else {
    for (size_t k = 0; k < keywords.size(); ++k)
      sum += search(k, andMode ? (k ? MERGE_INTERSECT : MERGE_REPLACE) : MERGE_UNION);
  }
  EndUnionMap();
  return sum;
}

bool CIndex::OneCharacterRecords(std::u16string_view keyword, bool variants, uint32_t& records) const {
  if (!HasPairFile() || keyword.empty()) return false;
  size_t units = 1;
  const uint32_t cp = tenseki::CodePointAt(keyword, 0, units);
  if (units != keyword.size() || cp == u'*' || cp == u'?' || cp == 0xFF1F) return false;
  const int32_t own = CharSlot(cp);
  if (own < 0) return false;
  uint32_t slot = static_cast<uint32_t>(own);
  if (variants) FindVariantSlot(cp, slot);
  tenseki::PairList list;
  if (FirstBlock(slot) == kNoList || m_pairs.FindSlot(slot, list) != tenseki::PairLookup::Found) return false;
  records = list.entries;
  return true;
}

void CIndex::EndUnionMap() {
  if (m_bUnionMap)
    for (uint32_t r : m_hitRecords)
      if (r < m_unionAt.size()) m_unionAt[r] = UINT32_MAX;
  m_bUnionMap = false;
}

// The union as MergeResult makes it (a record already held adds its count, a
// new one is appended), found through m_unionAt. False, with the map given up,
// when a record lies past what the map may cover (a damaged list).
bool CIndex::MergeUnionMapped(bool count, const std::vector<uint32_t>& recs,
                              const std::vector<uint32_t>& cnts) {
  uint32_t top = 0;
  for (uint32_t r : recs) top = std::max(top, r);
  if (!recs.empty() && top >= m_unionAt.size()) {
    const uint32_t cover = std::max<uint32_t>(m_store.GetRecordCount(), 1u << 16);
    if (top >= cover) {
      EndUnionMap();
      return false;
    }
    m_unionAt.resize(cover, UINT32_MAX);
  }
  const bool withCounts = count && m_hitCounts.size() == m_hitRecords.size();
  // Without branches on whether a record is new (about as often as not): the
  // record is written past the end in any case and the end moves only for a
  // new one; a new one's count lands in a slot the resize set to zero.
  size_t n = m_hitRecords.size();
  m_hitRecords.resize(n + recs.size());
  if (withCounts) m_hitCounts.resize(n + recs.size());
  uint32_t* const hits = m_hitRecords.data();
  uint32_t* const counts = m_hitCounts.data();
  uint32_t* const map = m_unionAt.data();
  for (size_t i = 0; i < recs.size(); ++i) {
    const uint32_t r = recs[i], at = map[r];
    const bool fresh = at == UINT32_MAX;
    const uint32_t to = fresh ? static_cast<uint32_t>(n) : at;
    map[r] = to;
    hits[n] = r;
    if (withCounts) counts[to] += cnts[i];
    n += fresh;
  }
  m_hitRecords.resize(n);
  if (withCounts) m_hitCounts.resize(n);
  if (!count) m_hitCounts.clear();
  m_nHits = static_cast<int32_t>(m_hitRecords.size());
  return true;
}

int32_t CIndex::SearchKeyword(std::u16string_view keyword, int32_t merge, bool count,
                              bool variants) {
  // 1. Consistency of the hit arrays.
  if (count && m_hitRecords.size() != m_hitCounts.size()) {
    if (merge != MERGE_UNION) {
      m_hitRecords.clear();
      m_hitCounts.clear();
      m_nHits = 0;
      return 0;
    }
    m_hitCounts.resize(m_hitRecords.size(), 0);  // keep union merges in bounds
  }
  keyword = keyword.substr(0, TermLength(keyword));

  // 2. Separators: no leading "*", runs of "*" collapsed, exactly one at the end.
  static thread_local std::u16string kw;  // kept across queries
  kw.clear();
  kw.reserve(keyword.size() + 1);
  size_t i = 0;
  while (i < keyword.size() && keyword[i] == u'*') ++i;
  for (; i < keyword.size(); ++i) {
    if (keyword[i] == u'*' && !kw.empty() && kw.back() == u'*') continue;
    kw.push_back(keyword[i]);
  }
  if (!kw.empty() && kw.back() != u'*') kw.push_back(u'*');

  // 3 and 4. Drop characters the index does not know; build the character table.
  static thread_local std::vector<KeyChar> chars;
  static thread_local std::vector<uint32_t> slots;
  static thread_local std::vector<Segment> segs;
  chars.clear();
  slots.clear();
  segs.clear();
  chars.reserve(kw.size());
  uint32_t N = 0;
  bool noList = false;
  bool segOpen = false;
  // Keyword positions each segment covers, "?" at its edges included.
  static thread_local std::vector<std::pair<uint32_t, uint32_t>> spans;
  spans.clear();
  uint32_t runStart = UINT32_MAX;  // first position since the last "*"
  for (size_t k = 0; k < kw.size() && !noList;) {
    char16_t u = kw[k];
    if (u == u'*') {
      segOpen = false;
      runStart = UINT32_MAX;
      ++k;
      continue;
    }
    if (runStart == UINT32_MAX) runStart = N;
    if (u == u'?' || u == u'\uFF1F') {
      if (segOpen) spans.back().second = N;
      ++N;
      ++k;
      continue;
    }
    size_t units = 1;
    const uint32_t cp = tenseki::CodePointAt(kw, k, units);
    k += units;
    int32_t own = CharSlot(cp);
    if (own < 0) continue;  // not indexed: the keyword closes up
    uint32_t slot = static_cast<uint32_t>(own);
    if (variants && !TakesOwnSlot(cp)) FindVariantSlot(cp, slot);
    uint32_t firstBlock = FirstBlock(slot);
    // Punctuation that the index holds no list for is left out like an
    // unindexed character, so a quoted phrase still finds the unpunctuated text.
    if (firstBlock == kNoList && cp != 0xFF0A && IsSlotPunctuation(cp)) continue;
    if (firstBlock == kNoList) {
      noList = true;
      break;
    }
    KeyChar kc{};
    slots.push_back(slot);
    if (!kc.cur.Start(&m_source, firstBlock, LastRecord(slot))) {
      m_bCorrupt = true;
      noList = true;
      break;
    }
    kc.base = N;  // the keyword position for now; the base is fixed below
    if (!segOpen) {
      segs.push_back(Segment{static_cast<uint32_t>(chars.size()), 0});
      spans.emplace_back(runStart, N);
      segOpen = true;
    }
    spans.back().second = N;
    ++segs.back().count;
    chars.push_back(kc);
    ++N;
  }

  // 5. Nothing to walk.
  if (noList || chars.empty()) {
    if (merge != MERGE_UNION) {
      m_hitRecords.clear();
      m_hitCounts.clear();
      m_nHits = 0;
    }
    return 0;
  }
  for (KeyChar& k : chars) k.base = N - 1 - k.base;

  std::vector<uint32_t>& recs = m_resultRecords;
  std::vector<uint32_t>& cnts = m_resultCounts;
  std::vector<uint32_t>& cands = m_candidates;
  cands.clear();
  // 6. Under "and", a hit list with no more records than the keyword's
  // shortest list has skip points (one per interval entries) gives the
  // candidates: every list skips to them, whole entries at a time.
  bool within = false;
  if (merge == MERGE_INTERSECT && !m_hitRecords.empty()) {
    within = std::adjacent_find(m_hitRecords.begin(), m_hitRecords.end(),
                                [](uint32_t a, uint32_t b) { return a >= b; }) == m_hitRecords.end();
    for (size_t j = 0; j < chars.size() && within; ++j) {
      const SkipTable* t = SkipTableFor(slots[j]);
      within = t && m_hitRecords.size() <= t->points.size();
    }
    if (within) cands.assign(m_hitRecords.begin(), m_hitRecords.end());
  }
  // A keyword of two or more characters under NoCrossBreaks: each match is
  // checked against the record's breaks and piece starts.
  const bool spanRule = NoCrossBreaks() && chars.size() >= 2;
  // 7. With a pair file, the keyword may be answered from its lists, or the
  // walk narrowed to the records that hold every neighbouring pair.
  if (!within && HasPairFile()) {
    switch (PlanWithPairs(m_pairs, chars, slots, segs, count, recs, cnts, cands)) {
      case PairPlan::Answered:
        if (spanRule) {
          // The records it matches in are the candidates of the checked walk.
          cands.assign(recs.begin(), recs.end());
          if (cands.empty()) {
            MergeResult(merge, count, recs, cnts);
            return m_nHits;
          }
          break;
        }
        MergeResult(merge, count, recs, cnts);
        return m_nHits;
      case PairPlan::Candidates:
      case PairPlan::Walk:
        break;
    }
  }

  // 8. Walk the lists side by side. With several characters (or candidates)
  // the rarest list drives the walk: the others jump over whole runs of entries.
  if (chars.size() > 1 || within) {
    for (size_t j = 0; j < chars.size(); ++j) {
      uint32_t slot = slots[j];
      chars[j].cur.SetSkip(SkipTableFor(slot));
    }
  }
  // The keyword result reuses the buffers of earlier results (no growth or
  // page faults once warm).
  recs.clear();
  cnts.clear();
  SharedLists shared;
  shared.Plan(chars, slots);
  bool done = false;
  for (size_t j = 0; j < chars.size(); ++j) {
    if (chars[j].Leads(j) && !chars[j].cur.EnterEntry()) {
      done = true;
      m_bCorrupt = true;
      break;
    }
  }
  // Evaluates record R, on which every lead cursor stands.
  SpanRule rule;
  if (spanRule) rule = SpanRule{&m_breakMask, m_pieces.IsOpen() ? &m_pieceMask : nullptr, &spans, N};
  auto evaluate = [&](uint32_t R) {
    if (shared.any && !SharedLists::Prepare(chars)) return true;
    if (spanRule) LoadSpanMasks(R);
    const RecordResult r = spanRule ? EvaluateRecordWithin(chars, segs, rule, R, count, recs, cnts)
                                    : EvaluateRecord(chars, segs, R, count, recs, cnts);
    if (r == RecordResult::Corrupt) {
      m_bCorrupt = true;
      return false;
    }
    return true;
  };
  if (!done && !cands.empty()) {
    // Only the candidate records: every cursor moves to each in turn.
    for (const uint32_t C : cands) {
      bool here = true;
      for (size_t j = 0; j < chars.size(); ++j) {
        if (!chars[j].Leads(j)) continue;
        PostingCursor& c = chars[j].cur;
        if (!MoveTo(c, C, m_bCorrupt)) {
          done = true;
          break;
        }
        if (c.record != C) {
          here = false;
          break;
        }
      }
      if (done) break;
      if (here && !evaluate(C)) break;
    }
    done = true;
  }
  if (!done && chars.size() == 1) {
    // One character: every entry matches, once per position (the lockstep
    // walk below serves two or more).
    if (!chars[0].cur.AppendEntries(recs, count ? &cnts : nullptr)) m_bCorrupt = true;
    done = true;
  }
  if (!done && shared.single) {
    // Every character on one list (鼉鼉鼉): it is walked alone, and a record
    // is evaluated only where its entry has room for that many positions.
    PostingCursor& c = chars[0].cur;
    for (;;) {
      if (c.left >= chars[0].need && !evaluate(c.record)) break;
      if (c.record == c.last || c.record == UINT32_MAX) break;
      c.SkipEntry();
      if (!c.EnterEntry()) {
        m_bCorrupt = true;
        break;
      }
    }
    done = true;
  }
  if (!done && segs.size() == chars.size() && chars.size() >= 2 && chars.size() <= kMaxSingleSegments &&
      !shared.any && !spanRule) {
    // "*" between single characters (春*秋, 風*中*天): the walk and the steps
    // in one loop, as the walk below moves and reads.
    if (!WalkSingleSegments(chars, segs, count, recs, cnts)) m_bCorrupt = true;
    done = true;
  }
  if (!done && chars.size() == 2 && !shared.any) {
    // Two characters of one segment (a phrase the pair file leaves to the
    // walk): the one behind moves up to the other, as the walk below moves
    // them, without its loops over the characters.
    PostingCursor& a = chars[0].cur;
    PostingCursor& b = chars[1].cur;
    for (;;) {
      if (a.record == b.record) {
        const uint32_t R = a.record;
        if (!evaluate(R) || R + 1 == 0 || !MoveTo(a, R + 1, m_bCorrupt) || !MoveTo(b, R + 1, m_bCorrupt)) break;
      } else if (a.record < b.record) {
        if (!MoveTo(a, b.record, m_bCorrupt)) break;
      } else if (!MoveTo(b, a.record, m_bCorrupt)) {
        break;
      }
    }
    done = true;
  }
  while (!done) {
    uint32_t R = chars[0].cur.record;  // the first character always leads
    bool same = true;
    uint32_t target = R;
    for (size_t j = 0; j < chars.size(); ++j) {
      if (!chars[j].Leads(j)) continue;
      const uint32_t r = chars[j].cur.record;
      if (r != R) same = false;
      target = std::max(target, r);
    }
    if (same) {
      if (!evaluate(R)) break;
      target = R + 1;
      if (target == 0) break;
    }
    for (size_t j = 0; j < chars.size(); ++j) {
      if (chars[j].Leads(j) && !MoveTo(chars[j].cur, target, m_bCorrupt)) {
        done = true;
        break;
      }
    }
  }

  // 9. Merge.
  MergeResult(merge, count, recs, cnts);
  return m_nHits;
}

void CIndex::MergeResult(int32_t merge, bool count, std::vector<uint32_t>& recs,
                         std::vector<uint32_t>& cnts) {
  if (merge == MERGE_UNION && m_bUnionMap && MergeUnionMapped(count, recs, cnts)) return;
  if (merge == MERGE_REPLACE) {
    m_hitRecords.swap(recs);
    m_hitCounts.swap(cnts);
    if (!count) m_hitCounts.clear();
  } else {
    const bool withCounts = count && m_hitCounts.size() == m_hitRecords.size();
    // Position of each old record, for lookups. An ascending old list (always
    // under "and") is searched in place; otherwise a sorted copy is made.
    bool sorted = true;
    for (size_t i = 1; i < m_hitRecords.size() && sorted; ++i)
      if (m_hitRecords[i] <= m_hitRecords[i - 1]) sorted = false;
    std::vector<std::pair<uint32_t, uint32_t>> byRecord;
    if (!sorted) {
      byRecord.resize(m_hitRecords.size());
      for (uint32_t i = 0; i < m_hitRecords.size(); ++i) byRecord[i] = {m_hitRecords[i], i};
      std::sort(byRecord.begin(), byRecord.end());
    }
    const size_t oldSize = m_hitRecords.size();  // a union appends behind it
    if (sorted && recs.size() * 16 >= oldSize) {
      // Lists of like size: one pass over both.
      MergeSorted(merge, withCounts, recs, cnts);
      if (!count) m_hitCounts.clear();
      m_nHits = static_cast<int32_t>(m_hitRecords.size());
      return;
    }
    auto key = [&](size_t i) { return sorted ? m_hitRecords[i] : byRecord[i].first; };
    // The first old entry at or past r, searched from `from` on: both lists
    // ascend, so the answer is usually near; gallop, then bisect the bracket.
    auto find = [&](uint32_t r, size_t& from) -> int64_t {
      size_t lo = from, step = 1;
      if (lo < oldSize && key(lo) < r) {
        while (lo + step < oldSize && key(lo + step) < r) {
          lo += step;
          step *= 2;
        }
        size_t hi = std::min(oldSize, lo + step);  // key(hi) >= r, or hi is the end
        ++lo;
        while (lo < hi) {
          size_t mid = lo + (hi - lo) / 2;
          if (key(mid) < r)
            lo = mid + 1;
          else
            hi = mid;
        }
      }
      from = lo;
      if (lo == oldSize || key(lo) != r) return -1;
      return sorted ? static_cast<int64_t>(lo) : byRecord[lo].second;
    };
    size_t from = 0;  // keyword results ascend, so lookups move forward
    if (merge == MERGE_UNION) {
      for (size_t i = 0; i < recs.size(); ++i) {
        int64_t at = find(recs[i], from);
        if (at >= 0) {
          if (withCounts) m_hitCounts[static_cast<size_t>(at)] += cnts[i];
        } else {
          m_hitRecords.push_back(recs[i]);
          if (withCounts) m_hitCounts.push_back(cnts[i]);
        }
      }
    } else if (sorted) {
      // In place: a kept entry moves down to `kept`, at or before its old place,
      // and the places still to read lie further on.
      size_t kept = 0;
      for (size_t i = 0; i < recs.size(); ++i) {
        int64_t at = find(recs[i], from);
        if (at < 0) continue;
        if (withCounts) m_hitCounts[kept] = m_hitCounts[static_cast<size_t>(at)] + cnts[i];
        m_hitRecords[kept++] = recs[i];
      }
      m_hitRecords.resize(kept);
      if (withCounts) m_hitCounts.resize(kept);
      else m_hitCounts.clear();
    } else {
      std::vector<uint32_t> newRecs, newCounts;
      for (size_t i = 0; i < recs.size(); ++i) {
        int64_t at = find(recs[i], from);
        if (at < 0) continue;
        newRecs.push_back(recs[i]);
        if (withCounts) newCounts.push_back(m_hitCounts[static_cast<size_t>(at)] + cnts[i]);
      }
      m_hitRecords = std::move(newRecs);
      m_hitCounts = std::move(newCounts);
    }
  }
  if (!count) m_hitCounts.clear();
  m_nHits = static_cast<int32_t>(m_hitRecords.size());
}

void CIndex::MergeSorted(int32_t merge, bool withCounts, const std::vector<uint32_t>& recs,
                         const std::vector<uint32_t>& cnts) {
  const size_t oldSize = m_hitRecords.size();
  size_t i = 0;
  if (merge == MERGE_UNION) {
    m_hitRecords.reserve(oldSize + recs.size());
    if (withCounts) m_hitCounts.reserve(oldSize + recs.size());
    for (size_t k = 0; k < recs.size(); ++k) {
      const uint32_t r = recs[k];
      while (i < oldSize && m_hitRecords[i] < r) ++i;
      if (i < oldSize && m_hitRecords[i] == r) {
        if (withCounts) m_hitCounts[i] += cnts[k];
      } else {
        m_hitRecords.push_back(r);
        if (withCounts) m_hitCounts.push_back(cnts[k]);
      }
    }
    return;
  }
  // Intersection in place: the kept entries move down.
  size_t kept = 0;
  for (size_t k = 0; k < recs.size() && i < oldSize; ++k) {
    const uint32_t r = recs[k];
    while (i < oldSize && m_hitRecords[i] < r) ++i;
    if (i == oldSize || m_hitRecords[i] != r) continue;
    m_hitRecords[kept] = r;
    if (withCounts) m_hitCounts[kept] = m_hitCounts[i] + cnts[k];
    ++kept;
  }
  m_hitRecords.resize(kept);
  if (withCounts)
    m_hitCounts.resize(kept);
  else
    m_hitCounts.clear();
}
