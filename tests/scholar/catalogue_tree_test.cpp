// The shared contents tree: parents and volume links from catalogue entries,
// range nodes, hit labels, page numbers and the result rows of a range.
#include <gtest/gtest.h>

#include <climits>

#include "core/catalogue.h"
#include "core/codeconverter.h"
#include "scholar/catalogue_tree.h"

using namespace tenseki;
using namespace tenseki::scholar;

namespace {

CatalogueEntry E(const char* name, int32_t level, int32_t docID, int32_t docNo, int first = 1) {
  CatalogueEntry e{};
  EXPECT_TRUE(MakeEntry(Utf8ToUtf16(name), level, docID, docNo, uint16_t(first), e));
  return e;
}

// A node's slot: 0 for the root, -1 for none.
int SlotOf(const CatalogueTree& tree, const CatalogueNode* n) {
  if (!n) return -1;
  return n == &tree.Root() ? 0 : n->slot;
}

TEST(CatalogueTree, ParentsAndVolumeLinks) {
  struct Case {
    const char* what;
    std::vector<CatalogueEntry> entries;
    std::vector<int> parent;  // per slot: 0 root, -1 orphan
    std::vector<int> prev;    // per slot: previous volume, -1 none
  };
  std::vector<CatalogueEntry> deep;  // a chain of 22 levels, one entry each
  std::vector<int> deepParent, none22(22, -1);
  for (int level = 1; level <= 22; ++level) {
    deep.push_back(E("層", level, 1, 1));
    deepParent.push_back(level - 1);
  }
  const std::vector<Case> cases = {
      {"well formed",
       {E("經部", 1, 1, 4), E("論語", 2, 1, 3), E("學而", 3, 1, 2), E("為政", 3, 3, 1), E("孟子", 2, 4, 1),
        E("梁惠王", 3, 4, 1), E("史部", 1, 5, 3), E("史記", 2, 5, 3), E("本紀", 3, 5, 3, 7)},
       {0, 1, 2, 2, 1, 5, 0, 7, 8},
       {-1, -1, -1, 3, -1, -1, -1, -1, -1}},
      {"first entry at level 2: it and its volume have no parent",
       {E("書", 2, 1, 2), E("巻", 3, 1, 2), E("類", 1, 3, 1)},
       {-1, -1, 0},
       {-1, -1, -1}},
      {"the last book one level up, past a category without books",
       {E("A", 1, 1, 10), E("B", 2, 1, 10), E("C", 1, 11, 5), E("V", 3, 1, 10)},
       {0, 1, 0, 2},
       {-1, -1, -1, -1}},
      {"levels outside 1..3",
       {E("零", 0, 1, 1), E("負", -5, 1, 1), E("類", 1, 1, 1), E("深", INT32_MAX, 1, 1), E("低", INT32_MIN, 1, 1)},
       {-1, -1, 0, -1, -1},
       {-1, -1, -1, -1, -1}},
      {"orphan volumes follow each other",
       {E("甲", 3, 1, 1), E("乙", 3, 2, 1)},
       {-1, -1},
       {-1, 1}},
      // Every level nests under the one above it, past the nineteenth too.
      {"22 levels deep", deep, deepParent, none22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CatalogueTree tree(c.entries);
    ASSERT_EQ(tree.Size(), c.entries.size());
    size_t orphans = 0;
    for (size_t i = 0; i < c.entries.size(); ++i) {
      const CatalogueNode* n = tree.Slot(int32_t(i + 1));
      ASSERT_NE(n, nullptr);
      EXPECT_EQ(SlotOf(tree, n->pParent), c.parent[i]) << "slot " << i + 1;
      EXPECT_EQ(SlotOf(tree, n->pPrev), c.prev[i]) << "slot " << i + 1;
      if (n->pPrev) {
        EXPECT_EQ(n->pPrev->pNext, n);
      }
      EXPECT_EQ(n->utf8, Utf16ToUtf8(EntryName(c.entries[i])));
      orphans += c.parent[i] < 0;
    }
    EXPECT_EQ(tree.Orphans(), orphans);
    EXPECT_EQ(tree.Slot(0), nullptr);
    EXPECT_EQ(tree.Slot(int32_t(c.entries.size()) + 1), nullptr);
  }
}

// One catalogue with pages, for labels, pages and rows.
std::vector<CatalogueEntry> Books() {
  return {E("經部", 1, 1, 30),     E("論語", 2, 1, 20),    E("學而", 3, 1, 10, 1),
          E("為政", 3, 11, 10, 1), E("孟子", 2, 21, 10),   E("梁惠王", 3, 21, 10, 5),
          E("節", 4, 21, 5),       E("史部", 1, 31, 10),   E("史記", 2, 31, 10),
          E("本紀", 3, 31, 10, 7), E("乙書", 2, 31, 10),   E("本紀", 3, 31, 10, 7)};
}

TEST(CatalogueTree, RangeLabelsAndPages) {
  const CatalogueTree tree(Books());
  struct Case {
    int range;  // slot; 0 the root (the whole collection)
    uint32_t d;
    const char* category;
    const char* book;
    int volume;  // slot, -1 none
    uint32_t page;
  };
  const Case cases[] = {
      {1, 0, "經部", "論語", 3, 1},   {1, 14, "經部", "論語", 4, 5},  {1, 25, "經部", "孟子", 6, 10},
      {2, 12, "經部", "論語", 4, 3},  {6, 22, "經部", "孟子", 6, 7},
      {0, 23, "經部", "孟子", 6, 8},  {0, 12, "經部", "論語", 4, 3},  {0, 35, "史部", "史記", 10, 12},
      // Below a volume: the ancestors name the hit.
      {7, 22, "經部", "孟子", 6, 7},
      // A slot whose numbers repeat an earlier node's searches that node's
      // range: the second 本紀 is labelled as the first.
      {12, 33, "史部", "史記", 10, 10},
      // Nothing covers the record: no labels, no page.
      {0, 45, "", "", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "range " << c.range << " d=" << c.d);
    const CatalogueNode* range = c.range ? tree.RangeNode(c.range) : &tree.Root();
    ASSERT_NE(range, nullptr);
    const HitLabels l = LabelHit(*range, c.d);
    EXPECT_EQ(Utf8Name(l.category), c.category);
    EXPECT_EQ(Utf8Name(l.book), c.book);
    EXPECT_EQ(SlotOf(tree, l.volume), c.volume);
    if (l.volume) {
      EXPECT_EQ(l.volume->PageOf(c.d), c.page);
    }
  }
  // Range nodes: a slot past the entries has zero numbers, so the root;
  // outside the slot table none.
  EXPECT_EQ(tree.RangeNode(12), tree.Slot(10));
  EXPECT_EQ(tree.RangeNode(13), &tree.Root());
  EXPECT_EQ(tree.RangeNode(0), nullptr);
  EXPECT_EQ(tree.RangeNode(kCatalogueSlots), nullptr);
  // A volume outside any book and category has no labels above it.
  const CatalogueTree orphan({E("零", 3, 1, 5)});
  const HitLabels l = LabelHit(*orphan.RangeNode(1), 0);
  EXPECT_EQ(l.book, nullptr);
  EXPECT_EQ(l.category, nullptr);
  EXPECT_EQ(l.volume, orphan.Slot(1));
  EXPECT_EQ(orphan.Slot(1)->FirstPage(), 1);
  EXPECT_EQ(orphan.Slot(1)->LastPage(), 5);
}

TEST(CatalogueTree, OverlappingRangesTakeTheFirstChildInOrder) {
  // Ordered, disjoint children are searched by halving; any other shape by
  // walking. Both must give the first child, in child order, that covers d.
  std::vector<CatalogueEntry> ordered{E("類", 1, 1, 500)};
  for (int i = 0; i < 50; ++i) ordered.push_back(E("o", 2, 1 + 10 * i, 10));
  const CatalogueTree a(ordered);
  const CatalogueNode& top = *a.Slot(1);
  for (uint32_t d = 0; d < 500; d += 7) EXPECT_EQ(top.FirstChildContaining(d), a.Slot(int32_t(d / 10 + 2))) << d;
  EXPECT_EQ(top.FirstChildContaining(500), nullptr);

  const CatalogueTree b({E("類", 1, 1, 20), E("first", 2, 1, 20), E("second", 2, 5, 3)});
  EXPECT_EQ(b.Slot(1)->FirstChildContaining(5), b.Slot(2));
  // docNo 0 from docID 0 covers every record (unsigned wrap).
  const CatalogueTree c({E("類", 1, 1, 20), E("zero", 2, 0, 0), E("later", 2, 1, 5)});
  EXPECT_EQ(c.Slot(1)->FirstChildContaining(3), c.Slot(2));
  EXPECT_EQ(c.Root().FirstGrandchildContaining(3), c.Slot(2));
}

TEST(CatalogueTree, RowsSortByPageKeepingHitOrderAndSumCounts) {
  const CatalogueTree tree(Books());
  // Record 25 lies outside 論語; records 0 and 10 are both page 1; the last
  // record has no count.
  const std::vector<uint32_t> records{14, 0, 25, 12, 10, 3, 5};
  const std::vector<uint32_t> counts{2, 1, 5, 3, 6, 4};
  uint64_t occurrences = 99;
  const std::vector<ResultRow> rows = BuildResultRows(*tree.RangeNode(2), records, counts, occurrences);
  struct Want {
    uint32_t record, page, count;
    int volume;
  };
  const Want want[] = {{0, 1, 1, 3}, {10, 1, 6, 4}, {12, 3, 3, 4}, {3, 4, 4, 3}, {14, 5, 2, 4}, {5, 6, 0, 3}};
  ASSERT_EQ(rows.size(), std::size(want));
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].record, want[i].record);
    EXPECT_EQ(rows[i].page, want[i].page);
    EXPECT_EQ(rows[i].count, want[i].count);
    EXPECT_EQ(SlotOf(tree, rows[i].volume), want[i].volume);
    EXPECT_EQ(Utf8Name(rows[i].book), "論語");
    EXPECT_EQ(Utf8Name(rows[i].category), "經部");
  }
  EXPECT_EQ(occurrences, 16u);

  // An empty catalogue: the root keeps every hit, unlabelled, at page 0.
  const CatalogueTree empty;
  const std::vector<ResultRow> all = BuildResultRows(empty.Root(), {7, 2}, {1, 1}, occurrences);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].record, 7u);
  EXPECT_EQ(all[0].volume, nullptr);
  EXPECT_EQ(all[1].page, 0u);
  EXPECT_EQ(occurrences, 2u);
}

}  // namespace
