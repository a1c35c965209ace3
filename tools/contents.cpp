/*
 * Builds a parent-child tree of catalogue entries from their levels and record ranges, then labels
 * search hits with the category, book and volume that cover each record. ContentsTree links each
 * entry under the latest reachable entry one level up and marks which nodes' children can be
 * bisected. FirstChild and FirstGrandchild find the covering node, and BuildResults turns each
 * record into a ResultRow with a page number, sorted by page.
 */
#include "tools/contents.h"

#include <algorithm>

#include "core/codeconverter.h"

namespace tenseki::cli {

// docID is one-based, so d + 1 is compared: docID 5 and docNo 3 cover the zero-based records 4 to
// 6.
bool Node::Contains(uint32_t d) const {
  const uint32_t first = static_cast<uint32_t>(docID);
  const uint32_t last = static_cast<uint32_t>(docID) + static_cast<uint32_t>(docNo) - 1;
  return first <= d + 1 && d + 1 <= last;
}

ContentsTree::ContentsTree(const std::vector<CatalogueEntry>& entries) {
  m_root.name = u"root";
  // latest[k] holds the last reachable node at level k, and latest[0] is the root, so level-1
  // entries hang from it; levels outside 1 to 19 get no parent.
  Node* latest[20] = {};
  latest[0] = &m_root;
  for (size_t i = 0; i < entries.size(); ++i) {
    const CatalogueEntry& e = entries[i];
    auto node = std::make_unique<Node>();
    node->name = EntryName(e);
    node->utf8 = Utf16ToUtf8(node->name);
    node->level = e.level;
    node->docID = e.docID;
    node->docNo = e.docNo;
    node->curFileName = e.curFileName;
    // Slots are one-based in entry order, matching Slot().
    node->slot = static_cast<int32_t>(i + 1);
    // The latest node one level up that the tree reaches (orphans are not
    // reachable and parent nothing).
    if (e.level >= 1 && e.level < 20) {
      node->parent = latest[e.level - 1];
      // An orphan is never recorded as latest, so no later entry attaches under it.
      if (node->parent) latest[e.level] = node.get();
    }
    if (node->parent) node->parent->children.push_back(node.get());
    m_nodes.push_back(std::move(node));
  }
  auto orderedChildren = [](const Node& n) {
    for (size_t i = 0; i < n.children.size(); ++i) {
      const Node* c = n.children[i];
      if (c->docNo <= 0 || c->docID <= 0) return false;  // empty or odd ranges: scan
      // int64 keeps docID + docNo - 1 from overflowing; a child starting at or before the previous
      // child's last record means overlap or disorder, so lookups fall back to a linear scan.
      if (i && int64_t{c->docID} <= int64_t{n.children[i - 1]->docID} + n.children[i - 1]->docNo - 1)
        return false;
    }
    return true;
  };
  m_root.ordered = orderedChildren(m_root);
  for (auto& n : m_nodes) n->ordered = orderedChildren(*n);
}

const Node* ContentsTree::Slot(int32_t slot) const {
  if (slot < 1 || static_cast<size_t>(slot) > m_nodes.size()) return nullptr;
  return m_nodes[static_cast<size_t>(slot) - 1].get();
}

namespace {

const Node* FirstChild(const Node* n, uint32_t d) {
  if (!n) return nullptr;
  if (n->ordered) {
    // The last child starting at or before record d + 1 is the only candidate.
    auto it = std::upper_bound(n->children.begin(), n->children.end(), int64_t{d} + 1,
                               [](int64_t v, const Node* c) { return v < c->docID; });
    if (it == n->children.begin()) return nullptr;
    const Node* c = *(it - 1);
    return c->Contains(d) ? c : nullptr;
  }
  // Unordered children: the first in entry order that covers d wins.
  for (const Node* c : n->children)
    if (c->Contains(d)) return c;
  return nullptr;
}

const Node* FirstGrandchild(const Node* n, uint32_t d) {
  if (!n) return nullptr;
  // Grandchildren are always scanned, since ordered only describes a node's direct children.
  for (const Node* c : n->children)
    for (const Node* g : c->children)
      if (g->Contains(d)) return g;
  return nullptr;
}

}  // namespace

std::vector<ResultRow> BuildResults(const ContentsTree& tree, const Node* range,
                                    const std::vector<uint32_t>& records,
                                    const std::vector<uint32_t>& counts, uint64_t& occurrences) {
  std::vector<ResultRow> rows;
  rows.reserve(records.size());
  occurrences = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    const uint32_t d = records[i];
    ResultRow row;
    const Node* volume = nullptr;
    if (!range) {
      // The whole collection: the first category, book and volume covering d.
      const Node* category = FirstChild(&tree.Root(), d);
      const Node* book = FirstChild(category, d);
      volume = FirstChild(book, d);
      row.category = category;
      row.book = book;
    } else {
      // A dropped record still advances i, so counts stays aligned with records.
      if (!range->Contains(d)) continue;
      const Node* parent = range->parent;
      const Node* grand = parent ? parent->parent : nullptr;
      // A range at any other level gives no labels and leaves page at 0.
      if (range->level == 1) {
        row.category = range;
        row.book = FirstChild(range, d);
        volume = FirstGrandchild(range, d);
      } else if (range->level == 2) {
        row.category = parent;
        row.book = range;
        volume = FirstChild(range, d);
      } else if (range->level == 3) {
        row.category = grand;
        row.book = parent;
        volume = range;
      }
    }
    if (volume) {
      row.volume = volume;
      // curFileName is the page of the volume's first record: docID 5, curFileName 1 and d 6 give
      // 6 + 1 + 1 - 5 = 3.
      row.page = d + volume->curFileName + 1 - static_cast<uint32_t>(volume->docID);
    }
    row.record = d;
    // Missing counts read as 0 and add nothing to occurrences.
    row.count = i < counts.size() ? counts[i] : 0;
    occurrences += row.count;
    rows.push_back(std::move(row));
  }
  // Stable by page: sort (page, position) keys, then place the rows.
  std::vector<uint64_t> keys(rows.size());
  // The row index fills the low 32 bits, so equal pages keep their original order: page 3 at row 2
  // gives (3 << 32) | 2.
  for (size_t i = 0; i < rows.size(); ++i) keys[i] = uint64_t{rows[i].page} << 32 | i;
  std::sort(keys.begin(), keys.end());
  std::vector<ResultRow> sorted(rows.size());
  for (size_t i = 0; i < keys.size(); ++i) sorted[i] = rows[keys[i] & 0xFFFFFFFF];
  return sorted;
}

}  // namespace tenseki::cli
