// Hit statistics over a catalogue: pages and occurrences per node, only nodes
// with hits, any range slot; with pieces, characters, twins counted once per
// node and the authors of the range, exact where a page holds several pieces.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "builder/builder.h"
#include "core/catalogue.h"
#include "core/codeconverter.h"
#include "core/index.h"
#include "scholar/stats.h"
#include "support/fixtures.h"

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
  // Without pieces the characters are unknown.
  EXPECT_EQ(HitStatistics(entries, 0, records, counts).characters, -1);
  EXPECT_LT(HitStatistics(entries, 0, records, counts).Rate(), 0);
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

// ---- With pieces: a collection written by the builder ----

// Poems of 20 characters; a volume's poems share one page.
struct Poem {
  const char* title;
  const char* author;
  const char* body;
};
constexpr Poem kJingYeSi{"靜夜思", "李白", "床前明月光疑是地上霜舉頭望明月低頭思故鄉"};  // 明月 ×2
constexpr Poem kYueYe{"月夜", "杜甫", "月湧大江流明月照高樓流光正徘徊上有愁思婦"};     // ×1
constexpr Poem kShanJu{"山居", "王維", "明月松間照清泉石上流竹喧歸浣女蓮動下漁舟"};     // ×1
constexpr Poem kZhuLi{"竹里館", "王維", "獨坐幽篁裏彈琴復長嘯深林人不知明月來相照"};   // ×1
constexpr Poem kShuiDiao{"水調", "蘇軾", "明月幾時有把酒問青天不知天上宮闕今夕是何"};   // ×1
constexpr Poem kXiJiang{"西江", "蘇軾", "世事一場大夢人生幾度秋涼夜來風葉已鳴廊看"};     // none

builder::Volume VolumeOf(const char* name, std::initializer_list<Poem> poems) {
  builder::Volume v;
  v.name = name;
  for (const Poem& p : poems) {
    builder::Item item;
    item.paras = {builder::MakePara(builder::ParaKind::Title, p.title),
                  builder::MakePara(builder::ParaKind::Byline, p.author),
                  builder::MakePara(builder::ParaKind::Body, p.body)};
    v.items.push_back(std::move(item));
  }
  return v;
}

size_t Chars(const Poem& p) { return Utf8ToUtf16(std::string(p.title) + p.author + p.body).size(); }

// Slots: 1 唐, 2 甲集, 3 卷一, 4 宋, 5 乙集, 6 卷一, 7 丙集, 8 卷一, 9 丁集, 10 卷一.
// Records: 0 甲集 (靜夜思, 月夜, 山居), 1 乙集 (靜夜思 again: a twin; 竹里館),
// 2 丙集 (月夜, 靜夜思 and 月夜 again: twins only, the book repeating one),
// 3 丁集 (two poems of 蘇軾). Pieces 0..9 in that order; 3, 5, 6 and 7 are twins.
class PieceStats : public ::testing::Test {
 protected:
  void SetUp() override {
    builder::Collection c;
    c.categories = {
        {"唐", {{"甲集", "", {VolumeOf("卷一", {kJingYeSi, kYueYe, kShanJu})}}}},
        {"宋",
         {{"乙集", "", {VolumeOf("卷一", {kJingYeSi, kZhuLi})}},
          {"丙集", "", {VolumeOf("卷一", {kYueYe, kJingYeSi, kYueYe})}},
          {"丁集", "", {VolumeOf("卷一", {kShuiDiao, kXiJiang})}}}},
    };
    builder::BuildReport report;
    std::string error;
    ASSERT_TRUE(builder::WriteCollection(std::move(c), {}, dir.path(), builder::kDefaultPageBudget, report, &error))
        << error;
    ASSERT_EQ(ReadCatalogue(dir.File("kvr.dir"), entries), CatalogueStatus::Ok);
    ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE)) << index.LastError();
    ASSERT_EQ(index.GetHeaderCount(), 4u);
    facts = ReadPieceFacts(index.Pieces(), INDEX_WHOLE, entries);
    ASSERT_EQ(facts.Count(), 10u);
    // Each piece is its title, byline and body.
    const Poem order[] = {kJingYeSi, kYueYe, kShanJu, kJingYeSi, kZhuLi, kYueYe, kJingYeSi, kYueYe, kShuiDiao, kXiJiang};
    for (uint32_t i = 0; i < 10; ++i) ASSERT_EQ(facts.chars[i], Chars(order[i])) << i;
    // The third copy of 靜夜思 names the first as its twin; its nearest copy
    // is the second. 丙集's second 月夜 repeats its own book: its copy is 甲集's.
    ASSERT_EQ(index.Pieces().Get(6).twin, 0u);
    ASSERT_EQ(facts.copyOf, (std::vector<uint32_t>{kNoPiece, kNoPiece, kNoPiece, 0, kNoPiece, 1, 3, 1, kNoPiece,
                                                   kNoPiece}));
  }
  Statistics Run(const std::u16string& query, int32_t slot, bool split, uint32_t near = 0, size_t limit = 100) {
    std::u16string q = query;
    if (near)
      index.NearSearch(q, near, true, false);
    else
      index.AndSearch(q, true, false);
    const std::vector<uint32_t> records = index.GetHitRecords(), counts = index.GetHitCounts();
    Statistics s = ComputeStatistics(entries, slot, records, counts, &facts);
    if (!split) return s;
    std::unordered_map<uint32_t, PieceCounts> parts;
    for (uint32_t r : s.unsplit) EXPECT_TRUE(SplitHits(index, r, q, near, false, parts[r]));
    return ComputeStatistics(entries, slot, records, counts, &facts, &parts, limit);
  }

  test::TempDir dir;
  std::vector<CatalogueEntry> entries;
  CIndex index;
  PieceFacts facts;
};

// "name pages/occurrences chars -twinPieces/twinOccurrences" in pre-order.
void FlattenFull(const StatNode& n, int depth, std::vector<std::string>& out) {
  out.push_back(std::string(size_t(depth) * 2, ' ') + Utf16ToUtf8(n.name) + " " + std::to_string(n.pages) + "/" +
                std::to_string(n.occurrences) + " " + std::to_string(n.characters) + " -" +
                std::to_string(n.twinPieces) + "/" + std::to_string(n.twinOccurrences));
  for (const StatNode& c : n.children) FlattenFull(c, depth + 1, out);
}

TEST_F(PieceStats, NodesCountATwinOnceWhereTheyHoldBoth) {
  const int64_t jing = int64_t(Chars(kJingYeSi)), yue = int64_t(Chars(kYueYe)), shan = int64_t(Chars(kShanJu)),
                zhu = int64_t(Chars(kZhuLi)), shui = int64_t(Chars(kShuiDiao)), xi = int64_t(Chars(kXiJiang));
  auto n = [](int64_t v) { return std::to_string(v); };
  Statistics s = Run(u"明月", 0, true);
  std::vector<std::string> flat;
  FlattenFull(s.root, 0, flat);
  // The root holds every copy and counts each text once (4 pieces, 6 hits
  // left out). 宋 holds two later copies of 靜夜思 and counts one; 乙集, 丙集
  // (whose own repeat is no twin) and 唐 count what they hold.
  EXPECT_EQ(flat, (std::vector<std::string>{
                      " 4/6 " + n(jing + yue + shan + zhu + shui + xi) + " -4/6",
                      "  唐 1/4 " + n(jing + yue + shan) + " -0/0",
                      "    甲集 1/4 " + n(jing + yue + shan) + " -0/0",
                      "      卷一 1/4 " + n(jing + yue + shan) + " -0/0",
                      "  宋 3/6 " + n(jing + zhu + 2 * yue + shui + xi) + " -1/2",
                      "    乙集 1/3 " + n(jing + zhu) + " -0/0",
                      "      卷一 1/3 " + n(jing + zhu) + " -0/0",
                      "    丙集 1/4 " + n(2 * yue + jing) + " -0/0",
                      "      卷一 1/4 " + n(2 * yue + jing) + " -0/0",
                      "    丁集 1/1 " + n(shui + xi) + " -0/0",
                      "      卷一 1/1 " + n(shui + xi) + " -0/0",
                  }));
  EXPECT_DOUBLE_EQ(s.root.Rate(), 1e4 * 6 / double(jing + yue + shan + zhu + shui + xi));
  EXPECT_EQ(s.root.twinCharacters, uint64_t(2 * jing + 2 * yue));
}

TEST_F(PieceStats, OnlyPagesOfMixedPiecesNeedPositions) {
  struct Case {
    int32_t slot;
    std::vector<uint32_t> unsplit;
  };
  // Record 0: three authors. Record 1: a twin beside a piece without one (and
  // two authors). Record 2: twins only, but 宋 leaves out one of them alone.
  // Record 3: one author's two pieces.
  const Case cases[] = {{0, {0, 1, 2}}, {4, {1, 2}}, {7, {2}}, {9, {}}, {2, {0}}};
  for (const Case& c : cases) EXPECT_EQ(Run(u"明月", c.slot, false).unsplit, c.unsplit) << c.slot;
  EXPECT_TRUE(Run(u"明月", 0, true).unsplit.empty());
}

TEST_F(PieceStats, AuthorsOfTheRange) {
  auto rows = [](const Statistics& s) {
    std::vector<std::string> out;
    for (const AuthorStat& a : s.authors)
      out.push_back(a.author + " " + std::to_string(a.occurrences) + "/" + std::to_string(a.characters) + "/" +
                    std::to_string(a.pieces));
    return out;
  };
  using V = std::vector<std::string>;
  const auto c = [](const Poem& p) { return std::to_string(Chars(p)); };
  // The whole collection: 靜夜思 counts once for 李白, 月夜 once for 杜甫.
  EXPECT_EQ(rows(Run(u"明月", 0, true)),
            (V{"李白 2/" + c(kJingYeSi) + "/1", "王維 2/" + std::to_string(Chars(kShanJu) + Chars(kZhuLi)) + "/2",
               "杜甫 1/" + c(kYueYe) + "/1", "蘇軾 1/" + std::to_string(Chars(kShuiDiao) + Chars(kXiJiang)) + "/2"}));
  // 乙集 alone holds one copy of 靜夜思 and counts it.
  EXPECT_EQ(rows(Run(u"明月", 5, true)), (V{"李白 2/" + c(kJingYeSi) + "/1", "王維 1/" + c(kZhuLi) + "/1"}));
  // 宋 holds two: 李白 counts one.
  EXPECT_EQ(rows(Run(u"明月", 4, true))[0], "李白 2/" + c(kJingYeSi) + "/1");
  // Near-by: only the first keyword's occurrences near 光 count (靜夜思's first 明月).
  Statistics near = Run(u"明月 光", 2, true, 3);
  EXPECT_EQ(near.root.occurrences, 1u);
  EXPECT_EQ(rows(near), (V{"李白 1/" + std::to_string(Chars(kJingYeSi)) + "/1"}));
  // A limit keeps the first authors; the count says how many there were.
  Statistics s = Run(u"明月", 0, true, 0, 2);
  EXPECT_EQ(s.authors.size(), 2u);
  EXPECT_EQ(s.authorCount, 4u);
}

TEST_F(PieceStats, HitsDividedAmongPieces) {
  std::u16string q = u"明月";
  PieceCounts parts;
  ASSERT_TRUE(SplitHits(index, 0, q, 0, false, parts));
  EXPECT_EQ(parts, (PieceCounts{{0, 2}, {1, 1}, {2, 1}}));
  ASSERT_TRUE(SplitHits(index, 1, u"明月　相照", 0, false, parts));
  EXPECT_EQ(parts, (PieceCounts{{3, 2}, {4, 2}}));  // every keyword's occurrences, as "and" counts them
  // Excluding 相照 within pieces drops 竹里館's occurrence, as the hit list does.
  index.SetWithinPiece(true);
  index.AndSearch(q, true, false);
  index.ExcludeSearch(u"相照", false, &q, 0);
  ASSERT_EQ(test::HitsOf(index), (test::Hits{{0, 1, 2, 3}, {4, 2, 4, 1}}));
  ASSERT_TRUE(SplitHits(index, 1, q, 0, false, parts, u"相照"));
  EXPECT_EQ(parts, (PieceCounts{{3, 2}}));
  ASSERT_TRUE(SplitHits(index, 0, q, 0, false, parts, u"相照"));
  EXPECT_EQ(parts, (PieceCounts{{0, 2}, {1, 1}, {2, 1}}));
}

}  // namespace
