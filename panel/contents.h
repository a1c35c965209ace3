// The contents node tree built from the catalogue, and the look-ups the panel
// runs on it. A node owns its children; the tree never changes after loading.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/catalogue.h"

struct ContentsNodeTag {
  QString name;
  int32_t level = 0;
  int32_t docID = 0;
  int32_t docNo = 0;
  uint16_t curFileName = 0;
  ContentsNodeTag* pParent = nullptr;  // none for the root and for orphans
  ContentsNodeTag* pPrev = nullptr;    // volumes: previous/next volume under the same book
  ContentsNodeTag* pNext = nullptr;
  std::vector<std::unique_ptr<ContentsNodeTag>> children;  // file order

  static std::unique_ptr<ContentsNodeTag> FromEntry(const CatalogueEntry& e);
  // True when the node covers the zero-based record d (unsigned 32-bit compare).
  bool Contains(uint32_t d) const;
  bool Matches(const CatalogueEntry& e) const;

  // Look-ups for labelling hits, fast on well-formed catalogues (children in
  // ascending, disjoint ranges) and exact on any other: the first child, or
  // the first grandchild in child order, that covers d.
  const ContentsNodeTag* FirstChildContaining(uint32_t d) const;
  const ContentsNodeTag* FirstGrandchildContaining(uint32_t d) const;

 private:
  struct Lookup {
    std::vector<const ContentsNodeTag*> nodes;
    bool ordered = false;  // ascending, disjoint, well-formed ranges: binary search
  };
  static void Prepare(Lookup& lookup);
  static const ContentsNodeTag* Find(const Lookup& lookup, uint32_t d);
  mutable std::unique_ptr<Lookup> m_children;
  mutable std::unique_ptr<Lookup> m_grandchildren;
};

// The candidate when its level is the node's level - 1, else the last non-empty
// answer of its children in order (recursively); none when nothing answers.
ContentsNodeTag* FindParentNode(ContentsNodeTag* candidate, const ContentsNodeTag* node);
// The first node in pre-order from node whose level, docID, docNo and
// curFileName all equal the entry's; none when there is none.
ContentsNodeTag* FindNodeForEntry(ContentsNodeTag* node, const CatalogueEntry& entry);

// Category, book and volume of record d for a search range node; empty names
// and a null volume where the catalogue has no such node.
struct HitLabels {
  QString category;
  QString book;
  const ContentsNodeTag* volume = nullptr;
};
HitLabels LabelHit(const ContentsNodeTag& range, uint32_t d);
