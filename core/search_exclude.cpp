// Exclusion: the pages of the excluded keywords, found as "or" finds them
// (without counts), taken out of the hit list the last query left.
#include <algorithm>

#include "core/index.h"

int32_t CIndex::ExcludeSearch(const std::u16string& excluded, bool variants, const std::u16string* query,
                              uint32_t near) {
  if (m_hitRecords.empty() || CountKeywords(excluded) == 0) return m_nHits;
  const WholeGroups whole(*this);
  if (query && WithinPiece()) return ExcludeWithinPieces(excluded, variants, *query, near);
  std::vector<uint32_t> records, counts;
  records.swap(m_hitRecords);
  counts.swap(m_hitCounts);
  const bool corrupt = m_bCorrupt;
  std::u16string q = excluded;
  OrSearch(q, false, variants);
  m_bCorrupt = m_bCorrupt || corrupt;
  // The excluded records as a bit set: one look-up per hit, in any order.
  uint32_t top = 0;
  for (uint32_t r : m_hitRecords) top = std::max(top, r);
  std::vector<uint64_t> gone(m_hitRecords.empty() ? 0 : top / 64 + 1, 0);
  for (uint32_t r : m_hitRecords) gone[r / 64] |= uint64_t{1} << (r % 64);
  m_hitRecords.clear();
  const bool withCounts = counts.size() == records.size();
  size_t kept = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    const uint32_t r = records[i];
    if (r / 64 < gone.size() && (gone[r / 64] >> (r % 64) & 1)) continue;
    records[kept] = r;
    if (withCounts) counts[kept] = counts[i];
    ++kept;
  }
  records.resize(kept);
  if (withCounts) counts.resize(kept);
  m_hitRecords.swap(records);
  m_hitCounts.swap(counts);
  m_nHits = static_cast<int32_t>(m_hitRecords.size());
  return m_nHits;
}
