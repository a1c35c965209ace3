#include <gtest/gtest.h>

#include "core/index.h"
#include "support/fixtures.h"

using namespace tenseki;
using namespace tenseki::test;

namespace {

struct Hits {
  std::vector<uint32_t> records, counts;
  bool operator==(const Hits&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Hits& h) {
  os << "records{";
  for (auto r : h.records) os << r << ",";
  os << "} counts{";
  for (auto c : h.counts) os << c << ",";
  return os << "}";
}

Hits Query(CIndex& index, std::u16string q, bool orMode = false, bool variants = false) {
  if (orMode)
    index.OrSearch(q, true, variants);
  else
    index.AndSearch(q, true, variants);
  return {index.GetHitRecords(), index.GetHitCounts()};
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct Case {
  const char* what;
  std::u16string query;
  bool orMode;
  Hits expected;
};

// Texts: record numbers are their positions in this list.
const std::vector<std::string> kTexts = {
    "丁甲乙丁",                                   // 0: 甲 at 1, 乙 at 2
    "丁乙甲丁",                                   // 1: 乙 before 甲
    "甲丙丙丙",                                   // 2: 甲 at 0, 丙 at 1, 2, 3
    "甲丁丙",                                     // 3: 甲?丙
    "甲甲甲",                                     // 4: overlapping 甲甲
    "甲" + Repeat("丁", 300) + "丙",              // 5: 300 between
    "甲" + Repeat("丁", 301) + "丙",              // 6: 301 between
    "丙丁甲",                                     // 7: 丙 before 甲
    "甲丁乙丁乙",                                 // 8: 甲*乙 counts 1
    "一，二",                                     // 9: punctuation left out of the index
};

TEST(Search, KeywordRules) {
  TempDir dir;
  BuildDataSet(dir, kTexts);
  CIndex index;
  ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE));
  const Case cases[] = {
      {"phrase in order", u"甲乙", false, {{0}, {1}}},
      {"one ?", u"甲?丙", false, {{2, 3}, {1, 1}}},
      {"two ?", u"甲??丙", false, {{2}, {1}}},
      {"full-width ？ is a wildcard too", u"甲？丙", false, {{2, 3}, {1, 1}}},
      {"* spans 0..300", u"甲*丙", false, {{2, 3, 5}, {1, 1, 1}}},
      {"*?* needs 1..301 between", u"甲*?*丙", false, {{2, 3, 5, 6}, {1, 1, 1, 1}}},
      {"overlapping phrase", u"甲甲", false, {{4}, {2}}},
      {"* counts first-segment matches", u"甲*乙", false, {{0, 8}, {1, 1}}},
      {"collapsed stars", u"**甲**乙**", false, {{0, 8}, {1, 1}}},
      {"leading ? adds nothing", u"?乙", false, {{0, 1, 8}, {1, 1, 2}}},
      {"trailing ? and * add nothing", u"乙?", false, {{0, 1, 8}, {1, 1, 2}}},
      {"and: both, counts summed", u"甲 乙", false, {{0, 1, 8}, {2, 2, 3}}},
      {"ideographic space separates too", u"甲\u3000乙", false, {{0}, {1}}},
      {"or: first keyword then new records", u"丙 乙", true, {{2, 3, 5, 6, 7, 0, 1, 8}, {3, 1, 1, 1, 1, 1, 1, 2}}},
      {"star only empties under and", u"*", false, {{}, {}}},
      {"question mark only", u"?", false, {{}, {}}},
      {"unindexed character only", u"、", false, {{}, {}}},
      {"unindexed character closes up", u"一、二", false, {{9}, {1}}},
      {"punctuation without a list is left out", u"一，二", false, {{9}, {1}}},
      {"U+FF0A is a character, not left out", u"一＊二", false, {{}, {}}},
      {"character not in the index", u"戊", false, {{}, {}}},
      {"or ignores a keyword that finds nothing", u"戊 甲乙", true, {{0}, {1}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Query(index, c.query, c.orMode), c.expected) << c.what;
}

TEST(Search, InvalidQueryKeepsHitListAndBuffer) {
  TempDir dir;
  BuildDataSet(dir, kTexts);
  CIndex index;
  ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE));
  Hits before = Query(index, u"甲乙");
  for (std::u16string q : {u"甲 A", u"1", u"", u"   "}) {
    std::u16string buf = q;
    EXPECT_EQ(index.AndSearch(buf, true, false), 0);
    EXPECT_EQ(buf, q);
    EXPECT_EQ((Hits{index.GetHitRecords(), index.GetHitCounts()}), before);
  }
  std::u16string buf = u"甲 乙";
  index.AndSearch(buf, true, false);
  EXPECT_EQ(buf, u"甲\u3000乙");
  EXPECT_EQ(index.CountKeywords(u" 甲  乙*? "), 2);
  EXPECT_EQ(index.CountKeywords(u"甲\u00E9"), 0);
}

TEST(Search, WithoutCountsTakesEachRecordOnce) {
  TempDir dir;
  BuildDataSet(dir, kTexts);
  CIndex index;
  ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE));
  std::u16string q = u"甲";
  index.AndSearch(q, false, false);
  EXPECT_EQ(index.GetHitRecords(), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(index.GetHitCounts().empty());
}

TEST(Search, VariantsShareTheGroupSlot) {
  TempDir dir;
  BuildDataSet(dir, {"學問", "学问", "學问", "斈"}, {{0x5B78, 0x5B66, 0x6588}, {0x554F, 0x95EE}});
  CIndex index;
  ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE));
  EXPECT_EQ(Query(index, u"学問", false, true), (Hits{{0, 1, 2}, {1, 1, 1}}));
  EXPECT_EQ(Query(index, u"学問", false, false), (Hits{{}, {}}));
  EXPECT_EQ(Query(index, u"學", false, true), (Hits{{0, 1, 2, 3}, {1, 1, 1, 1}}));
  // Main text and annotations have their own indexes.
  index.Close();
  ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_NOTES));
  EXPECT_EQ(Query(index, u"學", false, true), (Hits{{}, {}}));
}

TEST(Search, ScopesSeeTheirOwnText) {
  TempDir dir;
  const std::string note = "<font size=-1 color=\"#993366\">";
  BuildDataSet(dir, {"甲" + note + "乙丙</font>丁", "乙丙"});
  CIndex index;
  struct Case {
    int kind;
    std::u16string q;
    Hits expected;
  } cases[] = {
      {INDEX_WHOLE, u"甲乙", {{0}, {1}}},  // the whole text runs across the border
      {INDEX_WHOLE, u"乙丙", {{0, 1}, {1, 1}}},
      {INDEX_MAIN, u"甲丁", {{0}, {1}}},
      {INDEX_MAIN, u"乙丙", {{1}, {1}}},
      {INDEX_NOTES, u"乙丙", {{0}, {1}}},
      {INDEX_NOTES, u"甲", {{}, {}}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(index.Open(dir.path(), "Index", c.kind));
    EXPECT_EQ(Query(index, c.q), c.expected) << c.kind;
    index.Close();
  }
}

TEST(Search, LongKeywordsAreEvaluatedWhole) {
  std::string text = Repeat("甲乙丙丁", 200);
  TempDir dir;
  BuildDataSet(dir, {text, "甲乙"});
  CIndex index;
  ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE));
  std::u16string kw = Utf8ToUtf16(Repeat("甲乙丙丁", 150));  // 600 units
  EXPECT_EQ(Query(index, kw), (Hits{{0}, {51}}));
  EXPECT_EQ(Query(index, Utf8ToUtf16(Repeat("甲*", 100))).records, std::vector<uint32_t>{0});
  EXPECT_EQ(Query(index, Utf8ToUtf16(Repeat("甲*", 201))).records, std::vector<uint32_t>{});
}

}  // namespace
