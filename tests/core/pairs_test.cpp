#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/index.h"
#include "core/pairs.h"
#include "support/fixtures.h"

using namespace tenseki;
using namespace tenseki::test;

namespace {

const std::vector<std::string> kTexts = {"學而時習之不亦說乎", "有朋自遠方來不亦樂乎", "人不知而不慍不亦君子乎",
                                         "学而不思則罔思而不學則殆", "之乎者也之乎者也"};
const std::vector<std::vector<uint32_t>> kGroups = {{0x5B78, 0x5B66}};
const char16_t* const kQueries[] = {u"不亦", u"不", u"學而", u"學而 不亦", u"乎者也", u"之?者", u"不*乎",
                                    u"不亦樂", u"君子 之乎", u"亦說乎", u"而不", u"乎乎",
                                    u"而?時", u"乎?也", u"學?不?", u"不?不"};

PairOptions KeepAll() {
  PairOptions o;
  o.minPairRecords = o.minCompleteRecords = o.minSlotRecords = o.minGapRecords = 1;
  o.forRecords = 0;
  return o;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Every query, with and without variants, with counts and "or".
std::vector<std::vector<uint32_t>> RunAll(const std::string& folder, bool usePairs, bool* hadPairs = nullptr) {
  CIndex index;
  index.SetUsePairFile(usePairs);
  EXPECT_TRUE(index.Open(folder, "Index", INDEX_WHOLE));
  if (hadPairs) *hadPairs = index.HasPairFile();
  std::vector<std::vector<uint32_t>> out;
  for (const char16_t* q : kQueries)
    for (int mode = 0; mode < 4; ++mode) {
      std::u16string buf = q;
      if (mode & 2)
        index.OrSearch(buf, true, mode & 1);
      else
        index.AndSearch(buf, true, mode & 1);
      out.push_back(index.GetHitRecords());
      out.push_back(index.GetHitCounts());
    }
  return out;
}

TEST(PairFile, AnswersAsTheWalkDoes) {
  TempDir dir;
  BuildDataSet(dir, kTexts, kGroups, KeepAll());
  bool had = false;
  auto withPairs = RunAll(dir.path(), true, &had);
  EXPECT_TRUE(had);
  EXPECT_EQ(withPairs, RunAll(dir.path(), false));
}

TEST(PairFile, OneMadeForAnotherIndexIsIgnored) {
  TempDir a, b;
  BuildDataSet(a, kTexts, kGroups, KeepAll());
  std::vector<std::string> other = kTexts;
  other[1] = "有朋自遠方來不亦悅乎";  // same lengths, another character
  BuildDataSet(b, other, kGroups, KeepAll());
  const auto expected = RunAll(a.path(), false);
  std::filesystem::copy_file(b.File("Index-idx.pairs"), a.File("Index-idx.pairs"),
                             std::filesystem::copy_options::overwrite_existing);
  bool had = true;
  EXPECT_EQ(RunAll(a.path(), true, &had), expected);
  EXPECT_FALSE(had);
}

TEST(PairFile, RewritingTheIndexRemovesAnOldPairFile) {
  TempDir dir;
  BuildDataSet(dir, kTexts, kGroups, KeepAll());
  ASSERT_TRUE(std::filesystem::exists(dir.File("Index_desc-idx.pairs")));
  PairOptions none;
  none.write = false;
  BuildDataSet(dir, kTexts, kGroups, none);
  for (const char* name : {"Index-idx.pairs", "Index_content-idx.pairs", "Index_desc-idx.pairs"})
    EXPECT_FALSE(std::filesystem::exists(dir.File(name))) << name;
}

TEST(PairFile, AReplacedFileIsTakenUpOnReopen) {
  TempDir dir;
  PairOptions none;
  none.write = false;
  BuildDataSet(dir, kTexts, kGroups, none);
  const auto expected = RunAll(dir.path(), false);
  CIndex index;
  ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE));
  EXPECT_FALSE(index.HasPairFile());
  EXPECT_FALSE(index.ReopenPairFile());
  // Written beside the open index, as the builder writes it.
  TempDir full;
  BuildDataSet(full, kTexts, kGroups, KeepAll());
  std::filesystem::copy_file(full.File("Index-idx.pairs"), dir.File("Index-idx.pairs"));
  EXPECT_TRUE(index.ReopenPairFile());
  EXPECT_TRUE(index.HasPairFile());
  index.Close();
  EXPECT_FALSE(index.ReopenPairFile());
  bool had = false;
  EXPECT_EQ(RunAll(dir.path(), true, &had), expected);
  EXPECT_TRUE(had);
}

// Damage never crashes a query: a cut file is refused at open; a damaged
// header or directory leaves the file closed or the walk answering; damaged
// lists give well-formed results.
TEST(PairFile, DamagedFilesGiveResultsNeverCrashes) {
  TempDir dir;
  BuildDataSet(dir, kTexts, kGroups, KeepAll());
  const std::string path = dir.File("Index-idx.pairs");
  const std::string good = ReadAll(path);
  const auto expected = RunAll(dir.path(), false);
  constexpr size_t kGroupStarts = kPairHeaderSize + size_t{kSlotCount} * 4;
  constexpr size_t kMembers = kGroupStarts + (size_t{kMaxVariantGroups} + 1) * 4;
  ASSERT_GT(good.size(), kMembers);
  for (size_t cut : {size_t{0}, size_t{7}, size_t{kPairHeaderSize - 1}, size_t{kPairHeaderSize},
                     kMembers - 1, good.size() - 1}) {
    WriteFile(path, std::string_view(good).substr(0, cut));
    bool had = true;
    EXPECT_EQ(RunAll(dir.path(), true, &had), expected) << "cut at " << cut;
    EXPECT_FALSE(had);
  }
  // Every byte of the group starts of the one group, the member table, the
  // directories and the lists, set to edge values.
  std::vector<size_t> where;
  for (size_t at = kGroupStarts; at < kGroupStarts + 8; ++at) where.push_back(at);
  for (size_t at = kMembers; at < good.size(); ++at) where.push_back(at);
  for (size_t at : where) {
    for (uint8_t v : {0x00, 0xFF, 0x80}) {
      std::string bad = good;
      bad[at] = static_cast<char>(v);
      WriteFile(path, bad);
      auto got = RunAll(dir.path(), true);
      for (size_t i = 0; i + 1 < got.size(); i += 2) {
        ASSERT_EQ(got[i].size(), got[i + 1].size()) << "byte " << at;
        ASSERT_TRUE(std::is_sorted(got[i].begin(), got[i].end()) || (i / 2) % 4 >= 2) << "byte " << at;
      }
    }
  }
}

}  // namespace
