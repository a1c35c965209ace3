// The contents tree of a catalogue and the hit labels of the result list, for
// the command-line tool. The tree owns its nodes and never changes once built.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/catalogue.h"

namespace tenseki::cli {

struct Node {
  std::u16string name;
  int32_t level = 0;
  int32_t docID = 0, docNo = 0;
  uint16_t curFileName = 0;
  int32_t slot = 0;  // one-based catalogue slot; 0 for the root
  Node* parent = nullptr;
  std::vector<Node*> children;
  // True when the node covers the zero-based record d (unsigned compare).
  bool Contains(uint32_t d) const;
};

class ContentsTree {
 public:
  // Builds the tree from entries in file order: each entry's parent is the
  // latest node one level up (none for a level-1 entry, or when there is none).
  explicit ContentsTree(const std::vector<CatalogueEntry>& entries);
  const Node& Root() const { return m_root; }
  // The node of a one-based slot, or null.
  const Node* Slot(int32_t slot) const;
  size_t Size() const { return m_nodes.size(); }

 private:
  Node m_root;
  std::vector<std::unique_ptr<Node>> m_nodes;
};

struct ResultRow {
  std::u16string category, book, volume;
  uint32_t record = 0;
  uint32_t page = 0;
  uint32_t count = 0;
};

// Rows for the hits inside the range node (null: every record, labelled from
// the whole tree), sorted by page number (stable); `occurrences` sums their
// counts.
std::vector<ResultRow> BuildResults(const ContentsTree& tree, const Node* range,
                                    const std::vector<uint32_t>& records,
                                    const std::vector<uint32_t>& counts, uint64_t& occurrences);

}  // namespace tenseki::cli
