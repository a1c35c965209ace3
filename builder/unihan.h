// Variant-character groups from Unicode's Unihan variant data
// (Unihan_Variants.txt, uncompressed). Groups are disjoint and small.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tenseki::builder {

// Largest group the builder makes: keeps hit-page expansions tractable.
constexpr size_t kMaxGroupSize = 5;

struct VariantEdge {
  uint32_t a, b;
  int rank;  // 0 simplified/traditional, 1 z-variant, 2 semantic variant
};

struct VariantStats {
  size_t edges = 0;         // pairs read (both characters indexed)
  size_t skippedByCap = 0;  // pairs left out because a group would grow too big
};

// Parses the relations the builder uses: kTraditionalVariant and
// kSimplifiedVariant, kZVariant, kSemanticVariant. Pairs with a character that
// has no index slot are left out. False with a reason on a malformed file.
bool ReadUnihanVariants(const std::string& path, std::vector<VariantEdge>& edges,
                        std::string* error);

// Joins characters into disjoint groups, relation by relation in rank order
// (and file order within a rank), never letting a group pass `cap` members.
// Members ascend by code point; groups are ordered by their first member.
std::vector<std::vector<uint32_t>> MakeVariantGroups(const std::vector<VariantEdge>& edges,
                                                     size_t cap, VariantStats* stats);

}  // namespace tenseki::builder
