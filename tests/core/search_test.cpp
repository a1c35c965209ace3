/*
 * Checks AndSearch and OrSearch on small fixed data sets: the keyword rules for ?, *, spaces and
 * unindexed characters, chains of * segments up to 300 characters apart, counts, scopes and
 * variant groups. Each test builds a data set in a temporary directory, opens a CIndex in one
 * scope and compares the hit records and per-record counts with the expected values. An invalid
 * query must leave both the previous hit list and the query buffer as they were, while a valid one
 * replaces the hit list and may rewrite the buffer.
 */
#include <gtest/gtest.h>

#include "core/index.h"
#include "support/fixtures.h"

using namespace tenseki;
using namespace tenseki::test;

namespace {

// Takes the query by value because a search may rewrite its buffer, and always asks for counts so
// that HitsOf can compare them.
Hits Query(CIndex& index, std::u16string q, bool orMode = false, bool variants = false) {
  if (orMode)
    index.OrSearch(q, true, variants);
  else
    index.AndSearch(q, true, variants);
  return HitsOf(index);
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

// Worked rules: 甲*丙 allows at most 300 characters between segments, so record 5 matches and record
// 6, with 301 丁 between, does not, while *?* needs 1 to 301 and takes both. Under "and", counts
// are summed: record 8 has 甲 once and 乙 twice, giving 3. Under "or", 丙's records come first, then
// 乙's new ones, with 乙's own counts.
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

// Each segment 0 to 300 characters after the end of the previous one, by any
// occurrences: an early occurrence of a middle segment must not hide a later
// one that bridges the gap, nor the reverse. Counts: the first segment's
// occurrences from which a complete match exists.
TEST(Search, StarFindsEveryChainOfSegments) {
  // texts holds the pages of one data set, built for each case on its own.
  struct Case {
    const char* what;
    std::u16string query;
    std::vector<std::string> texts;
    Hits expected;
  };
  // In the case where only first occurrences with a complete match count, page 0 has 甲 at 0
  // reaching 乙 at 250 and then 丙 at 400, plus 甲 at 100, so 2. On page 1, 甲 at 0 is 339 from 乙 and
  // 甲 at 370 comes after it, so only 甲 at 320 counts. 甲*甲*甲 gives 甲甲甲甲 a count of 2 and 甲甲
  // nothing.
  const Case cases[] = {
      {"a later middle occurrence bridges (2 and 312 between; 132 and 182)",
       u"風*中*天",
       {Spread(317, {{0, "風"}, {3, "中"}, {133, "中"}, {316, "天"}})},
       {{0}, {1}}},
      {"bridging reaches back over several segments",
       u"甲*乙*丙*戊",
       {Spread(801, {{0, "甲"}, {10, "乙"}, {250, "乙"}, {260, "丙"}, {540, "丙"}, {800, "戊"}})},
       {{0}, {1}}},
      {"segments of several characters",
       u"甲乙*丙*戊",
       {Spread(401, {{0, "甲"}, {1, "乙"}, {5, "丙"}, {150, "丙"}, {400, "戊"}})},
       {{0}, {1}}},
      {"an earlier middle occurrence works where a later one is too late",
       u"甲*乙*丙",
       {Spread(451, {{0, "甲"}, {200, "乙"}, {350, "乙"}, {450, "丙"}}),
        Spread(521, {{0, "甲"}, {200, "乙"}, {350, "乙"}, {520, "丙"}})},
       {{0}, {1}}},
      {"only first occurrences with a complete match count",
       u"甲*乙*丙",
       {Spread(401, {{0, "甲"}, {5, "乙"}, {100, "甲"}, {250, "乙"}, {300, "甲"}, {400, "丙"}}),
        Spread(371, {{0, "甲"}, {320, "甲"}, {340, "乙"}, {360, "丙"}, {370, "甲"}})},
       {{0, 1}, {2, 1}}},
      {"300 between each pair of segments, not 301",
       u"甲*乙*丙",
       {Spread(603, {{0, "甲"}, {301, "乙"}, {602, "丙"}}), Spread(604, {{0, "甲"}, {302, "乙"}, {603, "丙"}}),
        Spread(604, {{0, "甲"}, {301, "乙"}, {603, "丙"}})},
       {{0}, {1}}},
      {"? inside segments takes its place; the gaps count from the segments' ends",
       u"甲?乙*丙?戊*乙",
       {Spread(607, {{0, "甲"}, {2, "乙"}, {303, "丙"}, {305, "戊"}, {606, "乙"}}),
        Spread(608, {{0, "甲"}, {2, "乙"}, {304, "丙"}, {306, "戊"}, {607, "乙"}}),
        Spread(608, {{0, "甲"}, {2, "乙"}, {303, "丙"}, {305, "戊"}, {607, "乙"}})},
       {{0}, {1}}},
      {"? before * needs a character of its own", u"甲?*乙", {"甲乙", "甲口乙"}, {{1}, {1}}},
      {"one character in every segment",
       u"甲*甲*甲",
       {"甲甲甲", "甲甲甲甲", "甲甲", Spread(701, {{0, "甲"}, {350, "甲"}, {500, "甲"}, {700, "甲"}}),
        Spread(317, {{0, "甲"}, {3, "甲"}, {133, "甲"}, {316, "甲"}})},
       {{0, 1, 3, 4}, {1, 2, 1, 2}}},
      {"segments sharing characters do not overlap",
       u"甲乙*乙甲*甲乙",
       {"甲乙乙甲甲乙", "甲乙甲乙",
        Spread(402, {{0, "甲"}, {1, "乙"}, {2, "乙"}, {3, "甲"}, {150, "乙"}, {151, "甲"}, {400, "甲"}, {401, "乙"}})},
       {{0, 2}, {1, 1}}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    BuildDataSet(dir, c.texts);
    CIndex index;
    ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE));
    EXPECT_EQ(Query(index, c.query), c.expected) << c.what;
    std::u16string q = c.query;
    // The records must stay the same when counts are not requested.
    index.AndSearch(q, false, false);
    EXPECT_EQ(index.GetHitRecords(), c.expected.records) << c.what << " (without counts)";
  }
}

// A Latin letter, a digit, an empty query and spaces alone are each invalid. AndSearch returns 0
// and must keep both the buffer and the hit list of the earlier 甲乙 query.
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
  // A valid query has its separator rewritten to an ideographic space.
  EXPECT_EQ(buf, u"甲\u3000乙");
  // Extra leading, trailing and doubled spaces add no keywords, and a keyword with an accented
  // Latin letter makes the count 0.
  EXPECT_EQ(index.CountKeywords(u" 甲  乙*? "), 2);
  EXPECT_EQ(index.CountKeywords(u"甲\u00E9"), 0);
}

// Record 9 is the only one without 甲; without counts, the count list stays empty.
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
  // The first group has three forms, and 問 and 问 form a second group. Without variants, no record
  // holds exactly 学問.
  BuildDataSet(dir, {"學問", "学问", "學问", "斈"}, {{0x5B78, 0x5B66, 0x6588}, {0x554F, 0x95EE}});
  CIndex index;
  ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE));
  EXPECT_EQ(Query(index, u"学問", false, true), (Hits{{0, 1, 2}, {1, 1, 1}}));
  EXPECT_EQ(Query(index, u"学問", false, false), (Hits{{}, {}}));
  EXPECT_EQ(Query(index, u"學", false, true), (Hits{{0, 1, 2, 3}, {1, 1, 1, 1}}));
  // Main text and annotations have their own indexes.
  index.Close();
  ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_NOTES));
  // The pages have no annotations, so the notes index finds nothing.
  EXPECT_EQ(Query(index, u"學", false, true), (Hits{{}, {}}));
}

TEST(Search, ScopesSeeTheirOwnText) {
  TempDir dir;
  const std::string note = "<font size=-1 color=\"#993366\">";
  // Record 0 holds 甲 and 丁 in the main text around the annotation 乙丙, so the main scope reads 甲丁
  // as adjacent.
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
  // The text repeats 甲乙丙丁 200 times (800 characters), so a 600-character run of it starts every 4
  // characters from 0 to 200, giving 51 occurrences.
  std::u16string kw = Utf8ToUtf16(Repeat("甲乙丙丁", 150));  // 600 units
  EXPECT_EQ(Query(index, kw), (Hits{{0}, {51}}));
  // 100 segments of 甲 fit the 200 甲 in record 0; 201 segments need one more 甲 than it holds.
  EXPECT_EQ(Query(index, Utf8ToUtf16(Repeat("甲*", 100))).records, std::vector<uint32_t>{0});
  EXPECT_EQ(Query(index, Utf8ToUtf16(Repeat("甲*", 201))).records, std::vector<uint32_t>{});
}

}  // namespace
