// How the hits of a search spread over the catalogue: pages and occurrences per
// category, book and volume. Built from the catalogue entries and a hit list;
// the result is a plain tree of values owned by the caller.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/catalogue.h"

namespace tenseki::scholar {

struct StatNode {
  int32_t slot = 0;  // one-based catalogue slot; 0 for the whole catalogue
  int32_t level = 0;
  std::u16string name;
  uint32_t pages = 0;        // hit pages the node covers
  uint64_t occurrences = 0;  // their occurrences
  std::vector<StatNode> children;  // nodes with at least one hit, in catalogue order
};

// The statistics of the hits (records with their counts, any order) inside the
// node of catalogue slot `rangeSlot` (entries in file order, slot = index + 1);
// slot 0 or one outside the catalogue counts over the whole catalogue. A node
// counts the hit records its own range covers, so its page figure is the number
// of rows a search limited to it lists. The nodes are those of the contents tree
// (CatalogueTree); entries outside it (orphans) are left out.
StatNode HitStatistics(const std::vector<CatalogueEntry>& entries, int32_t rangeSlot,
                       const std::vector<uint32_t>& records, const std::vector<uint32_t>& counts);

// The first node in pre-order with this slot, or null.
const StatNode* FindStatNode(const StatNode& root, int32_t slot);

}  // namespace tenseki::scholar
