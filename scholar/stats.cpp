#include "scholar/stats.h"

#include <algorithm>
#include <numeric>

#include "scholar/catalogue_tree.h"

namespace tenseki::scholar {

namespace {

struct Hits {
  std::vector<uint32_t> records;  // ascending
  std::vector<uint64_t> prefix;   // prefix[i] = sum of the counts of records[0..i)

  // Pages and occurrences of records in [first, last] (zero-based, inclusive).
  std::pair<uint32_t, uint64_t> In(int64_t first, int64_t last) const {
    if (last < first || last < 0 || first > int64_t{UINT32_MAX}) return {0, 0};
    auto lo = std::lower_bound(records.begin(), records.end(), uint32_t(std::max<int64_t>(first, 0)));
    auto hi = std::upper_bound(records.begin(), records.end(),
                               uint32_t(std::min<int64_t>(last, UINT32_MAX)));
    size_t a = size_t(lo - records.begin()), b = size_t(hi - records.begin());
    return {uint32_t(b - a), prefix[b] - prefix[a]};
  }
};

void Fill(StatNode& node, const CatalogueNode& from, const Hits& hits, int depth) {
  node.slot = from.slot;
  node.level = from.level;
  node.name = from.name;
  const int64_t first = int64_t{from.docID} - 1;
  auto [pages, occurrences] = hits.In(first, first + int64_t{from.docNo} - 1);
  node.pages = pages;
  node.occurrences = occurrences;
  if (pages == 0 || depth > 64) return;
  for (const auto& c : from.children) {
    StatNode child;
    Fill(child, *c, hits, depth + 1);
    if (child.pages > 0) node.children.push_back(std::move(child));
  }
}

}  // namespace

StatNode HitStatistics(const std::vector<CatalogueEntry>& entries, int32_t rangeSlot,
                       const std::vector<uint32_t>& records, const std::vector<uint32_t>& counts) {
  Hits hits;
  std::vector<size_t> order(records.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return records[a] < records[b]; });
  hits.records.reserve(records.size());
  hits.prefix.assign(1, 0);
  for (size_t i : order) {
    hits.records.push_back(records[i]);
    hits.prefix.push_back(hits.prefix.back() + (i < counts.size() ? counts[i] : 0));
  }

  // The contents tree the window shows; a range is its slot's own node.
  const CatalogueTree tree(entries);
  StatNode root;
  if (const CatalogueNode* node = rangeSlot >= 1 && size_t(rangeSlot) <= entries.size() ? tree.Slot(rangeSlot)
                                                                                         : nullptr) {
    Fill(root, *node, hits, 0);
    return root;
  }
  for (const auto& c : tree.Root().children) {
    StatNode child;
    Fill(child, *c, hits, 0);
    if (child.pages > 0) {
      root.pages += child.pages;
      root.occurrences += child.occurrences;
      root.children.push_back(std::move(child));
    }
  }
  return root;
}

const StatNode* FindStatNode(const StatNode& root, int32_t slot) {
  if (root.slot == slot) return &root;
  for (const StatNode& c : root.children)
    if (const StatNode* found = FindStatNode(c, slot)) return found;
  return nullptr;
}

}  // namespace tenseki::scholar
