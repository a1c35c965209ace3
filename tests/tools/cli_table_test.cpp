// tenseki-cli search --format csv|tsv and --concordance: the tables, their
// context and their errors.
#include <gtest/gtest.h>

#include "core/filelist.h"
#include "support.h"

using namespace tenseki::test;

namespace {

class CliTableTest : public CliDataSetTest {
 protected:
  void SetUp() override {
    Build({{"1 經部/1 論語/1 學而.txt", "子曰學而時習之, 不亦說乎{注學也}\n"},
           {"1 經部/1 論語/2 為政.txt", "為政以德\n"},
           {"2 集部/1 詩集/卷一.txt", "学而不思則罔\n"}},
          {{0x5B78, 0x5B66}});
  }
};

TEST_F(CliTableTest, RowsWithTheirFirstOccurrence) {
  CliResult csv = Run({"search", "--format", "csv", "--context", "2", "學而"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out,
            "類別,書名,巻,頁,箇所数,左文脈,検索語,右文脈\r\n"
            "經部,論語,學而,1,1,子曰,學而,時習\r\n"
            "集部,詩集,卷一,1,1,,学而,不思\r\n");
  // TSV, annotations only: the page's hit in the annotation; line breaks as ／.
  CliResult tsv = Run({"search", "--format", "tsv", "--scope", "notes", "--no-variants", "--context", "3", "學"});
  ASSERT_EQ(tsv.status, 0) << tsv.err;
  EXPECT_EQ(tsv.out,
            "類別\t書名\t巻\t頁\t箇所数\t左文脈\t検索語\t右文脈\n"
            "經部\t論語\t學而\t1\t1\t乎〔注\t學\t也〕／\n");
}

TEST_F(CliTableTest, ConcordanceInEachOrder) {
  CliResult c = Run({"search", "--concordance", "--context", "1", "學"});
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(c.out,
            "類別\t書名\t巻\t頁\t箇所数\tアンカー\t左文脈\t検索語\t右文脈\n"
            "經部\t論語\t學而\t1\t2\t0\t曰\t學\t而\n"
            "經部\t論語\t學而\t1\t2\t1\t注\t學\t也\n"
            "集部\t詩集\t卷一\t1\t1\t0\t\t学\t而\n");
  CliResult left = Run({"search", "--concordance", "--format", "csv", "--order", "left", "--context", "1", "學"});
  ASSERT_EQ(left.status, 0) << left.err;
  // Left context read outward: none, then 曰 (U+66F0), then 注 (U+6CE8).
  EXPECT_NE(left.out.find("\r\n集部,詩集,卷一,1,1,0,,学,而\r\n經部,論語,學而,1,2,0,曰,學,而\r\n經部,論語,學而,1,2,1,注,學,也\r\n"),
            std::string::npos)
      << left.out;
}

// Enough pages for the table's pages to be shared among threads: the rows and
// the concordance keep the collection's order.
class CliTableManyPagesTest : public CliDataSetTest {};

TEST_F(CliTableManyPagesTest, RowsInCollectionOrder) {
  std::map<std::string, std::string> files;
  std::string csv = "類別,書名,巻,頁,箇所数,左文脈,検索語,右文脈\r\n", concordance;
  for (uint32_t i = 0; i < 300; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "1 經部/1 書/%03u 卷%03u.txt", i + 1, i + 1);
    std::string mark;
    tenseki::AppendUtf8(mark, 0x4E00 + i);
    files[name] = "子" + mark + "學" + mark + "學\n";
    std::snprintf(name, sizeof name, "經部,書,卷%03u,1,2,", i + 1);
    csv += name + ("子" + mark + ",學," + mark + "學\r\n");
    concordance += std::string(name) + "0,子" + mark + ",學," + mark + "學\r\n" + name + "1,學" + mark + ",學,／\r\n";
  }
  Build(files);
  CliResult table = Run({"search", "--format", "csv", "--context", "2", "學"});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_TRUE(table.out == csv) << table.out.substr(0, 400);
  CliResult lines = Run({"search", "--concordance", "--format", "csv", "--context", "2", "學"});
  ASSERT_EQ(lines.status, 0) << lines.err;
  EXPECT_TRUE(lines.out.substr(lines.out.find("\r\n") + 2) == concordance) << lines.out.substr(0, 400);
}

// The tables read the store in record order, from windows read ahead: any
// order of reads gives each record's bytes as a store that has read nothing
// else gives them, across window edges and the end of the file.
TEST_F(CliTableManyPagesTest, StoreReadsInAnyOrderGiveTheSameBytes) {
  std::map<std::string, std::string> files;
  for (uint32_t i = 0; i < 400; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "1 經部/1 書/%03u 卷%03u.txt", i + 1, i + 1);
    std::string text;
    for (uint32_t k = 0; k < 200 + (i * 37) % 300; ++k) tenseki::AppendUtf8(text, 0x4E00 + (i * 7 + k) % 500);
    files[name] = text + "\n";
  }
  Build(files);
  CFileList fresh;
  ASSERT_TRUE(fresh.Open(folder, "Index"));
  const uint32_t n = fresh.GetRecordCount();
  ASSERT_GT(fresh.GetContentSize(), 600u * 1024u);  // more than two windows
  std::vector<ByteString> expected(n);
  std::vector<int32_t> numbers(n);
  for (uint32_t r = 0; r < n; ++r) {
    CFileList store;  // has read nothing before
    ASSERT_TRUE(store.Open(folder, "Index"));
    ASSERT_TRUE(store.ReadPage(int32_t(r), expected[r], numbers[r]));
  }
  std::vector<std::vector<uint32_t>> orders(4);
  for (uint32_t r = 0; r < n; ++r) {
    orders[0].push_back(r);              // ascending
    orders[1].push_back(n - 1 - r);      // descending
    if (r % 3 == 0) orders[2].push_back(r);  // every third, then again
    orders[3].push_back((r * 7919u) % n);  // scattered
  }
  for (uint32_t r = 0; r < n; r += 2) orders[2].push_back(r);
  for (const auto& order : orders) {
    CFileList store;
    ASSERT_TRUE(store.Open(folder, "Index"));
    for (uint32_t r : order) {
      ByteString page;
      int32_t number = -1;
      ASSERT_TRUE(store.ReadPage(int32_t(r), page, number)) << r;
      ASSERT_EQ(page, expected[r]) << r;
      ASSERT_EQ(number, numbers[r]) << r;
    }
  }
}

TEST_F(CliTableTest, Errors) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"search", "--format", "xlsx", "學"}, "--format is csv or tsv"},
      {{"search", "--format", "csv", "--json", "學"}, "without --json and --raw"},
      {{"search", "--concordance", "--raw", "學"}, "without --json and --raw"},
      {{"search", "--format", "csv", "--order", "left", "學"}, "--order goes with --concordance"},
      {{"search", "--concordance", "--order", "up", "學"}, "--order is collection, left, right or hit"},
      {{"search", "--format", "csv", "--context", "1001", "學"}, "at most 1000"},
      {{"search", "--context", "5", "學"}, "go with --format or --concordance"},
  };
  for (const Case& c : cases) {
    CliResult r = Run(c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}

}  // namespace
