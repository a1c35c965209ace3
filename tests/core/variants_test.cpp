/*
 * Tests for variant groups: how the variant file loads into groups, which group a character
 * resolves to, how a query expands into every variant spelling, and how search and hit marking use
 * those groups. Each test writes a yitizi.txt file or builds a whole data set in a TempDir, opens
 * a fresh CIndex on it, and compares the results. The marking tests use NaiveKeywords and Join to
 * compute a full-expansion answer. RenderBytesWithHits on that answer must then equal what
 * RenderHitPage produces with variants switched on, including when the full expansion is far too
 * large to list.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/index.h"
#include "core/slots.h"
#include "support/fixtures.h"
#include "render/render.h"

using namespace tenseki;
using namespace tenseki::test;

namespace {

using Groups = std::vector<std::vector<uint32_t>>;

TEST(Variants, LoadsTheVariantFile) {
  // The cases show that a blank CR LF line gives a group holding 0, while a line of only commas
  // gives an empty group. Text after the hex digits is ignored ("5b66zz" reads as 0x5B66), and a
  // token with no hex digits ("xyz") becomes 0.
  struct Case {
    const char* what;
    std::string file;
    Groups groups;
  } cases[] = {
      {"plain", "5B78,5B66,6588\n554F,95EE\n", {{0x5B78, 0x5B66, 0x6588}, {0x554F, 0x95EE}}},
      {"CR LF lines", "5B78,5B66\r\n554F,95EE\r\n", {{0x5B78, 0x5B66}, {0x554F, 0x95EE}}},
      {"blank CR LF line makes a group of 0", "5B78\r\n\r\n554F", {{0x5B78}, {0}, {0x554F}}},
      {"runs of separators", "\n\n5B78,,,5B66\n\n\n", {{0x5B78, 0x5B66}}},
      {"a line of commas is an empty group", ",,\n5B78", {{}, {0x5B78}}},
      {"0x prefix, blanks, junk", " 0x5B78, 5b66zz,xyz", {{0x5B78, 0x5B66, 0}}},
  };
  // Each case uses its own folder and index, so no case sees groups left over from the one before.
  for (const auto& c : cases) {
    TempDir dir;
    WriteFile(dir.File("yitizi.txt"), c.file);
    CIndex index;
    index.LoadVariants(dir.path());
    EXPECT_EQ(index.VariantGroups(), c.groups) << c.what;
  }
}

// 0x5B66 appears in both groups and resolves to the first. 0x6588 appears only in the second
// group, whose slot is one higher.
TEST(Variants, FirstGroupWins) {
  TempDir dir;
  WriteFile(dir.File("yitizi.txt"), "5B78,5B66\n5B66,6588\n");
  CIndex index;
  index.LoadVariants(dir.path());
  uint32_t slot = 0;
  ASSERT_TRUE(index.FindVariantSlot(0x5B66, slot));
  EXPECT_EQ(slot, 88065u);
  ASSERT_TRUE(index.FindVariantSlot(0x6588, slot));
  EXPECT_EQ(slot, 88066u);
  std::list<std::u16string> forms;
  index.ExpandVariants(u"学", forms);
  // Forms come in the order of the group's members, so 學 comes before the query's own 学.
  EXPECT_EQ(forms, (std::list<std::u16string>{u"學", u"学"}));

  // Loading from a folder that has no variant file drops the earlier groups. A failed
  // FindVariantSlot then leaves its out value at 7.
  TempDir none;
  index.LoadVariants(none.path());
  slot = 7;
  EXPECT_FALSE(index.FindVariantSlot(0x5B66, slot));
  EXPECT_EQ(slot, 7u);
}

// Two characters with two forms each give 2 × 2 = 4 forms, and the last character varies fastest.
// 0x20021 is beyond U+FFFF, so it is written as a surrogate pair. The U+3000 separator passes
// through unchanged.
TEST(Variants, ExpandsInOdometerOrderWithFullCodePoints) {
  TempDir dir;
  WriteFile(dir.File("yitizi.txt"), "5B78,5B66\n554F,20021\n");
  CIndex index;
  index.LoadVariants(dir.path());
  std::list<std::u16string> forms;
  index.ExpandVariants(u"學\u3000問", forms);
  EXPECT_EQ(forms, (std::list<std::u16string>{u"學\u3000問", u"學\u3000\U00020021", u"学\u3000問",
                                              u"学\u3000\U00020021"}));
}

// The keywords marking would see: every variant form of the query, joined,
// split into keywords, repeats skipped.
std::vector<std::u16string> NaiveKeywords(const CIndex& index, const std::u16string& query) {
  std::list<std::u16string> forms;
  index.ExpandVariants(query, forms);
  std::vector<std::u16string> out;
  std::set<std::u16string> seen;
  for (const auto& f : forms) {
    size_t i = 0;
    while (i < f.size()) {
      while (i < f.size() && (f[i] == u' ' || f[i] == u'\u3000')) ++i;
      size_t j = i;
      while (j < f.size() && f[j] != u' ' && f[j] != u'\u3000') ++j;
      if (j > i && seen.insert(f.substr(i, j - i)).second) out.push_back(f.substr(i, j - i));
      i = j;
    }
  }
  return out;
}

std::u16string Join(const std::vector<std::u16string>& keys) {
  std::u16string s;
  // Keys are separated by one space with none at the start, so an empty vector gives an empty
  // string.
  for (const auto& k : keys) s += (s.empty() ? u"" : u" ") + k;
  return s;
}

TEST(Variants, MarkingOrderMatchesTheFullExpansion) {
  TempDir dir;
  BuildDataSet(dir, {"學問之道學"}, {{0x5B78, 0x5B66, 0x6588}, {0x554F, 0x95EE}, {0x9053, 0x8FBA}});
  CIndex index;
  ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE));
  const ByteString page = MakePage("t", "", "學問之道學");
  // The queries cover one keyword, several keywords, a form already in another's group (学), the
  // wildcards * and ?, and an ASCII-space repeat.
  for (std::u16string q : {u"學", u"學\u3000問", u"學問\u3000学\u3000道", u"學*問\u3000?學\u3000之", u"問 問"}) {
    std::vector<std::u16string> naive = NaiveKeywords(index, q);
    std::vector<std::u16string> ours = VariantKeywordsForPage(index, q, page);
    // VariantKeywordsForPage may return repeats. Deduplicating while keeping the first occurrence
    // lets the order be compared against the naive list.
    std::vector<std::u16string> dedup;
    std::set<std::u16string> seen;
    for (const auto& k : ours)
      if (seen.insert(k).second) dedup.push_back(k);
    EXPECT_EQ(dedup, naive) << Utf16ToUtf8(q);
    ByteString expected, actual;
    int32_t a = RenderBytesWithHits(page, 1, expected, Join(naive), 0);
    // Both renders must report the same hit count and produce byte-identical HTML.
    int32_t b = RenderHitPage(index, 0, actual, q, 0, true);
    EXPECT_EQ(a, b);
    EXPECT_EQ(Str(actual), Str(expected)) << Utf16ToUtf8(q);
  }
}

// Seven characters of four forms each: 16,384 forms, pruned against the page,
// must mark exactly what the full expansion marks.
TEST(Variants, PrunedExpansionMarksTheSameBytes) {
  // Group c holds U+4E00 + 4c through U+4E00 + 4c + 3, and the keyword takes each group's first
  // member, so 4^7 = 16,384 forms.
  Groups groups;
  std::u16string keyword;
  const char16_t base = u'\u4E00';
  for (int c = 0; c < 7; ++c) {
    std::vector<uint32_t> g;
    for (int f = 0; f < 4; ++f) g.push_back(base + c * 4 + f);
    groups.push_back(g);
    keyword.push_back(static_cast<char16_t>(base + c * 4));
  }
  // The page holds two spellings of the keyword and stray members.
  std::u16string s1 = keyword, s2 = keyword;
  // s2 swaps position 1 to its group's fourth member and position 6 to its third. It is still a
  // spelling of the same keyword.
  s2[1] = static_cast<char16_t>(s2[1] + 3);
  s2[6] = static_cast<char16_t>(s2[6] + 2);
  const std::string text = Utf16ToUtf8(s1 + u"之" + s2 + u"也" + s2.substr(0, 4));
  TempDir dir;
  BuildDataSet(dir, {text}, groups);
  CIndex index;
  ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE));
  ByteString expected, actual;
  const ByteString page = MakePage("t", "", text);
  int32_t a = RenderBytesWithHits(page, 1, expected, Join(NaiveKeywords(index, keyword)), 0);
  int32_t b = RenderHitPage(index, 0, actual, keyword, 0, true);
  // Two hits: s1 and s2. The four-character tail is only part of the keyword, so it is not marked.
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, a);
  EXPECT_EQ(Str(actual), Str(expected));
}

// Twenty groups of four give 4^20, about 1.1 × 10^12 forms. The test passes only if the expansion
// is pruned against the page rather than listed in full.
TEST(Variants, HugeExpansionFinishesAndMarksEveryOccurringForm) {
  Groups groups;
  std::u16string keyword;
  for (int c = 0; c < 20; ++c) {
    std::vector<uint32_t> g;
    for (int f = 0; f < 4; ++f) g.push_back(0x4E00 + c * 4 + f);
    groups.push_back(g);
    keyword.push_back(static_cast<char16_t>(0x4E00 + c * 4));
  }
  std::u16string other = keyword;
  // Here i is always a multiple of 3, so positions 0, 3, …, 18 each take their group's second
  // member.
  for (size_t i = 0; i < other.size(); i += 3) other[i] = static_cast<char16_t>(other[i] + 1 + i % 3);
  const std::string text = Utf16ToUtf8(keyword + u"之" + other);
  TempDir dir;
  BuildDataSet(dir, {text}, groups);
  CIndex index;
  ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE));
  ByteString html;
  std::u16string q = keyword;
  EXPECT_EQ(RenderHitPage(index, 0, html, q, 0, true), 2);  // about 10^12 forms in full
  std::u16string both = keyword + u" " + other;
  index.AndSearch(both, true, true);
  // Two keywords, each matching both spellings in the one record, give 2 + 2 = 4.
  EXPECT_EQ(index.GetHitCounts(), std::vector<uint32_t>{4});  // both spellings, each keyword
}

}  // namespace

// Groups written so that each character's first group is what it finds: 云
// finds 雲 and itself, 雲 only itself. Lists that one character fills are that
// character's list (the group slot names its blocks), and pair files answer
// the same as the walk.
TEST(Variants, OneWayGroupsSearchAndShareLists) {
  const Groups groups = {{0x96F2}, {0x4E91, 0x96F2}};  // 雲; 云,雲
  const std::vector<std::string> texts = {"云雨", "雲雨", "云雲雨。雲雨", "後雨"};
  // Both passes build the same data set; the only difference is whether a pair file is written.
  // Searches must answer the same either way.
  for (bool pairs : {false, true}) {
    TempDir dir;
    PairOptions options;
    options.forRecords = 0;
    options.minPairRecords = options.minCompleteRecords = options.minSlotRecords = options.minGapRecords = 1;
    options.write = pairs;
    BuildDataSet(dir, texts, groups, options);
    CIndex index;
    ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE));
    ASSERT_EQ(index.HasPairFile(), pairs);
    // Only 雲 fills the group {雲}, so that group's slot names the same first block and last record
    // as 雲's own character list.
    EXPECT_EQ(index.FirstBlock(kVariantSlotBase), index.FirstBlock(static_cast<uint32_t>(CharSlot(0x96F2))));
    EXPECT_EQ(index.LastRecord(kVariantSlotBase), index.LastRecord(static_cast<uint32_t>(CharSlot(0x96F2))));
    // The group {云, 雲} is filled by two characters, so its list starts at a different block.
    EXPECT_NE(index.FirstBlock(kVariantSlotBase + 1), index.FirstBlock(kVariantSlotBase));
    struct Case {
      std::u16string query;
      std::vector<uint32_t> records, counts;
    } cases[] = {
        {u"云雨", {0, 1, 2}, {1, 1, 2}},
        {u"雲雨", {1, 2}, {1, 2}},
        {u"雲", {1, 2}, {1, 2}},
        {u"云", {0, 1, 2}, {1, 1, 3}},
        {u"云 雲", {1, 2}, {2, 5}},
    };
    // Counts add up over the keywords. In "云雲雨。雲雨", 云 matches 云, 雲 and 雲, giving 3, and "云 雲"
    // gives 3 + 2 = 5. Record 0 drops out of that query because it has no 雲.
    for (const Case& c : cases) {
      std::u16string q = c.query;
      index.AndSearch(q, true, true);
      EXPECT_EQ(index.GetHitRecords(), c.records) << (pairs ? "pairs " : "walk ") << c.records.size();
      EXPECT_EQ(index.GetHitCounts(), c.counts) << (pairs ? "pairs " : "walk ") << c.records.size();
    }
    std::list<std::u16string> forms;
    // 雲 expands only to itself, while 云 expands to 云 and then 雲, giving two forms.
    index.ExpandVariants(u"雲　云", forms);
    EXPECT_EQ(forms, (std::list<std::u16string>{u"雲　云", u"雲　雲"}));
  }
}
