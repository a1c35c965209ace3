// The rows of a search as the scholar tools see them (Qt-free), and the lines of
// a concordance with their orders. Plain values; the caller owns everything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scholar/kwic.h"
#include "scholar/pieces.h"

namespace tenseki::scholar {

// One hit page of a search, labelled as the result list labels it.
struct HitRow {
  std::u16string category, book, volume;
  uint32_t record = 0;  // zero-based store record
  uint32_t page = 0;    // page number inside the volume
  uint32_t count = 0;   // occurrences the index counted on the page
  std::vector<PieceLabel> pieces{};  // the pieces its hits fall in (when known)
};

// One occurrence of a concordance: rows[row] is its page.
struct ConcordanceLine {
  uint32_t row = 0;
  uint32_t record = 0;
  Occurrence occ;
};

enum class ConcordanceOrder {
  Collection,  // record, then place on the page
  Left,        // left context read outward from the hit (the nearest character first)
  Right,       // right context, then the hit
  Hit,         // the matched text (variant forms and wildcards apart), then the place
};

// Stable sort by the order; ties fall back to the collection order. Characters
// compare by code point.
void SortConcordance(std::vector<ConcordanceLine>& lines, ConcordanceOrder order);

// Appends the lines of one page's occurrences for row `row`.
void AppendLines(const PageHits& hits, uint32_t row, uint32_t record,
                 std::vector<ConcordanceLine>& lines);

// The occurrence the result list shows for a page: the one at anchor 0, where
// choosing the row opens the page; null when the page has none.
const Occurrence* FirstOccurrence(const PageHits& hits);

}  // namespace tenseki::scholar
