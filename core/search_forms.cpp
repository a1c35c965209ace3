// Forms left out of variant searches: a keyword whose character's group holds
// an excluded form is searched once per combination of the allowed members,
// each on its own slot, and the results united.
#include <algorithm>
#include <numeric>

#include "core/index.h"
#include "core/slots.h"

// Sorted and deduplicated so every later look-up can binary-search it. Only a call with
// nextQueryOnly false records the list in m_markedExclusions. m_ownSlotForms gets every member of
// each variant group that holds at least one excluded form, sorted and deduplicated for
// TakesOwnSlot.
void CIndex::SetExcludedForms(std::vector<uint32_t> codePoints, bool nextQueryOnly) {
  std::sort(codePoints.begin(), codePoints.end());
  codePoints.erase(std::unique(codePoints.begin(), codePoints.end()), codePoints.end());
  m_excludedForms = std::move(codePoints);
  if (!nextQueryOnly) m_markedExclusions = m_excludedForms;
  m_ownSlotForms.clear();
  for (const auto& group : m_variantGroups)
    if (std::any_of(group.begin(), group.end(), [&](uint32_t m) {
          return std::binary_search(m_excludedForms.begin(), m_excludedForms.end(), m);
        }))
      m_ownSlotForms.insert(m_ownSlotForms.end(), group.begin(), group.end());
  std::sort(m_ownSlotForms.begin(), m_ownSlotForms.end());
  m_ownSlotForms.erase(std::unique(m_ownSlotForms.begin(), m_ownSlotForms.end()), m_ownSlotForms.end());
}

// True only while m_bOwnSlots is set, which SearchAllowedForms does around its keyword searches.
bool CIndex::TakesOwnSlot(uint32_t cp) const {
  return m_bOwnSlots && std::binary_search(m_ownSlotForms.begin(), m_ownSlotForms.end(), cp);
}

// False means search the keyword normally, with whole groups. True with an empty `out` means some
// character has no allowed form left.
bool CIndex::AllowedCombinations(std::u16string_view keyword, std::vector<std::u16string>& out) const {
  out.clear();
  if (m_excludedForms.empty()) return false;
  auto excluded = [&](uint32_t cp) {
    return std::binary_search(m_excludedForms.begin(), m_excludedForms.end(), cp);
  };
  // Each character's alternatives: itself, or the allowed members of its group.
  std::vector<std::vector<std::u16string>> alts;
  bool touched = false, none = false;
  uint64_t product = 1;
  for (size_t i = 0; i < keyword.size();) {
    size_t units = 1;
    const uint32_t cp = tenseki::CodePointAt(keyword, i, units);
    std::vector<std::u16string> a;
    uint32_t slot = 0;
    // Wildcards are never replaced by variants; they stay as written.
    const bool wild = cp == u'*' || cp == u'?' || cp == 0xFF1F;
    if (!wild && FindVariantSlot(cp, slot)) {
      const auto& group = m_variantGroups[slot - kVariantSlotBase];
      if (std::any_of(group.begin(), group.end(), excluded)) {
        touched = true;
        for (uint32_t m : group)
          if (!excluded(m)) tenseki::AppendUtf16(a.emplace_back(), m);
        none = none || a.empty();
      }
    }
    // An untouched character, or a wildcard, has one alternative: its own UTF-16 units.
    if (a.empty()) a.emplace_back(keyword.substr(i, units));
    product *= a.size();
    // Returns before anything reaches `out`. Example: three touched characters with four allowed
    // forms each give 64 combinations; past kMaxFormCombinations the keyword is searched with
    // whole groups.
    if (product > kMaxFormCombinations) return false;  // whole groups
    alts.push_back(std::move(a));
    i += units;
  }
  // Untouched returns false; touched with an empty alternative list returns true with no
  // combinations.
  if (!touched || none) return touched;
  // Odometer order, the first character slowest.
  std::vector<size_t> pick(alts.size(), 0);
  // Example: alternatives {A,B} then {X,Y} give AX, AY, BX, BY, because the last index advances
  // first and carries leftward.
  for (uint64_t n = 0; n < product; ++n) {
    std::u16string& form = out.emplace_back();
    for (size_t k = 0; k < alts.size(); ++k) form += alts[k][pick[k]];
    for (size_t k = alts.size(); k-- > 0;) {
      if (++pick[k] < alts[k].size()) break;
      pick[k] = 0;
    }
  }
  return true;
}

int32_t CIndex::SearchAllowedForms(const std::vector<std::u16string>& combinations, int32_t merge, bool count) {
  // Intersecting with an empty hit list can only stay empty, so nothing is searched.
  if (merge == MERGE_INTERSECT && m_hitRecords.empty()) return 0;
  if (combinations.empty()) {  // every form of a character left out: no match
    // Union with nothing leaves the earlier hits as they are; replace and intersect end empty.
    if (merge != MERGE_UNION) {
      m_hitRecords.clear();
      m_hitCounts.clear();
      m_nHits = 0;
    }
    return merge == MERGE_UNION ? m_nHits : 0;
  }
  // Set for the searches below so each allowed form is looked up on its own slot; cleared on both
  // return paths.
  m_bOwnSlots = true;
  if (merge == MERGE_UNION) {
    // A position matches one combination only: the united counts add exactly.
    for (const std::u16string& c : combinations) SearchKeyword(c, MERGE_UNION, count, true);
    m_bOwnSlots = false;
    return m_nHits;
  }
  std::vector<uint32_t> heldRecords, heldCounts;
  // The earlier hits are set aside so the combinations can be united from an empty list.
  if (merge == MERGE_INTERSECT) {
    heldRecords.swap(m_hitRecords);
    heldCounts.swap(m_hitCounts);
  }
  m_hitRecords.clear();
  m_hitCounts.clear();
  m_nHits = 0;
  for (size_t i = 0; i < combinations.size(); ++i)
    SearchKeyword(combinations[i], i ? MERGE_UNION : MERGE_REPLACE, count, true);
  m_bOwnSlots = false;
  // Ascending, as a keyword's own result is, for the intersections after it.
  std::vector<uint32_t> order(m_hitRecords.size());
  std::iota(order.begin(), order.end(), 0u);
  // Sorts an index permutation, not the records themselves, so each count stays paired with its
  // record.
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return m_hitRecords[a] < m_hitRecords[b]; });
  const bool withCounts = m_hitCounts.size() == m_hitRecords.size();
  std::vector<uint32_t> recs(order.size()), cnts(withCounts ? order.size() : 0);
  for (size_t i = 0; i < order.size(); ++i) {
    recs[i] = m_hitRecords[order[i]];
    if (withCounts) cnts[i] = m_hitCounts[order[i]];
  }
  if (merge == MERGE_REPLACE) {
    m_hitRecords.swap(recs);
    m_hitCounts.swap(cnts);
  } else {
    m_hitRecords.swap(heldRecords);
    m_hitCounts.swap(heldCounts);
    // MergeResult receives a count for each record, zeros when the searches kept none.
    if (!withCounts) cnts.assign(recs.size(), 0);
    MergeResult(MERGE_INTERSECT, count, recs, cnts);
  }
  // Counts are dropped when the caller did not ask for them.
  if (!count) m_hitCounts.clear();
  m_nHits = static_cast<int32_t>(m_hitRecords.size());
  return m_nHits;
}
