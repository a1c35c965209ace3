/*
 * Tests the book store reader against a store that BookStoreWriter builds in SetUp: page numbers
 * taken from record names, records read back in any order, closing and reopening, the forward scan
 * for a page, and the refusal of hand-damaged directory files. Every test starts from five
 * records, the third of them empty, with a header count of 77.
 */
#include "core/filelist.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/writer.h"
#include "support/fixtures.h"

using namespace tenseki;
using namespace tenseki::test;

namespace {

// The cases show that a name has a page only with a backslash and a ".htm" ending; the page comes
// from the text after the last backslash, reading leading zeros, a space and a sign, and stopping
// at the first non-digit, so "7.x" gives 7 and "abc" gives 0.
TEST(PageNumber, FromRecordNames) {
  struct Case {
    const char* name;
    bool has;
    int32_t page;
  } cases[] = {
      {"a\\12.htm", true, 12},  {"a\\0012.htm", true, 12}, {"a\\abc.htm", true, 0},
      {"12.htm", false, 0},     {"a\\12", false, 0},       {"x\\ -3.htm", true, -3},
      {"a\\b\\7.x.htm", true, 7}, {"a\\.htm", true, 0},    {"a\\123456789012345.htm", true, -539222987},
  };
  for (const auto& c : cases) {
    // -99 cannot come from any case, so a call that returns true without writing the page fails
    // the check.
    int32_t page = -99;
    EXPECT_EQ(PageNumberFromName(c.name, std::strlen(c.name), page), c.has) << c.name;
    if (c.has) {
      EXPECT_EQ(page, c.page) << c.name;
    }
  }
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BookStoreWriter w(16);
    std::string error;
    ASSERT_TRUE(w.Open(dir.path(), "Index", &error)) << error;
    const char* names[] = {"v\\1.htm", "v\\2.htm", "w\\1.htm", "w\\2.htm", "w\\3.htm"};
    for (int i = 0; i < 5; ++i) {
      // The empty third record checks that a zero-size record reads back as nothing.
      contents.push_back(i == 2 ? ByteString{} : Bytes("page " + std::to_string(i) + " 學"));
      ASSERT_TRUE(w.AddRecord(names[i], contents.back(), &error)) << error;
    }
    w.SetHeaderCount(77);
    ASSERT_TRUE(w.Finish(&error)) << error;
  }
  TempDir dir;
  std::vector<ByteString> contents;
};

TEST_F(StoreTest, ReadsRecordsUnscrambled) {
  CFileList store;
  ASSERT_TRUE(store.Open(dir.path(), "Index"));
  EXPECT_EQ(store.GetHeaderCount(), 77u);
  EXPECT_EQ(store.GetRecordCount(), 5u);
  for (uint32_t r : {4u, 0u, 2u, 4u}) {  // order of reads does not matter
    uint32_t size = 0;
    ASSERT_TRUE(store.GetRecordSize(r, size));
    ByteString buf(size + 2, 0);
    ASSERT_TRUE(store.ReadRecord(r, buf.data()));
    buf.resize(size);
    EXPECT_EQ(buf, contents[r]);
  }
  uint32_t size;
  EXPECT_FALSE(store.GetRecordSize(5, size));
  // The content file holds the bytes scrambled.
  std::string raw = ReadFile(dir.File("Index-fl.cnt"));
  // Record 0 is written first, so the file's first byte is the 'p' of "page 0" XORed with the key.
  EXPECT_EQ(static_cast<uint8_t>(raw[0]), static_cast<uint8_t>('p' ^ kScrambleKey));
}

TEST_F(StoreTest, CloseAndReopen) {
  CFileList store;
  ASSERT_TRUE(store.Open(dir.path(), "Index"));
  store.Close();
  uint8_t buf[64];
  EXPECT_FALSE(store.ReadRecord(0, buf));
  uint32_t r = 123;
  // A closed store finds nothing and leaves the output at 123.
  EXPECT_FALSE(store.FindRecord(0, 1, r));
  EXPECT_EQ(r, 123u);
  ASSERT_TRUE(store.Open(dir.path(), "Index"));
  EXPECT_TRUE(store.ReadRecord(0, buf));
  EXPECT_FALSE(store.Open(dir.path(), "Missing"));
}

// A miss leaves r one before where the scan stopped: 4 when it runs to the end of the five records
// from start 0 or 5, and 8 when it starts at 9.
TEST_F(StoreTest, FindRecordScansForward) {
  CFileList store;
  ASSERT_TRUE(store.Open(dir.path(), "Index"));
  struct Case {
    uint32_t start;
    int32_t page;
    bool found;
    uint32_t record;
  } cases[] = {
      {0, 1, true, 0}, {1, 1, true, 2}, {2, 3, true, 4}, {0, 9, false, 4}, {5, 1, false, 4}, {9, 1, false, 8},
  };
  for (const auto& c : cases) {
    uint32_t r = 999;
    EXPECT_EQ(store.FindRecord(c.start, c.page, r), c.found) << c.start << " " << c.page;
    EXPECT_EQ(r, c.record) << c.start << " " << c.page;
  }
}

// Hand-damaged directories: the store refuses what lies outside its files.
TEST_F(StoreTest, RejectsEntriesOutsideTheContentFile) {
  std::string dirBytes = ReadFile(dir.File("Index-fl.h"));
  // In this layout entries begin at byte 268 and take 24 bytes each, with the end at +16 and the
  // size at +20, so record 1's entry starts at 292.
  const size_t entry1 = 268 + 1 * (16 + 8);
  auto put = [&](size_t at, uint32_t v) { std::memcpy(&dirBytes[at], &v, 4); };
  put(entry1 + 16, 1u << 30);      // end far past the content file
  put(entry1 + 24 + 16, 3);        // record 2: end 3 ...
  put(entry1 + 24 + 20, 9);        // ... size 9 > end
  // The record count stays 5 below, so the trailing bytes are not counted as a sixth entry.
  dirBytes += "partial";           // a partial trailing entry is no record
  WriteFile(dir.File("Index-fl.h"), dirBytes);
  CFileList store;
  ASSERT_TRUE(store.Open(dir.path(), "Index"));
  EXPECT_EQ(store.GetRecordCount(), 5u);
  uint8_t buf[64];
  EXPECT_FALSE(store.ReadRecord(1, buf));
  EXPECT_FALSE(store.ReadRecord(2, buf));
  EXPECT_TRUE(store.ReadRecord(3, buf));
}

TEST_F(StoreTest, RejectsShortOrOddDirectories) {
  std::string dirBytes = ReadFile(dir.File("Index-fl.h"));
  // 200 bytes is shorter than the 268 bytes that come before the first entry.
  WriteFile(dir.File("Index-fl.h"), dirBytes.substr(0, 200));
  CFileList store;
  EXPECT_FALSE(store.Open(dir.path(), "Index"));
  std::string odd = dirBytes;
  uint32_t huge = 0xFFFFFFFF;
  std::memcpy(&odd[4], &huge, 4);
  WriteFile(dir.File("Index-fl.h"), odd);
  EXPECT_FALSE(store.Open(dir.path(), "Index"));
}

}  // namespace
