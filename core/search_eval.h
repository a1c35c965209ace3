// Evaluation of one keyword over its characters' posting lists, record by
// record: the cursors, the steps at a record all lists hold, and the walks
// that move the lists to those records. Used by query evaluation (search.cpp).
// Damage is found where the cursors' checked reads find it, and reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/breaks.h"
#include "core/postings.h"

namespace tenseki::eval {

// One indexed character of a keyword: its cursor, alignment base and value.
struct KeyChar {
  PostingCursor cur;
  uint32_t base;  // N - 1 - q
  uint32_t v;
  uint32_t lead;  // the first character on the same list (SharedLists, search.cpp)
  uint32_t need;  // for a lead: the keyword's characters on its list
  bool Leads(size_t j) const { return lead == j; }  // j: this character's index
};

struct Segment {
  uint32_t first;
  uint32_t count;
};

enum class RecordResult { Done, Corrupt };

// Moves a cursor to its first entry at or past `target`; false when the list
// ends before it (nothing further can match) or breaks the format (`corrupt`).
inline bool MoveTo(PostingCursor& c, uint32_t target, bool& corrupt) {
  if (c.record < target) c.JumpTowards(target);
  while (c.record < target) {
    if (c.record == c.last) return false;
    if (!c.NextEntry()) {
      corrupt = true;
      return false;
    }
  }
  return true;
}

// Evaluates record R, on which every cursor of `ch` stands; appends the
// record (and its count, with `count`) to recs and cnts when it matches.
RecordResult EvaluateRecord(std::vector<KeyChar>& ch, const std::vector<Segment>& seg, uint32_t R, bool count,
                            std::vector<uint32_t>& recs, std::vector<uint32_t>& cnts);

// What a match may not span on the record evaluated: a break within a
// segment, a piece start anywhere in the match. Segment s covers keyword
// positions spans[s].first..spans[s].second ("?" included) of the n the
// keyword has; a character at keyword position q matched with value v stands
// at record position v - (n - 1) + q.
struct SpanRule {
  const tenseki::BreakMask* breaks = nullptr;
  const tenseki::BreakMask* pieces = nullptr;
  const std::vector<std::pair<uint32_t, uint32_t>>* spans = nullptr;
  uint32_t n = 0;
};

// EvaluateRecord for keywords of two or more characters under a SpanRule:
// the same steps, a match that spans what the rule forbids not counted (its
// offending segment moves on, as after a failed segment check).
RecordResult EvaluateRecordWithin(std::vector<KeyChar>& ch, const std::vector<Segment>& seg,
                                  const SpanRule& rule, uint32_t R, bool count, std::vector<uint32_t>& recs,
                                  std::vector<uint32_t>& cnts);

// The walk of a keyword whose 2..kMaxSingleSegments segments are single
// characters, each on a list of its own, every cursor on its first entry
// ("*" between them: 春*秋, 風*中*天): all its records appended to recs and
// cnts. False where a list breaks the format (what was appended stays).
bool WalkSingleSegments(std::vector<KeyChar>& ch, const std::vector<Segment>& segs, bool count,
                        std::vector<uint32_t>& recs, std::vector<uint32_t>& cnts);
constexpr size_t kMaxSingleSegments = 4;

}  // namespace tenseki::eval
