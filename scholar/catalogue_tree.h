// The contents tree of a catalogue, its look-ups, and the result rows of a search in a range node.
// Qt-free and shared by the window and the CLI; the tree owns its nodes and never changes once built.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/catalogue.h"

namespace tenseki::scholar {

struct CatalogueNode {
  std::u16string name;
  std::string utf8;  // the name in UTF-8
  int32_t level = 0;
  int32_t docID = 0;
  int32_t docNo = 0;
  uint16_t curFileName = 0;
  int32_t slot = 0;                    // one-based catalogue slot; 0 for the root
  CatalogueNode* pParent = nullptr;  // none for the root and for orphans
  CatalogueNode* pPrev = nullptr;    // volumes: previous/next volume under the same parent
  CatalogueNode* pNext = nullptr;
  std::vector<std::unique_ptr<CatalogueNode>> children;  // file order

  static std::unique_ptr<CatalogueNode> FromEntry(const CatalogueEntry& e);
  // True when the node covers the zero-based record d (unsigned 32-bit compare).
  bool Contains(uint32_t d) const;
  bool Matches(const CatalogueEntry& e) const;
  // The page number of the zero-based record d in this volume (32-bit wrap).
  uint32_t PageOf(uint32_t d) const;
  // The page numbers the node covers, first and last.
  int64_t FirstPage() const { return curFileName; }
  int64_t LastPage() const { return int64_t{curFileName} + docNo - 1; }

  // Look-ups for labelling hits, fast on well-formed catalogues (children in
  // ascending, disjoint ranges) and exact on any other: the first child, or
  // the first grandchild in child order, that covers d.
  const CatalogueNode* FirstChildContaining(uint32_t d) const;
  const CatalogueNode* FirstGrandchildContaining(uint32_t d) const;

 private:
  struct Lookup {
    std::vector<const CatalogueNode*> nodes;
    bool ordered = false;  // ascending, disjoint, well-formed ranges: binary search
  };
  static void Prepare(Lookup& lookup);
  static const CatalogueNode* Find(const Lookup& lookup, uint32_t d);
  mutable std::unique_ptr<Lookup> m_children;
  mutable std::unique_ptr<Lookup> m_grandchildren;
};

inline const std::u16string& Name(const CatalogueNode* n) {
  static const std::u16string empty;
  return n ? n->name : empty;
}
inline const std::string& Utf8Name(const CatalogueNode* n) {
  static const std::string empty;
  return n ? n->utf8 : empty;
}

// The candidate when its level is the node's level - 1, else the last non-empty
// answer of its children in order (recursively); none when nothing answers.
CatalogueNode* FindParentNode(CatalogueNode* candidate, const CatalogueNode* node);
// The first node in pre-order from node whose level, docID, docNo and
// curFileName all equal the entry's; none when there is none.
const CatalogueNode* FindNodeForEntry(const CatalogueNode* node, const CatalogueEntry& entry);

// Category, book and volume of record d for a search range node; null where
// the catalogue has no such node.
struct HitLabels {
  const CatalogueNode* category = nullptr;
  const CatalogueNode* book = nullptr;
  const CatalogueNode* volume = nullptr;
};
HitLabels LabelHit(const CatalogueNode& range, uint32_t d);

class CatalogueTree {
 public:
  CatalogueTree();  // the root alone
  // Entries in file order: each goes under FindParentNode's answer from the
  // root, or stays an orphan; volumes are linked to the previous volume when
  // both have the same parent.
  explicit CatalogueTree(const std::vector<CatalogueEntry>& entries);
  const CatalogueNode& Root() const { return *m_root; }
  size_t Size() const { return m_slots.size(); }
  // The node of a one-based slot, or null.
  const CatalogueNode* Slot(int32_t slot) const;
  // The node a search in a slot covers: the first node in pre-order with the
  // slot's numbers, else the slot's own node (an orphan is its own range); a
  // slot past the entries has zero numbers, so the root. Null for slots
  // outside 1..kCatalogueSlots - 1.
  const CatalogueNode* RangeNode(int32_t slot) const;
  size_t Orphans() const { return m_orphans.size(); }

 private:
  std::unique_ptr<CatalogueNode> m_root;
  std::vector<std::unique_ptr<CatalogueNode>> m_orphans;
  std::vector<CatalogueNode*> m_slots;  // slot - 1 -> node
};

// One result row; the labels point into the tree (null: none).
struct ResultRow {
  const CatalogueNode* category = nullptr;
  const CatalogueNode* book = nullptr;
  const CatalogueNode* volume = nullptr;
  uint32_t record = 0;
  uint32_t page = 0;  // 0 without a volume
  uint32_t count = 0;
};

// Rows for the hits (records with their counts) inside the range node, sorted
// by page number, equal pages in hit order; `occurrences` sums their counts.
std::vector<ResultRow> BuildResultRows(const CatalogueNode& range, const std::vector<uint32_t>& records,
                                       const std::vector<uint32_t>& counts, uint64_t& occurrences);

}  // namespace tenseki::scholar
