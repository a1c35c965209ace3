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
  std::string utf8;  // the name in UTF-8
  int32_t level = 0;
  int32_t docID = 0, docNo = 0;
  uint16_t curFileName = 0;
  int32_t slot = 0;  // one-based catalogue slot; 0 for the root
  Node* parent = nullptr;
  std::vector<Node*> children;
  // Children ascending by first record and never overlapping: the child that
  // covers a record can be found by bisection.
  bool ordered = true;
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

// A hit's labels point into the tree (null: none).
struct ResultRow {
  const Node* category = nullptr;
  const Node* book = nullptr;
  const Node* volume = nullptr;
  uint32_t record = 0;
  uint32_t page = 0;
  uint32_t count = 0;
};
inline const std::u16string& Name(const Node* n) {
  static const std::u16string empty;
  return n ? n->name : empty;
}
inline const std::string& Utf8Name(const Node* n) {
  static const std::string empty;
  return n ? n->utf8 : empty;
}

// Rows for the hits inside the range node (null: every record, labelled from
// the whole tree), sorted by page number (stable); `occurrences` sums their
// counts.
std::vector<ResultRow> BuildResults(const ContentsTree& tree, const Node* range,
                                    const std::vector<uint32_t>& records,
                                    const std::vector<uint32_t>& counts, uint64_t& occurrences);

}  // namespace tenseki::cli
