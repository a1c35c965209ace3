// Record evaluation and the fused walks (see search_eval.h).
#include "core/search_eval.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/coding.h"
#include "core/entry_run.h"
#include "core/slots.h"

namespace tenseki::eval {

namespace {

// Records one match of record R; true when the record is finished (without
// counts the first match decides, and a value of 0xFFFFFFFF cannot advance).
inline bool RecordMatch(uint32_t R, uint32_t T, bool count, bool& matched,
                        std::vector<uint32_t>& recs, std::vector<uint32_t>& cnts) {
  if (!count) {
    recs.push_back(R);
    return true;
  }
  if (!matched) {
    recs.push_back(R);
    cnts.push_back(1);
    matched = true;
  } else {
    ++cnts.back();
  }
  return T == UINT32_MAX;  // only in a damaged list
}

// One segment (a phrase, perhaps with "?"): the general steps below reduce to
// this loop, without the segment bookkeeping. Same passes, same reads.
RecordResult EvaluatePhrase(std::vector<KeyChar>& ch, uint32_t R, bool count,
                            std::vector<uint32_t>& recs, std::vector<uint32_t>& cnts) {
  bool matched = false;
  for (;;) {
    uint32_t T = ch[0].v;
    bool equal = true;
    for (size_t j = 1; j < ch.size(); ++j) {
      if (ch[j].v != T) equal = false;
      T = std::max(T, ch[j].v);
    }
    if (equal) {
      if (RecordMatch(R, T, count, matched, recs, cnts)) return RecordResult::Done;
      ++T;
    }
    for (KeyChar& k : ch) {
      if (k.v < T) {
        if (k.cur.left == 0) return RecordResult::Done;
        k.v += k.cur.ReadPositionDelta();
        if (k.cur.bad) return RecordResult::Corrupt;
      }
    }
  }
}

// How the general evaluation sees the segments: through the segment table,
// or, when every segment is one character (之*也, 春*秋*月), as the characters
// themselves, so that the segment check folds away.
struct TableSegments {
  const std::vector<Segment>& seg;
  size_t size() const { return seg.size(); }
  uint32_t first(size_t s) const { return seg[s].first; }
  uint32_t end(size_t s) const { return seg[s].first + seg[s].count; }
};
struct SingleSegments {
  size_t n;
  size_t size() const { return n; }
  uint32_t first(size_t s) const { return static_cast<uint32_t>(s); }
  uint32_t end(size_t s) const { return static_cast<uint32_t>(s) + 1; }
};

// Keywords of several segments (with "*"), the cursors' first values read.
// Each pass counts a match or moves the cursors from F on that stand below T,
// by one occurrence each. No cursor passes an occurrence that a complete match
// from a first-segment occurrence not yet counted could use, so every such
// match stays ahead of the cursors and the count is exact:
// - a segment or order check failing at s: some character of segments 0..s
//   stands at T, and a match's segments ascend, so segments s on lie at T or later;
// - a gap too wide after s (b - a > 300): segment s + 1 lies at b or later,
//   so segment s at b - 300 or later, and the segments after it later still;
// - a match: counted, and the next one counted starts past its first segment.
// Without a span rule every match by the steps counts.
struct NoFault {
  size_t operator()(const std::vector<KeyChar>&) const { return SIZE_MAX; }
};

// `fault` names the segment of a match by the steps that must not count
// (SIZE_MAX: it counts); that segment then moves past its place, as after a
// failed segment check.
template <class Segments, class Fault = NoFault>
RecordResult EvaluateSegments(std::vector<KeyChar>& ch, const Segments& seg, uint32_t R, bool count,
                              std::vector<uint32_t>& recs, std::vector<uint32_t>& cnts, const Fault& fault = {}) {
  bool matched = false;
  for (;;) {
    uint32_t T = 0;
    for (uint32_t j = seg.first(0); j < seg.end(0); ++j) T = std::max(T, ch[j].v);
    uint32_t F = 0;
    bool fail = false;
    // Segment check: every character of a segment carries the same value.
    for (size_t s = 0; s < seg.size() && !fail; ++s) {
      const uint32_t v0 = ch[seg.first(s)].v;
      for (uint32_t j = seg.first(s) + 1; j < seg.end(s); ++j) {
        if (ch[j].v != v0) {
          fail = true;
          break;
        }
      }
      if (fail) {
        T = 0;
        for (uint32_t j = 0; j < seg.end(s); ++j) T = std::max(T, ch[j].v);
        F = seg.first(s);
      }
    }
    // Order check: segments in keyword order, at most 300 characters apart.
    if (!fail) {
      for (size_t s = 0; s + 1 < seg.size(); ++s) {
        const uint32_t a = ch[seg.first(s)].v;
        const uint32_t b = ch[seg.first(s + 1)].v;
        if (b < a) {
          T = 0;
          for (uint32_t j = 0; j < seg.end(s); ++j) T = std::max(T, ch[j].v);
          F = seg.first(s);
          fail = true;
          break;
        }
        if (b - a > kMaxWildcardGap) {
          // Segment s moves on and the earlier ones stay: a later occurrence
          // of s + 1 may still bridge the gap. Should s outrun segment s - 1,
          // the next pass moves that.
          T = b - kMaxWildcardGap;
          F = seg.first(s);
          fail = true;
          break;
        }
      }
    }
    if (!fail) {
      if (const size_t s = fault(ch); s != SIZE_MAX) {
        const uint32_t v = ch[seg.first(s)].v;
        if (v == UINT32_MAX) return RecordResult::Done;
        T = v + 1;
        F = seg.first(s);
      } else {
        if (RecordMatch(R, T, count, matched, recs, cnts)) return RecordResult::Done;
        T = T + 1;
        F = 0;
      }
    }
    // Advance every cursor from F on that lies below T by one occurrence.
    for (size_t j = F; j < ch.size(); ++j) {
      KeyChar& k = ch[j];
      if (k.v < T) {
        if (k.cur.left == 0) return RecordResult::Done;
        k.v += k.cur.ReadPositionDelta();
        if (k.cur.bad) return RecordResult::Corrupt;
      }
    }
  }
}

// Adds the next number of an entry lying wholly in its block to v, read on
// bare pointers with the entry's end e the only bound; false at that end, or
// where the number runs past it (as the checked read fails), which leaves p
// one past e: every caller stops at the first false, and needs no flag of
// its own (Overran tells).
inline bool BareNumber(const uint8_t*& p, const uint8_t* e, uint32_t& v) {
  if (p == e) return false;
  const uint32_t n = tenseki::NumberLength(*p);
  if (static_cast<size_t>(e - p) < n) [[unlikely]] {
    p = e + 1;
    return false;
  }
  v += tenseki::NumberValue(p, n);
  p += n;
  return true;
}
inline bool Overran(const uint8_t* p, const uint8_t* e) { return p > e; }

// BareNumber for callers that keep a flag (`failed` set where a number runs
// past the entry, p then left at its end).
inline bool BareNumber(const uint8_t*& p, const uint8_t* e, uint32_t& v, bool& failed) {
  if (BareNumber(p, e, v)) return true;
  if (Overran(p, e)) [[unlikely]] {
    p = e;
    failed = true;
  }
  return false;
}

// The steps' count on a record of two one-character segments (春*秋) whose
// entries are read whole (SplitPair, or SplitEntry for longer ones), the
// first's positions rising, the second's less than 256 apart, and the
// second's first position at most 300 past the first's or before it: every
// occurrence of the first at or before the second's last then has one of the
// second within 300 at or after it, and those are what the steps count.
// False, for the steps, on any other record; without counts, 1 for a match.
template <bool kCount>
[[gnu::always_inline]] inline bool ShortRecord(const uint8_t* pa, const uint8_t* ea, const uint8_t* blockEndA,
                                               uint32_t baseA, const uint8_t* pb, const uint8_t* eb,
                                               const uint8_t* blockEndB, uint32_t baseB, uint32_t& n) {
#if defined(__SSE2__)
  static_assert(kMaxWildcardGap >= 255);
  auto count = [&](uint32_t firstA, uint32_t firstB, uint32_t lastB, bool refused, auto&& positionsUpTo) {
    if (refused | (firstB >= firstA && firstB - firstA > kMaxWildcardGap)) return false;
    n = lastB < firstA ? 0 : kCount ? positionsUpTo(lastB - baseA) : 1;
    return true;
  };
  PairBytes pr;
  if (SplitPair(pa, ea, blockEndA, pb, eb, blockEndB, pr)) {
    // Both within eight bytes (most): one register for the two.
    return count(baseA + pr.firstA, baseB + pr.firstB, baseB + PairTotalB(pr),
                 (pr.wideB != 0) | (kCount && pr.zeroA != 0),
                 [&](uint32_t limit) { return PairPositionsUpToA(pr, limit); });
  }
  EntryBytes ra, rb;
  if (!SplitEntry(pa, ea, blockEndA, ra) || !SplitEntry(pb, eb, blockEndB, rb)) return false;
  return count(baseA + ra.first, baseB + rb.first, baseB + EntryTotal(rb),
               (rb.wideSteps != 0) | (kCount && ra.zeroSteps != 0),
               [&](uint32_t limit) { return PositionsUpTo(ra, limit); });
#else
  return false;
#endif
}

// The steps of two one-character segments (春*秋) on their values av and bv:
// the general steps for this shape, with the runs of passes that move one
// cursor alone taken as tight loops. Same passes, same reads, same order of
// reads. nextA() and nextB() move a cursor to its next position; false at its
// entry's end or where the list breaks the format, which ends the record.
// Returns the matches counted (without counts, 1 at the first).
template <class NextA, class NextB>
uint32_t StarPairSteps(uint32_t& av, uint32_t& bv, NextA&& nextA, NextB&& nextB, bool count) {
  uint32_t n = 0;
  for (;;) {
    if (bv < av) {
      // The second segment stands before the first: it moves up to it.
      do {
        if (!nextB()) return n;
      } while (bv < av);
      continue;
    }
    const uint32_t gap = bv - av;
    if (gap > kMaxWildcardGap) {
      // Too far apart: the first moves up to 300 before the second.
      const uint32_t T = bv - kMaxWildcardGap;
      do {
        if (!nextA()) return n;
      } while (av < T);
      continue;
    }
    if (!count) return 1;
    if (gap != 0) {
      // A match below the second (bv - av in 1..300), which stays: each pass
      // counts one and moves the first on, while that holds.
      do {
        ++n;
        if (!nextA()) return n;
      } while (bv - av - 1 < kMaxWildcardGap);
      continue;
    }
    // A match on the second's own place: both move on (a value of
    // 0xFFFFFFFF, only in a damaged list, cannot advance).
    ++n;
    if (av == UINT32_MAX || !nextA() || !nextB()) return n;
  }
}

RecordResult EvaluateStarPair(KeyChar& a, KeyChar& b, uint32_t R, bool count, std::vector<uint32_t>& recs,
                              std::vector<uint32_t>& cnts) {
  auto Record = [&](uint32_t n) {
    if (n == 0) return;
    recs.push_back(R);
    if (count) cnts.push_back(n);
  };
  if (a.cur.offset + a.cur.left > a.cur.blockLimit || b.cur.offset + b.cur.left > b.cur.blockLimit) {
    // An entry runs into the next block: the cursors' checked reads.
    auto checked = [](KeyChar& k) {
      if (k.cur.left == 0) return false;
      k.v += k.cur.ReadPositionDelta();
      return !k.cur.bad;
    };
    Record(StarPairSteps(a.v, b.v, [&] { return checked(a); }, [&] { return checked(b); }, count));
    return a.cur.bad || b.cur.bad ? RecordResult::Corrupt : RecordResult::Done;
  }
  // Both entries lie wholly in their blocks (most do): bare pointers, with the
  // entry's end the only bound.
  const uint8_t* pa = a.cur.blockData + a.cur.offset;
  const uint8_t* const ea = pa + a.cur.left;
  const uint8_t* pb = b.cur.blockData + b.cur.offset;
  const uint8_t* const eb = pb + b.cur.left;
  uint32_t av = a.v, bv = b.v;
  bool failedA = false, failedB = false;
  Record(StarPairSteps(av, bv, [&] { return BareNumber(pa, ea, av, failedA); },
                       [&] { return BareNumber(pb, eb, bv, failedB); }, count));
  // The cursors as the checked reads leave them.
  a.cur.offset = static_cast<uint32_t>(pa - a.cur.blockData);
  a.cur.left = static_cast<uint32_t>(ea - pa);
  b.cur.offset = static_cast<uint32_t>(pb - b.cur.blockData);
  b.cur.left = static_cast<uint32_t>(eb - pb);
  a.v = av;
  b.v = bv;
  if (!failedA && !failedB) return RecordResult::Done;
  (failedA ? a : b).cur.Fail();
  return RecordResult::Corrupt;
}

// Where a match's segments stand, and the first segment that breaks the rule
// (or SIZE_MAX): a break inside a segment, or a piece start from the first
// segment's start to a later segment's end.
size_t SpanFault(const std::vector<KeyChar>& ch, const std::vector<Segment>& seg, const SpanRule& rule) {
  auto at = [&](size_t s, uint32_t q) -> uint32_t {
    const uint64_t v = ch[seg[s].first].v;
    const uint64_t p = v + q;
    return p >= rule.n - 1 ? static_cast<uint32_t>(p - (rule.n - 1)) : 0;
  };
  const auto& spans = *rule.spans;
  uint32_t matchStart = 0;
  for (size_t s = 0; s < seg.size(); ++s) {
    const uint32_t a = at(s, spans[s].first), b = at(s, spans[s].second);
    if (s == 0) matchStart = a;
    if (rule.breaks && rule.breaks->Any(a, b)) return s;
    if (rule.pieces && s > 0 && rule.pieces->Any(matchStart, b)) return s - 1;
  }
  return SIZE_MAX;
}

}  // namespace

RecordResult EvaluateRecordWithin(std::vector<KeyChar>& ch, const std::vector<Segment>& seg,
                                  const SpanRule& rule, uint32_t R, bool count, std::vector<uint32_t>& recs,
                                  std::vector<uint32_t>& cnts) {
  for (KeyChar& k : ch) k.v = k.base + k.cur.ReadPositionDelta();
  for (const KeyChar& k : ch)
    if (k.cur.bad) return RecordResult::Corrupt;
  return EvaluateSegments(ch, TableSegments{seg}, R, count, recs, cnts,
                          [&](const std::vector<KeyChar>& c) { return SpanFault(c, seg, rule); });
}

// Evaluates record R for all cursors standing on it; appends to the result.
RecordResult EvaluateRecord(std::vector<KeyChar>& ch, const std::vector<Segment>& seg,
                            uint32_t R, bool count, std::vector<uint32_t>& recs,
                            std::vector<uint32_t>& cnts) {
  for (KeyChar& k : ch) k.v = k.base + k.cur.ReadPositionDelta();
  for (const KeyChar& k : ch)
    if (k.cur.bad) return RecordResult::Corrupt;
  if (seg.size() == 1) return EvaluatePhrase(ch, R, count, recs, cnts);
  if (seg.size() == 2 && ch.size() == 2) return EvaluateStarPair(ch[0], ch[1], R, count, recs, cnts);
  if (seg.size() == ch.size()) return EvaluateSegments(ch, SingleSegments{seg.size()}, R, count, recs, cnts);
  return EvaluateSegments(ch, TableSegments{seg}, R, count, recs, cnts);
}

namespace {

// The fused walks' matches, gathered without a branch on whether a record
// matched: its count is known late, after the record's steps, and whether it
// is 0 is hard to foresee (風*中*天 matches in about four of ten records its
// lists share), so that a branch there was often mispredicted at a high
// price. Appended to recs and cnts in runs, and before anything else appends
// to them; the rest on destruction.
class Matches {
 public:
  Matches(std::vector<uint32_t>& recs, std::vector<uint32_t>& cnts, bool count)
      : recs_(recs), cnts_(cnts), count_(count) {}
  Matches(const Matches&) = delete;
  Matches& operator=(const Matches&) = delete;
  ~Matches() { Flush(); }
  // Record R with n matches (none at 0).
  void Add(uint32_t R, uint32_t n) {
    rec_[k_] = R;
    cnt_[k_] = n;
    k_ += n != 0;
    if (k_ == kRun) Flush();
  }
  void Flush() {
    recs_.insert(recs_.end(), rec_.begin(), rec_.begin() + k_);
    if (count_) cnts_.insert(cnts_.end(), cnt_.begin(), cnt_.begin() + k_);
    k_ = 0;
  }

 private:
  static constexpr uint32_t kRun = 128;
  std::vector<uint32_t>& recs_;
  std::vector<uint32_t>& cnts_;
  const bool count_;
  uint32_t k_ = 0;
  std::array<uint32_t, kRun> rec_, cnt_;
};

// One list of the fused walk below: the cursor's place held in locals as
// pointers (where the entry's unread positions start, where the entry ends,
// where the block's bytes end) and its record, so that the steps between
// records run in registers; at a block's end, and wherever an entry breaks the
// format, the cursor's own checked reads take over (Store, the cursor's call,
// Load), so the moves and reads are the same. An entry running into the next
// block ends past blockEnd: only compared, never read there.
struct Lane {
  PostingCursor& c;
  const uint8_t* pos;
  const uint8_t* end;
  const uint8_t* blockEnd;
  uint32_t record;

  explicit Lane(PostingCursor& cur) : c(cur) { Load(); }
  void Load() {
    pos = c.blockData + c.offset;
    end = pos + c.left;
    blockEnd = c.blockData + c.blockLimit;
    record = c.record;
  }
  void Store() const {
    c.offset = static_cast<uint32_t>(pos - c.blockData);
    c.left = static_cast<uint32_t>(end - pos);
    c.record = record;
  }
  bool InBlock() const { return end <= blockEnd; }
  // MoveTo: the first entry at or past target; false at the list's end, or
  // (with `corrupt` set) where the list breaks the format.
  [[gnu::always_inline]] bool MoveTo(uint32_t target, bool& corrupt) {
    if (record < target && c.skipRecord < target) {
      Store();
      c.JumpPast(target);
      Load();
    }
    while (record < target) {
      // At the list's last entry NextHead finds no head (no record lies past it).
      if (NextHead()) [[likely]]
        continue;
      if (record == c.last) return false;
      Store();
      c.SkipEntry();
      const bool entered = c.EnterEntry();
      Load();
      if (!entered) {
        corrupt = true;
        return false;
      }
    }
    return true;
  }
  // The next entry's head, at `end`, taken when it lies in the block and
  // passes the entry checks; false, nothing moved, otherwise. The read and
  // checks of PostingCursor::HeadInPlace, on pointers: a form shared by the
  // two cost this loop 1.4% more instructions.
  [[gnu::always_inline]] bool NextHead() {
    if (blockEnd - end < 5) return false;
    const uint8_t* q = end;
    const uint32_t n = tenseki::NumberLength(q[0]);
    const uint32_t delta = tenseki::NumberValue(q, n);
    const uint32_t bytes = q[n] | q[n + 1] << 8;
    if (!((delta - 1 < c.last - record) & (bytes != 0))) return false;
    record += delta;
    pos = q + n + 2;
    end = pos + bytes;
    return true;
  }
};

// "*" between two characters on lists of their own (春*秋): the walk of the
// two lists (the one behind moves up to the other) and the steps at each
// record both hold, in one loop on the lanes. Entries lying wholly in their
// blocks are counted whole where ShortRecord can (most), else read on bare
// pointers; any other record goes to EvaluateRecord on the cursors. Same
// moves and results as the walk of two lists (the whole-entry count reads
// every byte of the two entries, where the steps may stop early; it is taken
// only where every number is whole, so that no damage goes unseen that the
// steps would have seen).
// False where a list breaks the format. WalkSegments<2> would make the same
// moves and reads but ran 7-14% slower, and inlined into its caller this
// loop compiles to 4% more instructions: it stays on its own, out of line,
// one copy with counts and one without.
template <bool kCount>
[[gnu::noinline]] bool WalkStarPair(std::vector<KeyChar>& ch, const std::vector<Segment>& segs,
                                    std::vector<uint32_t>& recs, std::vector<uint32_t>& cnts) {
  Lane a(ch[0].cur), b(ch[1].cur);
  const uint32_t baseA = ch[0].base, baseB = ch[1].base;
  bool corrupt = false;
  for (;;) {
    if (a.record < b.record) {
      if (!a.MoveTo(b.record, corrupt)) break;
      continue;
    }
    if (b.record < a.record) {
      if (!b.MoveTo(a.record, corrupt)) break;
      continue;
    }
    const uint32_t R = a.record;
    const bool inBlocks = a.InBlock() && b.InBlock();
    uint32_t n;
    if (inBlocks && ShortRecord<kCount>(a.pos, a.end, a.blockEnd, baseA, b.pos, b.end, b.blockEnd, baseB, n)) {
      // Most entries are short: their count without the steps.
      if (n != 0) {
        recs.push_back(R);
        if (kCount) cnts.push_back(n);
      }
      a.pos = a.end;
      b.pos = b.end;
    } else if (inBlocks) {
      // Both entries lie wholly in their blocks: bare pointers, with the
      // entry's end the only bound, as EvaluateStarPair reads them.
      const uint8_t* pa = a.pos;
      const uint8_t* const ea = a.end;
      const uint8_t* pb = b.pos;
      const uint8_t* const eb = b.end;
      uint32_t av = 0, bv = 0;
      n = 0;
      if (BareNumber(pa, ea, av) & BareNumber(pb, eb, bv)) {
        // The first positions (every entry holds one: EnterEntry refuses none).
        av += baseA;
        bv += baseB;
        n = StarPairSteps(av, bv, [&] { return BareNumber(pa, ea, av); },
                          [&] { return BareNumber(pb, eb, bv); }, kCount);
      }
      const bool failed = Overran(pa, ea) || Overran(pb, eb);
      if (n != 0) {
        recs.push_back(R);
        if (kCount) cnts.push_back(n);
      }
      a.pos = std::min(pa, ea);
      b.pos = std::min(pb, eb);
      // Both stand on R, in the blocks the cursors hold: set again here, they
      // need no registers of their own through the steps (fewer spills there).
      a.record = b.record = R;
      a.blockEnd = a.c.blockData + a.c.blockLimit;
      b.blockEnd = b.c.blockData + b.c.blockLimit;
      if (failed) {
        // A number running past its entry, where the checked reads fail too
        // (the matches before it stay counted, as they leave them).
        a.Store();
        b.Store();
        return false;
      }
    } else {
      a.Store();
      b.Store();
      const RecordResult r = EvaluateRecord(ch, segs, R, kCount, recs, cnts);
      a.Load();
      b.Load();
      if (r == RecordResult::Corrupt) return false;
    }
    if (R + 1 == 0 || !a.MoveTo(R + 1, corrupt) || !b.MoveTo(R + 1, corrupt)) break;
  }
  a.Store();
  b.Store();
  return !corrupt;
}

// The steps of EvaluateSegments for N one-character segments (風*中*天) on
// bare pointers: v the values, p and e each entry's place and end. Returns
// the matches counted (without counts, 1 at the first); `failed` tells of a
// number running past its entry, the matches before it counted.
template <size_t N>
uint32_t SegmentSteps(std::array<uint32_t, N>& v, std::array<const uint8_t*, N>& p,
                      const std::array<const uint8_t*, N>& e, bool count, bool& failed) {
  uint32_t n = 0;
  for (;;) {
    uint32_t T = v[0];
    size_t F = 0;
    bool fail = false;
    // Order check: segments in keyword order, at most 300 characters apart.
#pragma GCC unroll 4
    for (size_t s = 0; s + 1 < N; ++s) {
      const uint32_t a = v[s], b = v[s + 1];
      if (b < a) {
        T = 0;
        for (size_t j = 0; j <= s; ++j) T = std::max(T, v[j]);
        F = s;
        fail = true;
        break;
      }
      if (b - a > kMaxWildcardGap) {
        T = b - kMaxWildcardGap;
        F = s;
        fail = true;
        break;
      }
    }
    if (!fail) {
      if (!count) return 1;
      ++n;
      if (T == UINT32_MAX) return n;  // cannot advance (a damaged list)
      T = T + 1;
      F = 0;
    }
    // Advance every character from F on that lies below T by one occurrence.
#pragma GCC unroll 4
    for (size_t j = 0; j < N; ++j) {
      if (j < F || v[j] >= T) continue;
      if (!BareNumber(p[j], e[j], v[j], failed)) return n;
    }
  }
}

// "*" between N one-character segments on lists of their own (風*中*天): the
// lockstep walk (every list moves up to the furthest) and the steps at each
// record all hold, in one loop on the lanes, as WalkStarPair does for two.
// Same moves, reads and results as the general walk. False where a list
// breaks the format.
template <size_t N>
bool WalkSegments(std::vector<KeyChar>& ch, const std::vector<Segment>& segs, bool count,
                  std::vector<uint32_t>& recs, std::vector<uint32_t>& cnts) {
  auto lanes = [&]<size_t... I>(std::index_sequence<I...>) { return std::array<Lane, N>{Lane(ch[I].cur)...}; };
  std::array<Lane, N> L = lanes(std::make_index_sequence<N>{});
  std::array<uint32_t, N> base;
  for (size_t j = 0; j < N; ++j) base[j] = ch[j].base;
  auto storeAll = [&] {
    for (const Lane& l : L) l.Store();
  };
  Matches matches(recs, cnts, count);
  bool corrupt = false;
  for (;;) {
    const uint32_t R = L[0].record;
    bool same = true;
    uint32_t target = R;
#pragma GCC unroll 4
    for (size_t j = 0; j < N; ++j) {
      same &= L[j].record == R;
      target = std::max(target, L[j].record);
    }
    if (same) {
      bool inBlocks = true;
#pragma GCC unroll 4
      for (size_t j = 0; j < N; ++j) inBlocks &= L[j].InBlock();
      if (inBlocks) {
        std::array<const uint8_t*, N> p, e;
        std::array<uint32_t, N> v;
        bool failed = false, first = true;
#pragma GCC unroll 4
        for (size_t j = 0; j < N; ++j) {
          // The first positions (every entry holds one: EnterEntry refuses none).
          p[j] = L[j].pos;
          e[j] = L[j].end;
          v[j] = 0;
          if (!BareNumber(p[j], e[j], v[j], failed)) first = false;
          v[j] += base[j];
        }
        matches.Add(R, first ? SegmentSteps<N>(v, p, e, count, failed) : 0);
#pragma GCC unroll 4
        for (size_t j = 0; j < N; ++j) {
          L[j].pos = p[j];
        }
        if (failed) {
          storeAll();
          return false;
        }
      } else {
        storeAll();
        matches.Flush();
        const RecordResult r = EvaluateRecord(ch, segs, R, count, recs, cnts);
        for (Lane& l : L) l.Load();
        if (r == RecordResult::Corrupt) return false;
      }
      target = R + 1;
      if (target == 0) break;
    }
    bool moved = true;
#pragma GCC unroll 4
    for (size_t j = 0; j < N && moved; ++j) moved = L[j].MoveTo(target, corrupt);
    if (!moved) break;
  }
  storeAll();
  return !corrupt;
}

}  // namespace

bool WalkSingleSegments(std::vector<KeyChar>& ch, const std::vector<Segment>& segs, bool count,
                        std::vector<uint32_t>& recs, std::vector<uint32_t>& cnts) {
  if (ch.size() == 2)
    return count ? WalkStarPair<true>(ch, segs, recs, cnts) : WalkStarPair<false>(ch, segs, recs, cnts);
  if (ch.size() == 3) return WalkSegments<3>(ch, segs, count, recs, cnts);
  return WalkSegments<4>(ch, segs, count, recs, cnts);
}

}  // namespace tenseki::eval
