/*
 * Maps document numbers to catalogue nodes and their names. Each ContentsNodeTag covers the
 * one-based document range docID to docID + docNo - 1. Lookups over a node's children or
 * grandchildren are built on first use and kept. Prepare decides whether Find may binary-search
 * them or must scan. LabelHit uses these lookups, or the parent links, to name the category, book
 * and volume of a document according to the level of the range it starts from. FindParentNode and
 * FindNodeForEntry are plain tree walks.
 */
#include "panel/contents.h"

#include <algorithm>
#include <utility>

namespace {
uint32_t Low(const ContentsNodeTag& n) { return static_cast<uint32_t>(n.docID); }
uint32_t High(const ContentsNodeTag& n) {
  // Inclusive and unsigned: docID 10 with docNo 3 covers 10 to 12, while docNo 0 makes High fall
  // below Low.
  return static_cast<uint32_t>(n.docID) + static_cast<uint32_t>(n.docNo) - 1u;
}
}  // namespace

std::unique_ptr<ContentsNodeTag> ContentsNodeTag::FromEntry(const CatalogueEntry& e) {
  auto node = std::make_unique<ContentsNodeTag>();
  std::u16string name = tenseki::EntryName(e);
  node->name = QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()));
  node->level = e.level;
  node->docID = e.docID;
  node->docNo = e.docNo;
  node->curFileName = e.curFileName;
  return node;
}

bool ContentsNodeTag::Contains(uint32_t d) const {
  // d is zero-based and the ranges are one-based, so d = 9 tests 10, which lies inside 10 to 12.
  uint32_t r = d + 1u;
  return Low(*this) <= r && r <= High(*this);
}

bool ContentsNodeTag::Matches(const CatalogueEntry& e) const {
  return level == e.level && docID == e.docID && docNo == e.docNo && curFileName == e.curFileName;
}

void ContentsNodeTag::Prepare(Lookup& lookup) {
  // Binary search is exact only when every range is proper (no wrap-around)
  // and the ranges ascend without overlapping: then the first node covering d
  // is the only one.
  const auto& v = lookup.nodes;
  bool ordered = true;
  for (size_t i = 0; i < v.size() && ordered; ++i) {
    // Ranges that are empty, start below zero or wrap make the list unordered.
    if (v[i]->docNo < 1 || v[i]->docID < 0 || Low(*v[i]) > High(*v[i])) ordered = false;
    // Touching or overlapping the previous range, or a range that starts lower than the previous
    // one, also makes it unordered.
    if (i > 0 && High(*v[i - 1]) >= Low(*v[i])) ordered = false;
  }
  lookup.ordered = ordered;
}

const ContentsNodeTag* ContentsNodeTag::Find(const Lookup& lookup, uint32_t d) {
  const auto& v = lookup.nodes;
  if (!lookup.ordered) {
    // Without ordering, the first node in stored order whose range contains d is returned.
    for (const ContentsNodeTag* n : v)
      if (n->Contains(d)) return n;
    return nullptr;
  }
  uint32_t r = d + 1u;
  // upper_bound finds the first node starting after r, so only the node before it can contain r.
  // With starts 1, 10 and 20 and r = 12, that is the node starting at 10; Contains still rejects r
  // if it falls in a gap.
  auto it = std::upper_bound(v.begin(), v.end(), r,
                             [](uint32_t x, const ContentsNodeTag* n) { return x < Low(*n); });
  // r lies below every range.
  if (it == v.begin()) return nullptr;
  const ContentsNodeTag* n = *(it - 1);
  return n->Contains(d) ? n : nullptr;
}

const ContentsNodeTag* ContentsNodeTag::FirstChildContaining(uint32_t d) const {
  // The lookup is built on first call and then reused, so it reflects the children as they were at
  // that time.
  if (!m_children) {
    m_children = std::make_unique<Lookup>();
    for (const auto& c : children) m_children->nodes.push_back(c.get());
    Prepare(*m_children);
  }
  return Find(*m_children, d);
}

const ContentsNodeTag* ContentsNodeTag::FirstGrandchildContaining(uint32_t d) const {
  if (!m_grandchildren) {
    m_grandchildren = std::make_unique<Lookup>();
    // Grandchildren are concatenated across all children, and Prepare checks the order of that
    // whole sequence.
    for (const auto& c : children)
      for (const auto& g : c->children) m_grandchildren->nodes.push_back(g.get());
    Prepare(*m_grandchildren);
  }
  return Find(*m_grandchildren, d);
}

ContentsNodeTag* FindParentNode(ContentsNodeTag* candidate, const ContentsNodeTag* node) {
  if (!candidate || !node) return nullptr;
  // Widening to 64 bits keeps the subtraction of 1 from overflowing.
  if (int64_t{candidate->level} == int64_t{node->level} - 1) return candidate;
  // The last answer in pre-order: walk the children from the last one and take
  // the first that answers. Depth is bounded by the catalogue's 9,999 entries.
  for (auto it = candidate->children.rbegin(); it != candidate->children.rend(); ++it)
    if (ContentsNodeTag* found = FindParentNode(it->get(), node)) return found;
  return nullptr;
}

ContentsNodeTag* FindNodeForEntry(ContentsNodeTag* node, const CatalogueEntry& entry) {
  if (!node) return nullptr;
  // An explicit stack with children pushed in reverse visits nodes in pre-order, first child
  // first, and returns the first match.
  std::vector<ContentsNodeTag*> stack{node};
  while (!stack.empty()) {
    ContentsNodeTag* n = stack.back();
    stack.pop_back();
    if (n->Matches(entry)) return n;
    for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(it->get());
  }
  return nullptr;
}

namespace {
const ContentsNodeTag* AncestorAtLevel(const ContentsNodeTag* n, int32_t level) {
  // The starting node itself counts as its own ancestor.
  for (; n; n = n->pParent)
    if (n->level == level) return n;
  return nullptr;
}
QString NameOf(const ContentsNodeTag* n) { return n ? n->name : QString(); }
}  // namespace

HitLabels LabelHit(const ContentsNodeTag& range, uint32_t d) {
  HitLabels out;
  // The range's level decides which names come from above through parent links and which from
  // below through lookups on d; volume is kept as a node, not a name.
  switch (range.level) {
    case 1:
      out.category = range.name;
      out.book = NameOf(range.FirstChildContaining(d));
      out.volume = range.FirstGrandchildContaining(d);
      break;
    case 2:
      out.category = NameOf(range.pParent);
      out.book = range.name;
      out.volume = range.FirstChildContaining(d);
      break;
    case 3:
      // A missing parent or grandparent yields an empty category instead of a null dereference.
      out.category = NameOf(range.pParent ? range.pParent->pParent : nullptr);
      out.book = NameOf(range.pParent);
      out.volume = &range;
      break;
    default:
      if (range.level < 1) {
        // The root (the whole collection, or a level-less catalogue): walk down
        // from the category to the volume.
        const ContentsNodeTag* category = range.FirstChildContaining(d);
        const ContentsNodeTag* book = category ? category->FirstChildContaining(d) : nullptr;
        out.category = NameOf(category);
        out.book = NameOf(book);
        out.volume = book ? book->FirstChildContaining(d) : nullptr;
      } else {
        // Below a volume: its ancestors name it.
        out.category = NameOf(AncestorAtLevel(&range, 1));
        out.book = NameOf(AncestorAtLevel(&range, 2));
        out.volume = AncestorAtLevel(&range, 3);
      }
      break;
  }
  return out;
}
