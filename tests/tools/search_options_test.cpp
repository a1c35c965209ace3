// tenseki-cli search --not and --near: the pages and counts, the tables and
// concordance of a near-by query, and the usage errors.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <sstream>

#include "core/index.h"
#include "core/slots.h"
#include "support.h"

using namespace tenseki;
using namespace tenseki::test;
using Json = nlohmann::json;

namespace {

// On the sample collection: 云 without 雲 counts exactly what its other forms
// count one by one, page by page.
TEST(SearchOptionsSample, ExcludedFormCountsAddUpOverTheOtherForms) {
  // The sample collection is built by a separate script, so without it the test is skipped rather
  // than failed.
  const std::string folder = SampleFolder();
  if (folder.empty()) GTEST_SKIP() << "no sample collection: run scripts/build-collection.sh --sample";
  // Runs a --raw search on the sample data and sums the count column per record; the "# records"
  // summary line stops the extraction loop because '#' cannot be read as a number.
  auto raw = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"search", "--data", folder, "--raw"});
    CliResult r = Cli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::map<uint32_t, uint32_t> hits;
    std::istringstream lines(r.out);
    for (uint32_t record, count; lines >> record >> count;) hits[record] += count;
    return hits;
  };
  CIndex index;
  // The expected counts come from the whole-text index, which matches the CLI's default scope only
  // if that default is whole text.
  ASSERT_TRUE(index.Open(folder, "Index", INDEX_WHOLE));
  uint32_t slot = 0;
  // Variant slots are numbered from kVariantSlotBase, so the group of 云 is found at slot minus
  // that base.
  ASSERT_TRUE(index.FindVariantSlot(0x4E91, slot));
  std::map<uint32_t, uint32_t> expected;
  for (uint32_t form : index.VariantGroups()[slot - kVariantSlotBase]) {
    // Skips U+96F2, the code point of 雲, which the search below leaves out with --exclude-form.
    if (form == 0x96F2) continue;
    std::string utf8;
    AppendUtf8(utf8, form);
    // Each remaining form is searched alone with --no-variants, and its counts are added per
    // record, so `expected` is the sum over the other forms.
    for (const auto& [record, count] : raw({"--no-variants", utf8})) expected[record] += count;
  }
  const auto without = raw({"--exclude-form", "雲", "云"});
  EXPECT_EQ(without, expected);
  // The strict inequality requires at least one sample page on which 雲 is the only form of the
  // group.
  EXPECT_LT(without.size(), raw({"云"}).size());
}

// On the sample collection, in each scope: the starts near-by matching reads
// from the postings are the occurrences the query counts, page by page, and
// near-by counts of single characters agree with a count over the indexed text.
TEST(SearchOptionsSample, PositionsAgreeWithQueriesAndText) {
  const std::string folder = SampleFolder();
  if (folder.empty()) GTEST_SKIP() << "no sample collection: run scripts/build-collection.sh --sample";
  // `text` prints one JSON object per page, with the whole, notes and main text as separate
  // strings.
  CliResult text = Cli({"text", "--data", folder});
  ASSERT_EQ(text.status, 0) << text.err;
  // Indexed later by size_t(kind), so INDEX_WHOLE, INDEX_NOTES and INDEX_MAIN must be 0, 1 and 2,
  // in the order pushed below.
  std::vector<std::array<std::vector<uint32_t>, 3>> pages;  // by index kind: whole, notes, main
  std::istringstream lines(text.out);
  for (std::string line; std::getline(lines, line);) {
    Json j = Json::parse(line);
    pages.push_back({CodePointsOf(j["whole"]), CodePointsOf(j["notes"]), CodePointsOf(j["main"])});
  }
  for (int kind : {INDEX_WHOLE, INDEX_NOTES, INDEX_MAIN}) {
    CIndex index;
    ASSERT_TRUE(index.Open(folder, "Index", kind));
    for (bool variants : {false, true}) {
      for (std::u16string keyword : {u"之", u"子曰", u"之*也", u"不?之", u"學", u"而*而", u"天?*地"}) {
        std::u16string q = keyword;
        // AndSearch gets the copy q, and the unchanged keyword goes to KeywordStarts.
        index.AndSearch(q, true, variants);
        std::vector<uint32_t> records, counts, starts;
        for (uint32_t r = 0; r < pages.size(); ++r) {
          // Records without starts are skipped, so `records` and `counts` line up with the hit
          // lists in ascending record order.
          ASSERT_TRUE(index.KeywordStarts(r, keyword, variants, starts));
          if (starts.empty()) continue;
          records.push_back(r);
          counts.push_back(uint32_t(starts.size()));
        }
        EXPECT_EQ(records, index.GetHitRecords()) << Utf16ToUtf8(keyword) << " kind " << kind;
        EXPECT_EQ(counts, index.GetHitCounts()) << Utf16ToUtf8(keyword) << " kind " << kind;
      }
    }
    // A brute-force count: each 之 counts once if any 而 lies within `distance` on either side. For
    // example, with distance 1 and the text 而之而, i is 1, the window is 0..2, and n is 1.
    for (uint32_t distance : {1u, 5u, 30u}) {
      const uint32_t a = 0x4E4B, b = 0x800C;  // 之, 而
      std::vector<uint32_t> records, counts;
      for (uint32_t r = 0; r < pages.size(); ++r) {
        const std::vector<uint32_t>& t = pages[r][size_t(kind)];
        uint32_t n = 0;
        for (size_t i = 0; i < t.size(); ++i) {
          if (t[i] != a) continue;
          bool near = false;
          // Clamping at 0 keeps the unsigned subtraction from wrapping for an early 之.
          for (size_t k = i > distance ? i - distance : 0; k < t.size() && k <= i + distance; ++k)
            near |= t[k] == b;
          n += near;
        }
        if (!n) continue;
        records.push_back(r);
        counts.push_back(n);
      }
      // A space separates the two near-by keywords.
      std::u16string q = u"之 而";
      index.NearSearch(q, distance, true, false);
      EXPECT_EQ(index.GetHitRecords(), records) << "kind " << kind << " within " << distance;
      EXPECT_EQ(index.GetHitCounts(), counts) << "kind " << kind << " within " << distance;
    }
  }
}

// 學而: 子曰學而時習之不亦說乎 with the annotation 注學也 (whole-text positions:
// 學 2, 而 3, 時 4, 習 5, annotation 學 12, 也 13); 卷一 学而不思則罔思而不習則殆 has
// only the variant form 学 (学 0, 而 1 and 7, 習 9).
class SearchOptionsTest : public CliDataSetTest {
 protected:
  void SetUp() override {
    // The numeric prefixes of the folders and the file are dropped in the output rows, as kLunyu
    // shows. The pair makes 學 and 学 one variant group. The class comment's positions count neither
    // the comma, the space nor the braces.
    Build({{"1 經部/1 論語/1 學而.txt", "子曰學而時習之, 不亦說乎{注學也}\n"},
           {"1 經部/1 論語/2 為政.txt", "為政以德譬如北辰\n"},
           {"2 集部/1 詩集/卷一.txt", "学而不思則罔思而不習則殆\n"}},
          {{0x5B78, 0x5B66}});
  }
};

// Row prefixes: category, book, volume, page 1, then the record number (0 and 2, the same as in
// --raw output). Each row ends with that page's count.
const char kLunyu[] = "經部\t論語\t學而\t1\t0\t";
const char kShiji[] = "集部\t詩集\t卷一\t1\t2\t";

struct Case {
  const char* what;
  std::vector<std::string> args;
  std::string out;
};

// Each case must exit 0 and print exactly `out`, and `what` labels any failure.
void RunCases(SearchOptionsTest& t, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    CliResult r = t.Run(c.args);
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.what;
  }
}

// --not removes every page that contains the keyword. The traces below follow the texts given in
// the class comment.
TEST_F(SearchOptionsTest, NotLeavesOutPages) {
  using S = std::string;
  RunCases(*this,
           {
               {"without --not", {"search", "而"}, S(kLunyu) + "1\n" + kShiji + "2\n# pages 2 occurrences 3\n"},
               {"the page with 殆 goes", {"search", "--not", "殆", "而"}, S(kLunyu) + "1\n# pages 1 occurrences 1\n"},
               {"repeated: any of them", {"search", "--not", "殆", "--not", "時", "而"}, "# pages 0 occurrences 0\n"},
               {"a variant form, variants on", {"search", "--not", "學", "而"}, "# pages 0 occurrences 0\n"},
               {"variants off: 学 is not 學",
                {"search", "--no-variants", "--not", "學", "而"},
                S(kShiji) + "2\n# pages 1 occurrences 2\n"},
               {"whole text: the annotation's 也 counts", {"search", "--not", "也", "學"}, S(kShiji) + "1\n# pages 1 occurrences 1\n"},
               {"main text: it does not",
                {"search", "--scope", "main", "--not", "也", "學"},
                S(kLunyu) + "1\n" + kShiji + "1\n# pages 2 occurrences 2\n"},
               {"notes: only the annotation",
                {"search", "--scope", "notes", "--not", "時", "學"},
                S(kLunyu) + "1\n# pages 1 occurrences 1\n"},
               {"a wildcard keyword", {"search", "--not", "不*殆", "而"}, S(kLunyu) + "1\n# pages 1 occurrences 1\n"},
               {"with --or", {"search", "--or", "--not", "習", "政", "而"},
                "經部\t論語\t為政\t1\t1\t1\n# pages 1 occurrences 1\n"},
               {"inside a range", {"search", "--range", "2", "--not", "時", "而"}, "# pages 0 occurrences 0\n"},
               {"raw hit list", {"search", "--raw", "--not", "時", "而"}, "2\t2\n# records 1 occurrences 2\n"},
           });
  // Each --not keyword is listed in the order given. 鼉 occurs nowhere, so it removes no page.
  Json j = Json::parse(Run({"search", "--json", "--not", "殆", "--not", "鼉", "而"}).out);
  EXPECT_EQ(j["not"], (Json{"殆", "鼉"}));
  EXPECT_EQ(j["pages"], 1);
}

TEST_F(SearchOptionsTest, ExcludeFormLeavesAFormOutOfItsGroup) {
  // Hit lists as --raw gives them: 學而 on record 0, 学而 on record 2.
  RunCases(*this,
           {
               {"both forms", {"search", "--raw", "學而"}, "0\t1\n2\t1\n# records 2 occurrences 2\n"},
               {"学 left out", {"search", "--raw", "--exclude-form", "学", "學而"}, "0\t1\n# records 1 occurrences 1\n"},
               {"the typed form left out", {"search", "--raw", "--exclude-form", "學", "學而"}, "2\t1\n# records 1 occurrences 1\n"},
               {"every form left out", {"search", "--raw", "--exclude-form", "學", "--exclude-form", "学", "學而"},
                "# records 0 occurrences 0\n"},
               {"near-by keeps whole groups", {"search", "--raw", "--exclude-form", "学", "--near", "1", "學", "而"},
                "0\t1\n2\t1\n# records 2 occurrences 2\n"},
           });
  // A multi-character --exclude-form argument is a usage error, with exit status 2.
  CliResult r = Run({"search", "--exclude-form", "雲雨", "學"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--exclude-form takes one character, not \"雲雨\""), std::string::npos) << r.err;
}

// The --near distance is inclusive: 學 at 2 and 習 at 5 are 3 apart, which is a hit at 3 but not at
// 2.
TEST_F(SearchOptionsTest, NearCountsAndBoundary) {
  using S = std::string;
  RunCases(*this,
           {
               // 學 at 2, 習 at 5: 3 apart.
               {"N - 1", {"search", "--near", "2", "學", "習"}, "# pages 0 occurrences 0\n"},
               {"N", {"search", "--near", "3", "學", "習"}, S(kLunyu) + "1\n# pages 1 occurrences 1\n"},
               {"N + 1", {"search", "--near", "4", "學", "習"}, S(kLunyu) + "1\n# pages 1 occurrences 1\n"},
               {"either order", {"search", "--near", "3", "習", "學"}, S(kLunyu) + "1\n# pages 1 occurrences 1\n"},
               // The annotation's 學 is 7 from 習; 卷一's 学 is 9 from its 習.
               {"each occurrence of the first keyword",
                {"search", "--near", "7", "學", "習"},
                S(kLunyu) + "2\n# pages 1 occurrences 2\n"},
               {"variants on", {"search", "--near", "9", "學", "習"},
                S(kLunyu) + "2\n" + kShiji + "1\n# pages 2 occurrences 3\n"},
               {"variants off", {"search", "--no-variants", "--near", "9", "學", "習"},
                S(kLunyu) + "2\n# pages 1 occurrences 2\n"},
               {"main text: no annotation", {"search", "--scope", "main", "--near", "7", "學", "習"},
                S(kLunyu) + "1\n# pages 1 occurrences 1\n"},
               {"a wildcard keyword starts at its first character", {"search", "--near", "3", "學*時", "習"},
                S(kLunyu) + "1\n# pages 1 occurrences 1\n"},
               {"with --not", {"search", "--near", "9", "--not", "殆", "學", "習"},
                S(kLunyu) + "2\n# pages 1 occurrences 2\n"},
           });
  // The JSON output carries the distance and the near-by count.
  Json j = Json::parse(Run({"search", "--json", "--near", "3", "學", "習"}).out);
  EXPECT_EQ(j["near"], 3);
  EXPECT_EQ(j["occurrences"], 1);
}

TEST_F(SearchOptionsTest, NearTablesShowTheOccurrencesThatTookPart) {
  // 學 at 2 and 習 at 5 take part; the annotation's 學 does not.
  CliResult c = Run({"search", "--near", "3", "--concordance", "--context", "1", "學", "習"});
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(c.out,
            "類別\t書名\t巻\t頁\t箇所数\tアンカー\t左文脈\t検索語\t右文脈\n"
            "經部\t論語\t學而\t1\t1\t0\t曰\t學\t而\n"
            "經部\t論語\t學而\t1\t1\t1\t時\t習\t之\n");
  // Each page's first occurrence that took part: in 卷一 the 而 at 7, two
  // before 習; the 而 at 1 is 8 from it.
  CliResult csv = Run({"search", "--near", "2", "--format", "csv", "--context", "2", "而", "習"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out,
            "類別,書名,巻,頁,箇所数,左文脈,検索語,右文脈\r\n"
            "經部,論語,學而,1,1,曰學,而,時習\r\n"
            "集部,詩集,卷一,1,1,罔思,而,不習\r\n");
}

// Usage errors exit with status 2 and an invalid keyword with status 1. In every case the message
// goes to stderr and nothing is printed on stdout.
TEST_F(SearchOptionsTest, Errors) {
  struct Error {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const Error cases[] = {
      {{"search", "--near", "0", "學", "習"}, 2, "--near is 1..300 characters, not 0"},
      {{"search", "--near", "301", "學", "習"}, 2, "--near is 1..300 characters, not 301"},
      {{"search", "--near", "ten", "學", "習"}, 2, "--near needs a number"},
      {{"search", "--near", "5", "--or", "學", "習"}, 2, "--near and --or exclude each other"},
      {{"search", "--near", "5", "學"}, 2, "--near needs two keywords or more"},
      {{"search", "--near", "5", "學習"}, 2, "--near needs two keywords or more"},
      {{"search", "--not", "", "學"}, 2, "--not needs a keyword"},
      {{"search", "--not", "abc", "學"}, 1, "invalid --not keyword \"abc\""},
      {{"search", "--not", "\xff", "學"}, 1, "invalid --not keyword: not valid UTF-8"},
  };
  for (const Error& c : cases) {
    CliResult r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << c.message;
    // Only a substring is matched, so the message may carry a prefix or further text.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}

}  // namespace
