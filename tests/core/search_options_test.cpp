// Exclusion and near-by search on small data sets: which pages stay, their
// counts, the positions near-by matching reads, and the hits a page marks.
#include <gtest/gtest.h>

#include <random>

#include "core/index.h"
#include "render/htmlmodel.h"
#include "support/fixtures.h"
#include "render/render.h"

using namespace tenseki;
using namespace tenseki::test;

namespace {

// Opening tag that marks an annotation in these pages: text between it and the closing font tag is
// what INDEX_NOTES indexes and what INDEX_MAIN leaves out, while INDEX_WHOLE reads both, as the
// scope cases show.
const std::string kNote = "<font size=-1 color=\"#993366\">";

// ExcludeSearch only removes pages from the current hit list and keeps the counts of the rest. For
// example, excluding 乙 after 甲 drops pages 0 and 4, which hold 乙, and leaves pages 1, 2 and 3 with
// 甲 counted 1, 1 and 2, because page 3 holds 甲 once in the main text and once in its annotation.
TEST(SearchOptions, ExcludeDropsPagesInTheQuerysScopeAndVariants) {
  TempDir dir;
  // The last argument lists variant groups as sets of code points; the one group here pairs the
  // two forms the variant cases use.
  BuildDataSet(dir,
               {
                   "甲乙丙",                       // 0
                   "甲丁",                         // 1
                   "甲學",                         // 2: 學, a variant of 学
                   "甲" + kNote + "甲丁</font>",  // 3: 丁 only in the annotation
                   "乙甲甲",                       // 4: 乙 without 丙
               },
               {{0x5B78, 0x5B66}});
  // The same variants flag goes to the query and to ExcludeSearch, so the "variants off" case
  // turns off variants for both.
  struct Case {
    const char* what;
    int kind;
    std::u16string query;
    bool orMode;
    std::u16string excluded;
    bool variants;
    Hits expected;
  };
  // Worked cases: the or query 丁 乙 lists 丁's pages 1 and 3 first, then 乙's new pages 0 and 4, and
  // excluding 丙 removes 0. The and query 甲 乙 hits page 0 (1+1) and page 4 (2+1=3), and excluding 丙
  // keeps only 4 with 3. In the notes scope only page 3 holds 甲, in its annotation, and 乙 is
  // absent there, so nothing is excluded.
  const Case cases[] = {
      {"nothing excluded", INDEX_WHOLE, u"甲", false, u"戊", true, {{0, 1, 2, 3, 4}, {1, 1, 1, 2, 2}}},
      {"counts of the pages kept stay", INDEX_WHOLE, u"甲", false, u"乙", true, {{1, 2, 3}, {1, 1, 2}}},
      {"whole text sees the annotation", INDEX_WHOLE, u"甲", false, u"丁", true, {{0, 2, 4}, {1, 1, 2}}},
      {"main text does not", INDEX_MAIN, u"甲", false, u"丁", true, {{0, 2, 3, 4}, {1, 1, 1, 2}}},
      {"notes see only the annotation", INDEX_NOTES, u"甲", false, u"丁", true, {{}, {}}},
      {"notes: a main-text keyword excludes nothing", INDEX_NOTES, u"甲", false, u"乙", true, {{3}, {1}}},
      {"a variant form excludes with variants on", INDEX_WHOLE, u"甲", false, u"学", true,
       {{0, 1, 3, 4}, {1, 1, 2, 2}}},
      {"and not with variants off", INDEX_WHOLE, u"甲", false, u"学", false, {{0, 1, 2, 3, 4}, {1, 1, 1, 2, 2}}},
      {"a wildcard keyword", INDEX_WHOLE, u"甲", false, u"乙*丙", true, {{1, 2, 3, 4}, {1, 1, 2, 2}}},
      {"several keywords: any of them", INDEX_WHOLE, u"甲", false, u"乙 學", true, {{1, 3}, {1, 2}}},
      {"after an or query, in its order", INDEX_WHOLE, u"丁 乙", true, u"丙", true, {{1, 3, 4}, {1, 1, 1}}},
      {"after an and query", INDEX_WHOLE, u"甲 乙", false, u"丙", true, {{4}, {3}}},
  };
  CIndex index;
  for (const Case& c : cases) {
    // Each case reopens the index in its own scope, and the Close at the end of the loop lets the
    // next Open choose a different one.
    ASSERT_TRUE(index.Open(dir.path(), "Index", c.kind));
    // A copy, because a search may rewrite its query buffer;
    // Search.InvalidQueryKeepsHitListAndBuffer shows a space turned into an ideographic space.
    std::u16string q = c.query;
    if (c.orMode)
      index.OrSearch(q, true, c.variants);
    else
      index.AndSearch(q, true, c.variants);
    // ExcludeSearch returns how many pages remain.
    EXPECT_EQ(index.ExcludeSearch(c.excluded, c.variants), int32_t(c.expected.records.size())) << c.what;
    EXPECT_EQ(HitsOf(index), c.expected) << c.what;
    index.Close();
  }
}

// A page counts the occurrences of the first keyword that have each other keyword starting within
// the distance on either side. For example, with 丙 at 0, 3 and 12 and 丁 at 5, the distances are 5,
// 2 and 7, so distance 7 counts 3, distance 5 counts 2 and distance 2 counts 1. Counted from 丁
// instead, there is one first occurrence, so the count is 1.
TEST(SearchOptions, NearCountsTheFirstKeywordsOccurrencesWithinTheDistance) {
  TempDir dir;
  BuildDataSet(dir,
               {
                   Spread(20, {{0, "甲"}, {5, "乙"}}),                        // 0: 乙 five after 甲
                   Spread(20, {{10, "乙"}, {15, "甲"}}),                      // 1: 乙 five before 甲
                   Spread(20, {{0, "丙"}, {3, "丙"}, {5, "丁"}, {12, "丙"}}),  // 2: 丙 5, 2 and 7 from 丁
                   Spread(120, {{0, "戊"}, {3, "己"}, {100, "庚"}}),          // 3: 戊*庚 starts at 0
                   Spread(10, {{0, "辛"}, {2, "辛"}}),                        // 4: the same keyword twice
                   Spread(20, {{0, "壬"}, {1, "癸"}, {9, "子"}}),             // 5: three keywords
                   Spread(10, {{2, "學"}, {4, "問"}}),                        // 6: a variant form
                   Spread(10, {{0, "丑"}, {1, "寅"}, {4, "卯"}}),             // 7: a phrase
               },
               {{0x5B78, 0x5B66}});
  struct Case {
    const char* what;
    std::u16string query;
    uint32_t distance;
    bool variants;
    Hits expected;
  };
  // Distances run between start positions: 戊*庚 at 0 and 己 at 3 need distance 3. 丑寅 at 0 and 卯 at 4
  // need 4. 壬 needs 9 to reach 子 at 9 as well as 癸 at 1. 辛 at 0 and 2 count each other, giving 2
  // at distance 2, but at distance 1 neither has a second occurrence in reach.
  const Case cases[] = {
      {"distance 4: 5 apart is too far", u"甲 乙", 4, false, {{}, {}}},
      {"distance 5: 5 apart, either order", u"甲 乙", 5, false, {{0, 1}, {1, 1}}},
      {"distance 6", u"甲 乙", 6, false, {{0, 1}, {1, 1}}},
      {"keywords the other way round", u"乙 甲", 5, false, {{0, 1}, {1, 1}}},
      {"counts: each occurrence of the first keyword near", u"丙 丁", 7, false, {{2}, {3}}},
      {"... only those near enough", u"丙 丁", 5, false, {{2}, {2}}},
      {"... and the nearest", u"丙 丁", 2, false, {{2}, {1}}},
      {"... of the first keyword only", u"丁 丙", 7, false, {{2}, {1}}},
      {"a wildcard keyword starts at its first character", u"戊*庚 己", 3, false, {{3}, {1}}},
      {"... and is reached from either side", u"己 戊*庚", 3, false, {{3}, {1}}},
      {"... not one further", u"己 戊*庚", 2, false, {{}, {}}},
      {"the same keyword twice: two occurrences", u"辛 辛", 2, false, {{4}, {2}}},
      {"... never one occurrence with itself", u"辛 辛", 1, false, {{}, {}}},
      {"every other keyword near the first", u"壬 癸 子", 9, false, {{5}, {1}}},
      {"... else the page goes", u"壬 癸 子", 8, false, {{}, {}}},
      {"variants on", u"学 問", 2, true, {{6}, {1}}},
      {"variants off", u"学 問", 2, false, {{}, {}}},
      {"a phrase starts at its first character", u"丑寅 卯", 4, false, {{7}, {1}}},
      {"... 4 from its first character", u"丑寅 卯", 3, false, {{}, {}}},
      {"one keyword is no near-by query", u"甲", 5, false, {{}, {}}},
      {"distance 0 is refused", u"甲 乙", 0, false, {{}, {}}},
      {"distance 301 is refused", u"甲 乙", 301, false, {{}, {}}},
      {"a keyword found nowhere", u"甲 鼉", 5, false, {{}, {}}},
  };
  CIndex index;
  // Opened once in the whole scope; each NearSearch replaces the hit list of the one before.
  ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE));
  for (const Case& c : cases) {
    std::u16string q = c.query;
    // NearSearch returns the number of pages found, checked against the expected list.
    EXPECT_EQ(index.NearSearch(q, c.distance, true, c.variants), int32_t(c.expected.records.size())) << c.what;
    EXPECT_EQ(HitsOf(index), c.expected) << c.what;
  }
  // Without counts, the same pages.
  std::u16string q = u"甲 乙";
  // With counts turned off, the page list stays the same and the count list is left empty.
  index.NearSearch(q, 5, false, false);
  EXPECT_EQ(HitsOf(index), (Hits{{0, 1}, {}}));
}

// Positions are counted in each scope's own text. In the whole text 甲口丙甲口乙, 甲 stands at 0 and 3
// and 乙 at 5, so distance 2 finds one 甲. The main text drops the annotation, leaving 甲 at 0 and 乙
// at 3.
TEST(SearchOptions, NearInEachScope) {
  TempDir dir;
  // Main text 甲口口乙 with the annotation 丙甲 inside: 甲 and 乙 are 3 apart in
  // the main text; in the whole text 5, and the annotation's 甲 2.
  BuildDataSet(dir, {"甲口" + kNote + "丙甲</font>口乙"});
  struct Case {
    int kind;
    uint32_t distance;
    std::u16string query;
    Hits expected;
  } cases[] = {
      {INDEX_WHOLE, 2, u"甲 乙", {{0}, {1}}},
      {INDEX_WHOLE, 1, u"甲 乙", {{}, {}}},
      {INDEX_MAIN, 3, u"甲 乙", {{0}, {1}}},
      {INDEX_MAIN, 2, u"甲 乙", {{}, {}}},
      {INDEX_NOTES, 1, u"丙 甲", {{0}, {1}}},
      {INDEX_NOTES, 1, u"甲 乙", {{}, {}}},
  };
  CIndex index;
  for (const auto& c : cases) {
    ASSERT_TRUE(index.Open(dir.path(), "Index", c.kind));
    std::u16string q = c.query;
    index.NearSearch(q, c.distance, true, false);
    // The message names the scope and the distance, because the cases have no description.
    EXPECT_EQ(HitsOf(index), c.expected) << c.kind << " " << c.distance;
    index.Close();
  }
}

// Random pages of four characters: the starts read from the postings are the
// occurrences the query counts, and near-by counts agree with a count over
// the text itself.
TEST(SearchOptions, PositionsAgreeWithTheQueryAndTheText) {
  // A fixed seed makes the 60 pages and every count below the same on every run.
  std::mt19937 random(7);
  const char* const alphabet[] = {"甲", "乙", "丙", "丁"};
  std::vector<std::vector<int>> pages;
  std::vector<std::string> texts;
  for (int p = 0; p < 60; ++p) {
    pages.emplace_back();
    std::string t;
    const int length = 1 + int(random() % 700);
    for (int i = 0; i < length; ++i) {
      // 丁 is chosen with probability 7 in 10, otherwise one of the other three at random; page
      // lengths run from 1 to 700.
      const int c = random() % 10 < 7 ? 3 : int(random() % 3);  // 丁 most often
      pages.back().push_back(c);
      t += alphabet[c];
    }
    texts.push_back(t);
  }
  TempDir dir;
  BuildDataSet(dir, texts);
  CIndex index;
  ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE));

  // For each keyword, the sorted start lists KeywordStarts reads from the postings must yield the
  // same pages and counts as AndSearch on that one keyword, including wildcard and phrase forms.
  for (std::u16string keyword : {u"甲", u"甲乙", u"甲?丙", u"甲*乙", u"甲*乙*丙", u"丁丁", u"?乙", u"乙?",
                                 u"甲*?*丙", u"甲丁*丁乙", u"乙*乙"}) {
    std::u16string q = keyword;
    index.AndSearch(q, true, false);
    const Hits engine = HitsOf(index);
    Hits read;
    std::vector<uint32_t> starts;
    for (uint32_t r = 0; r < texts.size(); ++r) {
      // Variants are off, matching the AndSearch above; an empty list means the page has no
      // occurrence.
      ASSERT_TRUE(index.KeywordStarts(r, keyword, false, starts));
      ASSERT_TRUE(std::is_sorted(starts.begin(), starts.end()));
      if (starts.empty()) continue;
      read.records.push_back(r);
      read.counts.push_back(uint32_t(starts.size()));
    }
    EXPECT_EQ(read, engine) << Utf16ToUtf8(keyword);
  }

  // The distances include 1 and 300, the smallest and largest that NearSearch accepts according to
  // the refusal cases above.
  for (uint32_t distance : {1u, 2u, 7u, 50u, 300u}) {
    for (std::u16string query : {u"甲 乙", u"乙 甲 丙", u"甲 甲"}) {
      // Each query is mapped to alphabet indices so the brute force can compare integers; 甲 甲
      // becomes {0, 0}.
      const std::vector<int> keys = query == u"甲 乙" ? std::vector<int>{0, 1}
                                    : query == u"甲 甲" ? std::vector<int>{0, 0}
                                                       : std::vector<int>{1, 0, 2};
      Hits expected;
      for (uint32_t r = 0; r < pages.size(); ++r) {
        const std::vector<int>& t = pages[r];
        uint32_t n = 0;
        for (size_t a = 0; a < t.size(); ++a) {
          if (t[a] != keys[0]) continue;
          bool all = true;
          for (size_t k = 1; k < keys.size() && all; ++k) {
            bool near = false;
            // The window runs from a - distance, clipped at 0, to a + distance, clipped at the
            // page end. b != a keeps an occurrence from serving as a nearby keyword to itself, so
            // 甲 甲 needs two distinct 甲.
            for (size_t b = a > distance ? a - distance : 0; b < t.size() && b <= a + distance; ++b)
              near |= b != a && t[b] == keys[k];
            all = near;
          }
          // n counts the first keyword's positions at which every other keyword was near.
          n += all;
        }
        if (n) {
          expected.records.push_back(r);
          expected.counts.push_back(n);
        }
      }
      std::u16string q = query;
      index.NearSearch(q, distance, true, false);
      EXPECT_EQ(HitsOf(index), expected) << Utf16ToUtf8(query) << " within " << distance;
    }
  }
}

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  // The search restarts one byte after each match, so overlapping occurrences are counted too.
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// NearStarts gives the starts of every occurrence that took part in a near-by match. With 甲 乙
// within 1, 乙 at 10 and 甲 at 11 pair up, while 甲 at 0 is 10 away and is left out until the
// distance is 12. With variants, 学 matches 學 at 13, two from 甲 at 11.
TEST(SearchOptions, HitPageMarksOnlyTheOccurrencesThatTookPart) {
  TempDir dir;
  // Page 1 (record 0): 甲 at 0 alone, 乙 at 10 and 甲 at 11 together; 學 at 13
  // is a variant form of 学.
  BuildDataSet(dir, {Spread(15, {{0, "甲"}, {10, "乙"}, {11, "甲"}, {13, "學"}}), "甲甲甲"},
               {{0x5B78, 0x5B66}});
  CIndex index;
  ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE));
  std::vector<uint32_t> starts;
  ASSERT_TRUE(index.NearStarts(0, u"甲 乙", 1, false, starts));
  EXPECT_EQ(starts, (std::vector<uint32_t>{10, 11}));
  ASSERT_TRUE(index.NearStarts(0, u"甲 学", 2, true, starts));
  EXPECT_EQ(starts, (std::vector<uint32_t>{11, 13}));
  ASSERT_TRUE(index.NearStarts(0, u"甲 乙", 12, false, starts));
  EXPECT_EQ(starts, (std::vector<uint32_t>{0, 10, 11}));
  ASSERT_TRUE(index.NearStarts(1, u"甲 乙", 1, false, starts));
  EXPECT_TRUE(starts.empty());

  const std::string hit = kHighlightStart;
  struct Case {
    const char* what;
    int32_t record;
    std::u16string keywords;
    bool variants;
    std::vector<uint32_t> starts;
    int32_t anchors;
    // Compared over the expected text's byte length only.
    std::string marked;  // the text right after the first highlight
  } cases[] = {
      {"every hit", 0, u"甲　乙", false, {}, 3, "甲"},
      {"the two that took part", 0, u"甲　乙", false, {10, 11}, 2, "乙"},
      {"a variant form", 0, u"甲　学", true, {11, 13}, 2, "甲"},
      {"an overlapping hit after one left out", 1, u"甲甲", false, {1}, 1, "甲甲"},
  };
  // A null starts pointer marks every occurrence of the keywords; otherwise only occurrences
  // starting at the listed positions are marked. The return value is the number of anchors, which
  // must equal the number of highlight starts in the page.
  for (const Case& c : cases) {
    ByteString html;
    const int32_t anchors =
        RenderHitPage(index, c.record, html, c.keywords, SCOPE_WHOLE, c.variants,
                            c.starts.empty() ? nullptr : &c.starts);
    const std::string page = Str(html);
    EXPECT_EQ(anchors, c.anchors) << c.what;
    EXPECT_EQ(Count(page, hit), size_t(c.anchors)) << c.what;
    const size_t at = page.find(hit);
    ASSERT_NE(at, std::string::npos) << c.what;
    EXPECT_EQ(page.substr(at + hit.size(), c.marked.size()), c.marked) << c.what;
  }
  // Record 1 "甲甲甲" with starts {1}: the hit is the last two characters.
  ByteString html;
  // In 甲甲甲, the keyword 甲甲 occurs at 0 and 1, and only the start at 1 is listed.
  const std::vector<uint32_t> second{1};
  RenderHitPage(index, 1, html, u"甲甲", SCOPE_WHOLE, false, &second);
  // The first 甲 stays plain, and the anchor named 0000 comes right before the highlight, which
  // covers the last two characters.
  EXPECT_NE(Str(html).find("甲<a name=\"0000\"></a>" + hit + "甲甲" + kHighlightEnd), std::string::npos)
      << Str(html);
}

}  // namespace
