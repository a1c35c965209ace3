#include "scholar/stats.h"

#include <algorithm>
#include <numeric>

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

struct Tree {
  std::vector<std::vector<size_t>> children;  // by entry index; last slot: top level
};

void Fill(StatNode& node, size_t index, const std::vector<CatalogueEntry>& entries, const Tree& tree,
          const Hits& hits, int depth) {
  const CatalogueEntry& e = entries[index];
  node.slot = int32_t(index) + 1;
  node.level = e.level;
  node.name = EntryName(e);
  const int64_t first = int64_t{e.docID} - 1;
  auto [pages, occurrences] = hits.In(first, first + int64_t{e.docNo} - 1);
  node.pages = pages;
  node.occurrences = occurrences;
  if (pages == 0 || depth > 64) return;
  for (size_t c : tree.children[index]) {
    StatNode child;
    Fill(child, c, entries, tree, hits, depth + 1);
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

  // Parents: the latest entry one level up that the tree reaches.
  Tree tree;
  tree.children.resize(entries.size() + 1);
  const size_t top = entries.size();
  std::vector<int64_t> latest(21, -1);
  std::vector<bool> reachable(entries.size(), false);
  for (size_t i = 0; i < entries.size(); ++i) {
    const int32_t level = entries[i].level;
    if (level < 1 || level > 20) continue;
    if (level == 1) {
      tree.children[top].push_back(i);
      reachable[i] = true;
    } else if (latest[size_t(level - 1)] >= 0) {
      tree.children[size_t(latest[size_t(level - 1)])].push_back(i);
      reachable[i] = true;
    }
    if (reachable[i]) latest[size_t(level)] = int64_t(i);
  }

  StatNode root;
  if (rangeSlot >= 1 && size_t(rangeSlot) <= entries.size()) {
    Fill(root, size_t(rangeSlot) - 1, entries, tree, hits, 0);
    return root;
  }
  for (size_t c : tree.children[top]) {
    StatNode child;
    Fill(child, c, entries, tree, hits, 0);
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
