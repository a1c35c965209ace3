/*
 * Builds the catalogue as a tree of nodes from a flat list of entries and answers which category,
 * book and volume (levels 1, 2 and 3) hold a record. Each node covers one-based record numbers
 * docID through docID + docNo - 1, and zero-based record d is number d + 1. The constructor takes
 * the entries in order and places each one under the node FindParentNode returns. Nodes with no
 * parent are kept as orphans, consecutive volumes of one parent are linked, and every node is kept
 * by its one-based slot. Child and grandchild lookups are built lazily and use binary search only
 * when Prepare finds their ranges ascending and disjoint. BuildResultRows turns a hit list into
 * labelled rows sorted by page.
 */
#include "scholar/catalogue_tree.h"

#include <algorithm>
#include <utility>

#include "core/codeconverter.h"

namespace tenseki::scholar {

namespace {
// Unsigned arithmetic: docNo 0 makes High one below Low, which wraps to UINT32_MAX when docID is
// 0; Prepare treats both as unordered.
uint32_t Low(const CatalogueNode& n) { return static_cast<uint32_t>(n.docID); }
uint32_t High(const CatalogueNode& n) {
  return static_cast<uint32_t>(n.docID) + static_cast<uint32_t>(n.docNo) - 1u;
}
}  // namespace

// Copies the entry's numbers and its name, with a UTF-8 copy of the name; the tree sets slot and
// links.
std::unique_ptr<CatalogueNode> CatalogueNode::FromEntry(const CatalogueEntry& e) {
  auto node = std::make_unique<CatalogueNode>();
  node->name = EntryName(e);
  node->utf8 = Utf16ToUtf8(node->name);
  node->level = e.level;
  node->docID = e.docID;
  node->docNo = e.docNo;
  node->curFileName = e.curFileName;
  return node;
}

// Shifts zero-based d to a one-based number: with docID 10 and docNo 5, numbers 10..14 match, that
// is d 9..13.
bool CatalogueNode::Contains(uint32_t d) const {
  uint32_t r = d + 1u;
  return Low(*this) <= r && r <= High(*this);
}

bool CatalogueNode::Matches(const CatalogueEntry& e) const {
  return level == e.level && docID == e.docID && docNo == e.docNo && curFileName == e.curFileName;
}

// The node's first record is on page curFileName and each later record is one page on: with docID
// 10 and curFileName 1, d = 11 gives 3.
uint32_t CatalogueNode::PageOf(uint32_t d) const {
  return d + curFileName + 1u - static_cast<uint32_t>(docID);
}

void CatalogueNode::Prepare(Lookup& lookup) {
  // Binary search is exact only when every range is proper (no wrap-around)
  // and the ranges ascend without overlapping: then the first node covering d
  // is the only one.
  const auto& v = lookup.nodes;
  bool ordered = true;
  // Stops at the first bad or overlapping range.
  for (size_t i = 0; i < v.size() && ordered; ++i) {
    if (v[i]->docNo < 1 || v[i]->docID < 0 || Low(*v[i]) > High(*v[i])) ordered = false;
    if (i > 0 && High(*v[i - 1]) >= Low(*v[i])) ordered = false;
  }
  lookup.ordered = ordered;
}

// Unordered lists return the first containing node in list order. Ordered ones use upper_bound to
// find the first node starting after r, so the node before it is the only one that can hold r.
const CatalogueNode* CatalogueNode::Find(const Lookup& lookup, uint32_t d) {
  const auto& v = lookup.nodes;
  if (!lookup.ordered) {
    for (const CatalogueNode* n : v)
      if (n->Contains(d)) return n;
    return nullptr;
  }
  uint32_t r = d + 1u;
  auto it = std::upper_bound(v.begin(), v.end(), r,
                             [](uint32_t x, const CatalogueNode* n) { return x < Low(*n); });
  // No node starts at or before r.
  if (it == v.begin()) return nullptr;
  const CatalogueNode* n = *(it - 1);
  return n->Contains(d) ? n : nullptr;
}

// The lookup is built on the first call and kept, so it reflects the children as they were at that
// call.
const CatalogueNode* CatalogueNode::FirstChildContaining(uint32_t d) const {
  if (!m_children) {
    m_children = std::make_unique<Lookup>();
    for (const auto& c : children) m_children->nodes.push_back(c.get());
    Prepare(*m_children);
  }
  return Find(*m_children, d);
}

// The grandchildren of every child are joined child by child, so one search covers them all
// whichever child holds d.
const CatalogueNode* CatalogueNode::FirstGrandchildContaining(uint32_t d) const {
  if (!m_grandchildren) {
    m_grandchildren = std::make_unique<Lookup>();
    for (const auto& c : children)
      for (const auto& g : c->children) m_grandchildren->nodes.push_back(g.get());
    Prepare(*m_grandchildren);
  }
  return Find(*m_grandchildren, d);
}

CatalogueNode* FindParentNode(CatalogueNode* candidate, const CatalogueNode* node) {
  if (!candidate || !node) return nullptr;
  // Widened to 64 bits so subtracting one cannot overflow.
  if (int64_t{candidate->level} == int64_t{node->level} - 1) return candidate;
  // The last answer in pre-order: walk the children from the last one and take
  // the first that answers. Depth is bounded by the catalogue's 9,999 entries.
  for (auto it = candidate->children.rbegin(); it != candidate->children.rend(); ++it)
    if (CatalogueNode* found = FindParentNode(it->get(), node)) return found;
  return nullptr;
}

const CatalogueNode* FindNodeForEntry(const CatalogueNode* node, const CatalogueEntry& entry) {
  if (!node) return nullptr;
  // Children are pushed last first, so the first child is popped next: a pre-order walk that
  // includes the start node.
  std::vector<const CatalogueNode*> stack{node};
  while (!stack.empty()) {
    const CatalogueNode* n = stack.back();
    stack.pop_back();
    if (n->Matches(entry)) return n;
    for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(it->get());
  }
  return nullptr;
}

namespace {
// The node itself counts as its own ancestor.
const CatalogueNode* AncestorAtLevel(const CatalogueNode* n, int32_t level) {
  for (; n; n = n->pParent)
    if (n->level == level) return n;
  return nullptr;
}
}  // namespace

HitLabels LabelHit(const CatalogueNode& range, uint32_t d) {
  HitLabels out;
  switch (range.level) {
    case 1:
      out.category = &range;
      out.book = range.FirstChildContaining(d);
      // The volume is searched among all grandchildren of the category, not only those of the book
      // found above.
      out.volume = range.FirstGrandchildContaining(d);
      break;
    case 2:
      out.category = range.pParent;
      out.book = &range;
      out.volume = range.FirstChildContaining(d);
      break;
    case 3:
      // Null when the volume has no parent.
      out.category = range.pParent ? range.pParent->pParent : nullptr;
      out.book = range.pParent;
      out.volume = &range;
      break;
    default:
      if (range.level < 1) {
        // The root (the whole collection, or a level-less catalogue): walk down
        // from the category to the volume.
        out.category = range.FirstChildContaining(d);
        out.book = out.category ? out.category->FirstChildContaining(d) : nullptr;
        out.volume = out.book ? out.book->FirstChildContaining(d) : nullptr;
      } else {
        // Below a volume: its ancestors name it.
        out.category = AncestorAtLevel(&range, 1);
        out.book = AncestorAtLevel(&range, 2);
        out.volume = AncestorAtLevel(&range, 3);
      }
      break;
  }
  return out;
}

CatalogueTree::CatalogueTree() : m_root(std::make_unique<CatalogueNode>()) {
  m_root->name = u"root";
  m_root->utf8 = "root";
}

CatalogueTree::CatalogueTree(const std::vector<CatalogueEntry>& entries) : CatalogueTree() {
  m_slots.reserve(entries.size());
  CatalogueNode* prevVolume = nullptr;
  for (size_t i = 0; i < entries.size(); ++i) {
    std::unique_ptr<CatalogueNode> owned = CatalogueNode::FromEntry(entries[i]);
    CatalogueNode* node = owned.get();
    // Slots are one-based, in entry order.
    node->slot = static_cast<int32_t>(i + 1);
    // The parent is sought before the node is attached, so each entry is placed using only the
    // entries before it.
    CatalogueNode* parent = FindParentNode(m_root.get(), node);
    if (node->level == 3) {
      // Volumes are linked only when the previous volume has the same parent; prevVolume moves on
      // either way, so a change of parent starts a new chain.
      if (prevVolume && prevVolume->pParent == parent) {
        prevVolume->pNext = node;
        node->pPrev = prevVolume;
      }
      prevVolume = node;
    }
    node->pParent = parent;
    // Moving the unique_ptr leaves the node where it is, so `node` stays valid for m_slots.
    if (parent)
      parent->children.push_back(std::move(owned));
    else
      m_orphans.push_back(std::move(owned));
    m_slots.push_back(node);
  }
}

const CatalogueNode* CatalogueTree::Slot(int32_t slot) const {
  if (slot < 1 || static_cast<size_t>(slot) > m_slots.size()) return nullptr;
  return m_slots[static_cast<size_t>(slot) - 1];
}

const CatalogueNode* CatalogueTree::RangeNode(int32_t slot) const {
  // kCatalogueSlots is an exclusive bound.
  if (slot <= 0 || slot >= kCatalogueSlots) return nullptr;
  const CatalogueNode* own = Slot(slot);
  CatalogueEntry numbers{};
  if (own) {
    numbers.level = own->level;
    numbers.docID = own->docID;
    numbers.docNo = own->docNo;
    numbers.curFileName = own->curFileName;
  }
  // The earliest node in pre-order with the same level, first record, count and first page, so
  // duplicate entries resolve to one node; otherwise the slot's own node.
  const CatalogueNode* first = FindNodeForEntry(m_root.get(), numbers);
  return first ? first : own;
}

std::vector<ResultRow> BuildResultRows(const CatalogueNode& range, const std::vector<uint32_t>& records,
                                       const std::vector<uint32_t>& counts, uint64_t& occurrences) {
  std::vector<ResultRow> rows;
  rows.reserve(records.size());
  occurrences = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    const uint32_t d = records[i];
    // Records outside the range are skipped. Counts pair with records by index, so skipping does
    // not shift them, and a missing count is 0.
    if (!range.Contains(d)) continue;
    const HitLabels labels = LabelHit(range, d);
    ResultRow row;
    row.category = labels.category;
    row.book = labels.book;
    row.volume = labels.volume;
    if (row.volume) row.page = row.volume->PageOf(d);
    row.record = d;
    row.count = i < counts.size() ? counts[i] : 0;
    // Only kept rows add to occurrences.
    occurrences += row.count;
    rows.push_back(row);
  }
  // By page number; equal page numbers keep the order of the hit list. The
  // rows move once, after sorting their 64-bit keys (page, position).
  std::vector<uint64_t> keys(rows.size());
  // Page goes in the high 32 bits and position in the low 32 bits, so an ascending sort orders by
  // page with ties kept in hit order: pages 5, 3, 5 at positions 0, 1, 2 come out as 1, 0, 2.
  for (size_t i = 0; i < keys.size(); ++i) keys[i] = uint64_t{rows[i].page} << 32 | i;
  std::sort(keys.begin(), keys.end());
  std::vector<ResultRow> sorted;
  sorted.reserve(keys.size());
  // The low half gives back the row's position.
  for (uint64_t k : keys) sorted.push_back(rows[k & 0xFFFFFFFFu]);
  return sorted;
}

}  // namespace tenseki::scholar
