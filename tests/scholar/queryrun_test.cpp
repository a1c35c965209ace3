// The query as run: forms of each character, hits per form, inside a range.
#include <gtest/gtest.h>

#include "core/index.h"
#include "scholar/queryrun.h"
#include "support/fixtures.h"

using namespace tenseki;
using namespace tenseki::test;
using namespace tenseki::scholar;

namespace {

// Checks DescribeQuery on a four-record index whose one variant pair links 學 and 学: hits per
// keyword, the forms of each character and of the whole keyword with their pages and occurrences,
// narrowing to a record range, searching without variants, several keywords with a wildcard, a cap
// on forms and cancellation. Forms turns each FormCount into text so a whole list compares in one
// assertion.
std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }

// "form pages/occurrences" (or "form -" when not counted).
std::vector<std::string> Forms(const std::vector<FormCount>& forms) {
  std::vector<std::string> out;
  for (const FormCount& f : forms)
    out.push_back(U8(f.form) + (f.counted ? " " + std::to_string(f.pages) + "/" + std::to_string(f.occurrences)
                                          : std::string(" -")));
  return out;
}

class QueryRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildDataSet(dir, {"學而時習之", "学而不思", "學學而", "無"}, {{0x5B78, 0x5B66}});
    ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE));
  }
  TempDir dir;
  CIndex index;
};

TEST_F(QueryRunTest, FormsOfEachCharacterWithTheirHits) {
  using V = std::vector<std::string>;
  QueryRun run = DescribeQuery(index, u"學而", true, RecordRange{});
  ASSERT_EQ(run.keywords.size(), 1u);
  const KeywordRun& k = run.keywords[0];
  // 學而 is in records 0 and 2 and 学而 in record 1: three pages, three occurrences.
  EXPECT_EQ(k.pages, 3u);
  EXPECT_EQ(k.occurrences, 3u);
  EXPECT_EQ(k.formCount, 2u);
  ASSERT_EQ(k.characters.size(), 2u);
  // 學 counts 2/2, not 3, because only the 學 standing before 而 in record 2 takes part.
  EXPECT_EQ(Forms(k.characters[0].forms), (V{"學 2/2", "学 1/1"}));
  EXPECT_EQ(Forms(k.characters[1].forms), (V{"而 3/3"}));
  EXPECT_EQ(Forms(k.wholeForms), (V{"學而 2/2", "学而 1/1"}));

  // Inside records 1..3 only.
  QueryRun ranged = DescribeQuery(index, u"學而", true, RecordRange{1, 3});
  EXPECT_EQ(Forms(ranged.keywords[0].wholeForms), (V{"學而 1/1", "学而 1/1"}));
  EXPECT_EQ(ranged.keywords[0].pages, 2u);

  // Without variants every character is searched as itself.
  QueryRun plain = DescribeQuery(index, u"學而", false, RecordRange{});
  EXPECT_EQ(Forms(plain.keywords[0].characters[0].forms), (V{"學 2/2"}));
  EXPECT_EQ(plain.keywords[0].occurrences, 2u);
}

TEST_F(QueryRunTest, SeveralKeywordsWildcardsAndTooManyForms) {
  using V = std::vector<std::string>;
  QueryRun run = DescribeQuery(index, u"學?\u3000無", true, RecordRange{});
  ASSERT_EQ(run.keywords.size(), 2u);
  EXPECT_TRUE(run.keywords[0].characters[1].wildcard);
  // 學? matches 學而 in record 0, and both 學學 and 學而 in record 2: two pages, three occurrences.
  EXPECT_EQ(Forms(run.keywords[0].wholeForms), (V{"學? 2/3", "学? 1/1"}));
  EXPECT_EQ(Forms(run.keywords[1].characters[0].forms), (V{"無 1/1"}));

  // With the trailing cap of 1, the two forms of 學 exceed it, so no form is counted and no whole
  // forms are listed.
  QueryRun capped = DescribeQuery(index, u"學而", true, RecordRange{}, 1);
  EXPECT_TRUE(capped.keywords[0].wholeForms.empty());
  EXPECT_EQ(Forms(capped.keywords[0].characters[0].forms), (V{"學 -", "学 -"}));
  EXPECT_EQ(capped.keywords[0].occurrences, 3u);  // the keyword itself is still counted

  // The flag is already set before the call, so the run comes back marked cancelled.
  std::atomic<bool> cancel{true};
  EXPECT_TRUE(DescribeQuery(index, u"學而", true, RecordRange{}, 64, &cancel).cancelled);
}

}  // namespace
