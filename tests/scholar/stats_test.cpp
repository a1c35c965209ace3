// Hit statistics over a catalogue: pages and occurrences per node, only nodes
// with hits, any range slot.
#include <gtest/gtest.h>

#include "core/catalogue.h"
#include "core/codeconverter.h"
#include "scholar/stats.h"

using namespace tenseki;
using namespace tenseki::scholar;

namespace {

CatalogueEntry E(const char* name, int32_t level, int32_t docID, int32_t docNo) {
  CatalogueEntry e{};
  EXPECT_TRUE(MakeEntry(Utf8ToUtf16(name), level, docID, docNo, 1, e));
  return e;
}

// "name pages/occurrences" in pre-order, indented by depth.
void Flatten(const StatNode& n, int depth, std::vector<std::string>& out) {
  out.push_back(std::string(size_t(depth) * 2, ' ') + Utf16ToUtf8(n.name) + " " +
                std::to_string(n.pages) + "/" + std::to_string(n.occurrences));
  for (const StatNode& c : n.children) Flatten(c, depth + 1, out);
}
std::vector<std::string> Flat(const StatNode& n) {
  std::vector<std::string> out;
  Flatten(n, 0, out);
  return out;
}

class Stats : public ::testing::Test {
 protected:
  // Slot 1 is an orphan (a book before any category): the tree never reaches it.
  std::vector<CatalogueEntry> entries = {
      E("孤", 2, 1, 1),   E("經", 1, 1, 6), E("論語", 2, 1, 4), E("學而", 3, 1, 2),
      E("為政", 3, 3, 2), E("孟子", 2, 5, 2), E("梁惠王", 3, 5, 2), E("史", 1, 7, 2),
      E("史記", 2, 7, 2), E("本紀", 3, 7, 2),
  };
  std::vector<uint32_t> records = {5, 0, 2, 7, 1};
  std::vector<uint32_t> counts = {1, 2, 3, 4, 5};
};

TEST_F(Stats, WholeCatalogue) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Flat(HitStatistics(entries, 0, records, counts)),
            (V{" 5/15", "  經 4/11", "    論語 3/10", "      學而 2/7", "      為政 1/3",
               "    孟子 1/1", "      梁惠王 1/1", "  史 1/4", "    史記 1/4", "      本紀 1/4"}));
  // A slot past the catalogue counts the whole catalogue too.
  EXPECT_EQ(HitStatistics(entries, 99, records, counts).pages, 5u);
}

TEST_F(Stats, RangesAndNodesWithoutHits) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Flat(HitStatistics(entries, 3, records, counts)),
            (V{"論語 3/10", "  學而 2/7", "  為政 1/3"}));
  StatNode volume = HitStatistics(entries, 4, records, counts);
  EXPECT_EQ(Flat(volume), (V{"學而 2/7"}));
  EXPECT_EQ(volume.slot, 4);
  EXPECT_EQ(volume.level, 3);
  // Only nodes with hits appear; a range without hits is its node alone.
  EXPECT_EQ(Flat(HitStatistics(entries, 2, {0}, {9})), (V{"經 1/9", "  論語 1/9", "    學而 1/9"}));
  EXPECT_EQ(Flat(HitStatistics(entries, 8, {0}, {9})), (V{"史 0/0"}));
  // Missing counts count as 0; an empty catalogue has only the root.
  EXPECT_EQ(Flat(HitStatistics(entries, 10, {6, 7}, {2})), (V{"本紀 2/2"}));
  EXPECT_EQ(Flat(HitStatistics({}, 0, records, counts)), (V{" 0/0"}));
}

TEST_F(Stats, FindNode) {
  StatNode root = HitStatistics(entries, 0, records, counts);
  const StatNode* n = FindStatNode(root, 7);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(Utf16ToUtf8(n->name), "梁惠王");
  EXPECT_EQ(FindStatNode(root, 1), nullptr);  // the orphan
  EXPECT_EQ(FindStatNode(root, 0), &root);
}

}  // namespace
