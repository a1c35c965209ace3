#include <gtest/gtest.h>

#include "core/index.h"
#include "render/render.h"
#include "support/fixtures.h"

using namespace tenseki;
using namespace tenseki::test;

namespace {

// 云, 雲 and 沄 are one variant group; page 3 holds 雲 alone beside 風.
const std::vector<std::vector<uint32_t>> kGroups = {{0x4E91, 0x96F2, 0x6C84}};
const std::vector<std::string> kTexts = {"云雨", "雲雨", "沄雨云。雲", "風雲"};

struct Hits {
  std::vector<uint32_t> records, counts;
  bool operator==(const Hits&) const = default;
};

Hits Query(CIndex& index, std::u16string q, bool andMode = true) {
  andMode ? index.AndSearch(q, true, true) : index.OrSearch(q, true, true);
  return {index.GetHitRecords(), index.GetHitCounts()};
}

TEST(ExcludedForms, SearchMatchesTheGroupLessTheUntickedForms) {
  for (bool pairs : {false, true}) {
    TempDir dir;
    PairOptions options;
    options.forRecords = 0;
    options.minPairRecords = options.minCompleteRecords = options.minSlotRecords = options.minGapRecords = 1;
    options.write = pairs;
    BuildDataSet(dir, kTexts, kGroups, options);
    CIndex index;
    ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE));
    const Hits all = Query(index, u"云");
    EXPECT_EQ(all, (Hits{{0, 1, 2, 3}, {1, 1, 3, 1}}));
    struct Case {
      std::vector<uint32_t> excluded;
      std::u16string query;
      bool andMode;
      Hits hits;
    } cases[] = {
        {{0x96F2}, u"云", true, {{0, 2}, {1, 2}}},
        {{0x96F2}, u"雲", true, {{0, 2}, {1, 2}}},  // the typed form itself unticked
        {{0x96F2}, u"云雨", true, {{0, 2}, {1, 1}}},
        {{0x96F2}, u"雨 云", true, {{0, 2}, {2, 3}}},
        {{0x96F2}, u"云 雨", true, {{0, 2}, {2, 3}}},
        {{0x96F2}, u"風 云", false, {{3, 0, 2}, {1, 1, 2}}},
        {{0x96F2}, u"風*云", true, {}},
        {{0x96F2, 0x6C84}, u"云", true, {{0, 2}, {1, 1}}},
        {{0x4E91, 0x96F2, 0x6C84}, u"云", true, {}},
        {{0x4E91, 0x96F2, 0x6C84}, u"云 風", false, {{3}, {1}}},
        {{0x98A8}, u"云", true, all},  // a form of no group of the query
        {{}, u"云", true, all},
    };
    for (const Case& c : cases) {
      index.SetExcludedForms(c.excluded);
      EXPECT_EQ(Query(index, c.query, c.andMode), c.hits)
          << (pairs ? "pairs " : "walk ") << c.excluded.size() << " " << c.query.size();
      // Variants off, nothing changes.
      std::u16string q = c.query;
      index.AndSearch(q, true, false);
      const std::vector<uint32_t> plain = index.GetHitRecords();
      index.SetExcludedForms({});
      q = c.query;
      index.AndSearch(q, true, false);
      EXPECT_EQ(plain, index.GetHitRecords());
    }
  }
}

// The forms a hit page marks leave the unticked ones out, so every page marks
// what was counted; and the choice outlives a reopening of the index.
TEST(ExcludedForms, MarkingAgreesWithTheCounts) {
  TempDir dir;
  BuildDataSet(dir, kTexts, kGroups);
  CIndex index;
  index.SetExcludedForms({0x96F2});
  ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE));
  ByteString page;
  int32_t number = 0;
  ASSERT_TRUE(index.Store().ReadPage(2, page, number));
  EXPECT_EQ(VariantKeywordsForPage(index, u"云", page), (std::vector<std::u16string>{u"云", u"沄"}));
  EXPECT_EQ(VariantKeywordsForPage(index, u"云", page, SCOPE_WHOLE, number),
            (std::vector<std::u16string>{u"云", u"沄"}));
  std::list<std::u16string> forms;
  index.ExpandVariants(u"雲雨", forms);
  EXPECT_EQ(forms, (std::list<std::u16string>{u"云雨", u"沄雨"}));
  for (const std::u16string query : {u"云", u"云雨", u"雨 云"}) {
    const Hits hits = Query(index, query);
    for (size_t i = 0; i < hits.records.size(); ++i) {
      ByteString html;
      EXPECT_EQ(RenderHitPage(index, int32_t(hits.records[i]), html, query, SCOPE_WHOLE, true),
                int32_t(hits.counts[i]))
          << hits.records[i];
    }
  }
  // The starts that label and mark a page's hits leave 雲 out as well.
  std::vector<uint32_t> starts;
  ASSERT_TRUE(index.KeywordStarts(2, u"云", true, starts));
  EXPECT_EQ(starts.size(), 2u);  // 沄 and 云
  ASSERT_TRUE(index.KeywordStarts(3, u"云", true, starts));
  EXPECT_TRUE(starts.empty());

  index.SetExcludedForms({0x4E91, 0x96F2, 0x6C84});
  EXPECT_TRUE(VariantKeywordsForPage(index, u"云", page).empty());

  // A choice for the next query leaves the marking of the last one alone.
  index.SetExcludedForms({0x96F2});
  index.SetExcludedForms({}, true);
  EXPECT_EQ(VariantKeywordsForPage(index, u"云", page), (std::vector<std::u16string>{u"云", u"沄"}));
  Query(index, u"云");
  EXPECT_EQ(VariantKeywordsForPage(index, u"云", page), (std::vector<std::u16string>{u"云", u"雲", u"沄"}));
  // Near-by search keeps whole groups, and so does its marking.
  index.SetExcludedForms({0x96F2}, true);
  std::u16string near = u"雨 云";
  index.NearSearch(near, 3, true, true);
  EXPECT_EQ(index.GetHitRecords(), (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(VariantKeywordsForPage(index, u"云", page), (std::vector<std::u16string>{u"云", u"雲", u"沄"}));
}

}  // namespace
