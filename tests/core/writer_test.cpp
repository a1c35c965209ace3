// The data-set writer: posting lists moved to run files along the way, and
// records given a batch at a time, and pair lists made in parts (their slot
// lists spilled as sorted runs), come out as the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "core/dataset_writer.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;
using namespace tenseki;
using namespace tenseki::test;

namespace {

std::map<std::string, std::string> FilesOf(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(folder))
    files[e.path().filename().string()] = ReadFile(e.path().string());
  return files;
}

// 300 records: 甲 in the first and the last (a record delta past one byte,
// across runs), 乙 never (so the group of 甲 and 乙 shares 甲's list), 天 and
// 地 in turn (their group has a list of its own), and filler that varies.
std::vector<PageRecord> Pages() {
  const char* filler[] = {"山", "水", "風", "月", "花"};
  std::vector<std::string> texts;
  for (int r = 0; r < 300; ++r) {
    std::string t = r % 2 ? "天" : "地";
    for (int i = 0; i <= r % 7; ++i) t += filler[(r + i) % 5];
    if (r == 0 || r == 299) t = "甲" + t + "甲";
    texts.push_back(t);
  }
  return PagesFromTexts(texts);
}

}  // namespace

TEST(DataSetWriter, SpilledListsGiveTheSameFiles) {
  const std::vector<std::vector<uint32_t>> groups = {{0x7532, 0x4E59}, {0x5929, 0x5730}};
  const std::vector<PageRecord> pages = Pages();
  TempDir whole;
  std::string error;
  ASSERT_TRUE(WriteDataSet(whole.path(), pages, groups, &error)) << error;
  const auto expected = FilesOf(whole.path());
  ASSERT_TRUE(expected.count("Index-idx.m") && expected.count("Index-idx.pairs") && expected.count("yitizi.txt"));

  // A run after every record, runs of several records each, and records
  // given a batch at a time (the whole text's index on its own thread); pair
  // lists a part per first character (slot lists spilled after every record),
  // a few characters a part, and two or three parts, against the lists held
  // whole (the default budget).
  struct Case {
    size_t budget, batch, pairBudget;
  };
  const size_t one = DataSetOptions{}.pairBudget;
  for (const Case c : {Case{1, 1, one}, Case{200, 1, one}, Case{0, 7, one}, Case{200, 64, one},
                       Case{0, 1, 1}, Case{0, 1, 4000}, Case{200, 64, 12000}, Case{0, 64, 1}}) {
    TempDir dir;
    DataSetOptions options;
    options.indexBudget = c.budget;
    options.pairBudget = c.pairBudget;
    DataSetWriter writer(dir.path(), groups, options);
    ASSERT_TRUE(writer.Open(&error)) << error;
    for (size_t at = 0; at < pages.size(); at += c.batch) {
      std::vector<std::string> names;
      std::vector<ByteString> html;
      std::vector<IndexedText> texts;
      for (size_t i = at; i < std::min(pages.size(), at + c.batch); ++i) {
        names.push_back(pages[i].name);
        html.push_back(pages[i].html);
        ExtractIndexedText(pages[i].html, static_cast<int32_t>(i + 1), texts.emplace_back());
      }
      ASSERT_TRUE(c.batch == 1 ? writer.AddRecord(names[0], html[0], &error)
                               : writer.AddRecords(names, html, texts, &error))
          << error;
    }
    ASSERT_TRUE(writer.Finish(&error)) << error;
    const auto files = FilesOf(dir.path());  // no run, entry or part file is left
    ASSERT_EQ(files.size(), expected.size()) << "budget " << c.budget << ", pair budget " << c.pairBudget;
    for (const auto& [name, bytes] : expected)
      EXPECT_TRUE(files.at(name) == bytes)
          << name << ", budget " << c.budget << ", batch " << c.batch << ", pair budget " << c.pairBudget;
  }
}
