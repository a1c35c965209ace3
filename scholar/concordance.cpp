/*
 * Orders concordance lines and builds them from a page's occurrences. Collection order compares
 * record, offset and anchor directly. The context orders first build code-point keys once per
 * line, then sort the keys and move each line once into its new place.
 */
#include "scholar/concordance.h"

#include <algorithm>
#include <numeric>
#include <tuple>

namespace tenseki::scholar {

namespace {

// Surrogate pairs become single code points so keys compare by code point; reversed for left
// context, so "ABC" keys as "CBA", nearest character first.
std::u32string CodePoints(std::u16string_view s, bool reversed) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (SurrogatePairAt(s, i)) {
      c = CombineSurrogates(c, s[i + 1]);
      ++i;
    }
    out.push_back(c);
  }
  if (reversed) std::reverse(out.begin(), out.end());
  return out;
}

// Ties on record and offset fall back to the anchor.
bool CollectionLess(const ConcordanceLine& a, const ConcordanceLine& b) {
  return std::tie(a.record, a.occ.offset, a.occ.anchor) < std::tie(b.record, b.occ.offset, b.occ.anchor);
}

}  // namespace

void SortConcordance(std::vector<ConcordanceLine>& lines, ConcordanceOrder order) {
  if (order == ConcordanceOrder::Collection) {
    std::stable_sort(lines.begin(), lines.end(), CollectionLess);
    return;
  }
  // Keys are made once per line, then the lines move once.
  struct Key {
    std::u32string first, second;
    // The line's original position, used for the collection tie-break and the final move.
    size_t index;
  };
  std::vector<Key> keys(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    const Occurrence& o = lines[i].occ;
    Key& k = keys[i];
    k.index = i;
    switch (order) {
      case ConcordanceOrder::Left:
        k.first = CodePoints(o.left, true);
        k.second = CodePoints(o.hit, false);
        break;
      case ConcordanceOrder::Right:
        k.first = CodePoints(o.right, false);
        k.second = CodePoints(o.hit, false);
        break;
      // The Hit order leaves `second` empty, so equal hits tie straight to collection order.
      default:
        k.first = CodePoints(o.hit, false);
        break;
    }
  }
  std::stable_sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
    if (int c = a.first.compare(b.first)) return c < 0;
    if (int c = a.second.compare(b.second)) return c < 0;
    return CollectionLess(lines[a.index], lines[b.index]);
  });
  std::vector<ConcordanceLine> sorted;
  sorted.reserve(lines.size());
  // Each line is moved from exactly once, since the keys hold every index once.
  for (const Key& k : keys) sorted.push_back(std::move(lines[k.index]));
  lines = std::move(sorted);
}

void AppendLines(const PageHits& hits, uint32_t row, uint32_t record,
                 std::vector<ConcordanceLine>& lines) {
  // Occurrences keep their page order; each line copies its occurrence.
  for (const Occurrence& o : hits.occurrences) lines.push_back(ConcordanceLine{row, record, o});
}

const Occurrence* FirstOccurrence(const PageHits& hits) {
  for (const Occurrence& o : hits.occurrences)
    if (o.anchor == 0) return &o;
  return nullptr;
}

}  // namespace tenseki::scholar
