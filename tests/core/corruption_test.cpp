// Every damaged variant of the sample data set's files (truncated at every
// point, edge values in each field): each ends with a clear error or with
// well-formed answers, asking for little memory. Crashes, hangs and reads
// outside a file or mapping are what the sanitizer and valgrind runs catch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "alloc_watch.h"
#include "core/catalogue.h"
#include "core/index.h"
#include "core/postings.h"
#include "fuzz/support/fuzz_support.h"
#include "fuzz/support/sample.h"
#include "platform/os/file.h"
#include "platform/os/message.h"
#include "support/fixtures.h"
#include "render/render.h"

namespace tenseki::sample {
// Test names and messages show the file, not the enum's bytes.
void PrintTo(FileKind kind, std::ostream* os) { *os << FileName(kind); }
}  // namespace tenseki::sample

using namespace tenseki;
using namespace tenseki::test;
using sample::Damage;
using sample::FileKind;

namespace {

// No single allocation of a damaged run may come near this: the sample's
// largest legitimate one is an index table of 400,000 bytes.
constexpr size_t kAllocationCeiling = 8u << 20;

std::string ReadBytes(const std::string& path) {
  std::string s;
  platform::ReadWholeFile(path, s);
  return s;
}

// Queries that touch every list of the sample, with and without wildcards.
std::vector<std::u16string> Queries() {
  std::vector<std::u16string> q = sample::Characters();
  for (const char16_t* s : {u"學 天", u"一?三", u"學*也", u"一一一", u"?", u"*", u"天*人", u"學問之道",
                            u"\U00020000 斈", u"人人"})
    q.push_back(s);
  return q;
}

// A fresh folder in the process's scratch folder (in memory where the system
// has /dev/shm: the tables rewrite a file thousands of times).
class ScratchFolder {
 public:
  ScratchFolder() {
    static int serial = 0;
    m_path = fuzz::ScratchDir() + "/case" + std::to_string(++serial);
    std::filesystem::create_directories(m_path);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  const std::string& path() const { return m_path; }
  std::string File(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

class MessageCounter {
 public:
  MessageCounter() {
    platform::SetMessageHandler([this](std::string_view) { ++count; });
  }
  ~MessageCounter() { platform::SetMessageHandler({}); }
  int count = 0;
};

// Runs every query in every mode; the answers must be well-formed.
void Query(CIndex& index, const std::string& label) {
  const std::vector<std::u16string> queries = Queries();
  for (size_t i = 0; i < queries.size(); ++i) {
    const std::u16string& text = queries[i];
    for (int mode = 0; mode < 8; ++mode) {
      const bool orMode = mode & 1, count = mode & 2, variants = mode & 4;
      std::u16string q = text;
      if (orMode)
        index.OrSearch(q, count, variants);
      else
        index.AndSearch(q, count, variants);
      const auto& records = index.GetHitRecords();
      const auto& counts = index.GetHitCounts();
      ASSERT_EQ(counts.size(), count ? records.size() : 0u) << label;
      std::vector<uint32_t> sorted(records);
      std::sort(sorted.begin(), sorted.end());
      ASSERT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) << label;
      if (!orMode) {
        ASSERT_EQ(sorted, records) << label;
      }
      // A hit page for a few queries (the page tests cover rendering).
      if (!records.empty() && mode == 6 && i % 8 == 0) {
        ByteString html;
        RenderHitPage(index, static_cast<int32_t>(records[0]), html, q, 0, variants);
      }
    }
  }
}

// Records of the store (the first 64, the last, and numbers past the end):
// read, looked up and rendered.
void ReadRecords(CFileList& store, const std::string& label) {
  const uint32_t n = store.GetRecordCount();
  std::vector<uint32_t> records;
  for (uint32_t r = 0; r < n && r < 64; ++r) records.push_back(r);
  for (uint32_t r : {n - 1, n, n + 1, 0xFFFFFFFFu}) records.push_back(r);
  ByteString any(store.GetContentSize() + 2, 0);  // room for any record that reads
  for (uint32_t r : records) {
    uint32_t size = 0;
    if (store.GetRecordSize(r, size)) {
      ASSERT_LE(size, store.GetContentSize()) << label;
      ByteString buf(size + 2u, 0);
      EXPECT_TRUE(store.ReadRecord(r, buf.data())) << label;
    } else {
      EXPECT_FALSE(store.ReadRecord(r, any.data())) << label << ": record " << r;
    }
    std::string name;
    ByteString content;
    if (store.ReadRecordEntry(r, &name, &content)) {
      int32_t page = 0;
      uint32_t found = 0;
      if (PageNumberFromName(name.data(), name.size(), page)) store.FindRecord(0, page, found);
    }
    if (r == 0 || r + 1 >= n) {
      ByteString html;
      RenderPageWithHits(store, static_cast<int32_t>(r), html, u"學 天　?之 學*也", 0);
    }
  }
  uint32_t found = 0;
  EXPECT_FALSE(store.FindRecord(0, 999999, found)) << label;
}

class Corruption : public ::testing::TestWithParam<FileKind> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(sample::WriteSampleDataSet(original.path(), &error)) << error;
    ASSERT_TRUE(sample::WriteSampleDataSet(work.path(), &error)) << error;
  }
  ScratchFolder original, work;
};

TEST_P(Corruption, EveryDamageEndsInAnErrorOrAWellFormedAnswer) {
  const FileKind kind = GetParam();
  const std::string file = sample::FileName(kind);
  const std::string pristine = ReadBytes(original.File(file));
  const std::vector<Damage> damages = sample::Damages(original.path(), kind);
  ASSERT_GT(damages.size(), 10u);
  size_t opened = 0;
  for (const Damage& d : damages) {
    const std::string bytes = sample::Apply(pristine, d);
    WriteFile(work.File(file), bytes);
    ResetAllocationWatch();
    switch (kind) {
      case FileKind::StoreDirectory:
      case FileKind::StoreContent: {
        CFileList store;
        if (store.Open(work.path(), "Index")) {
          ++opened;
          ReadRecords(store, d.label);
        } else {
          EXPECT_TRUE(d.breaksFormat) << d.label << ": a well-formed store must open";
        }
        break;
      }
      case FileKind::IndexHeader:
      case FileKind::IndexPostings:
      case FileKind::Variants: {
        MessageCounter messages;
        CIndex index;
        if (index.Open(work.path(), "Index", INDEX_WHOLE)) {
          ++opened;
          EXPECT_EQ(messages.count, 0) << d.label;
          Query(index, d.label);
        } else {
          EXPECT_EQ(messages.count, 1) << d.label;
          EXPECT_FALSE(index.LastError().empty()) << d.label;
          EXPECT_TRUE(d.breaksFormat) << d.label << ": a well-formed index must open";
        }
        break;
      }
      case FileKind::Catalogue: {
        std::vector<CatalogueEntry> entries;
        CatalogueStatus status = ReadCatalogue(work.File(file), entries);
        const size_t whole = (bytes.size() + sizeof(CatalogueEntry) - 1) / sizeof(CatalogueEntry);
        EXPECT_EQ(status, whole > kMaxCatalogueEntries ? CatalogueStatus::TooLong : CatalogueStatus::Ok)
            << d.label;
        ASSERT_EQ(entries.size(), std::min<size_t>(whole, kMaxCatalogueEntries)) << d.label;
        if (!entries.empty() && bytes.size() % sizeof(CatalogueEntry)) {
          // A partial last entry is read with its missing bytes zero.
          std::string last(reinterpret_cast<const char*>(&entries.back()), sizeof(CatalogueEntry));
          const size_t have = bytes.size() % sizeof(CatalogueEntry);
          EXPECT_EQ(last.substr(0, have), bytes.substr(bytes.size() - have)) << d.label;
          EXPECT_EQ(last.substr(have), std::string(sizeof(CatalogueEntry) - have, '\0')) << d.label;
        }
        ++opened;
        for (const CatalogueEntry& e : entries) EXPECT_LE(EntryName(e).size(), 100u);
        break;
      }
    }
    EXPECT_LT(LargestAllocation(), kAllocationCeiling) << d.label;
    if (HasFatalFailure()) return;
  }
  WriteFile(work.File(file), pristine);
  // Some damages leave readable data: the table must reach past the open step.
  EXPECT_GT(opened, 0u);
}

INSTANTIATE_TEST_SUITE_P(EachFile, Corruption, ::testing::ValuesIn(sample::kAllFileKinds),
                         [](const auto& info) {
                           std::string name = sample::FileName(info.param);
                           std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                           return name;
                         });

// The damages other index kinds and tools rely on are the whole-text index's;
// the two other indexes are read by the same code, so one truncation each
// shows that their files are the ones opened.
TEST(Corruption, OtherIndexKindsOpenTheirOwnFiles) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(sample::WriteSampleDataSet(dir.path(), &error)) << error;
  MessageCounter messages;
  for (int kind : {INDEX_NOTES, INDEX_MAIN}) {
    const std::string header = dir.File("Index" + IndexSuffix(kind) + "-idx.h");
    const std::string bytes = ReadBytes(header);
    WriteFile(header, bytes.substr(0, 1000));
    CIndex index;
    EXPECT_FALSE(index.Open(dir.path(), "Index", kind));
    EXPECT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE));
    WriteFile(header, bytes);
  }
  EXPECT_EQ(messages.count, 2);
}

// Chains that loop or leave the file: a walk stops after at most as many
// blocks as the file has, marking the list as broken.
TEST(Corruption, ChainWalksAreBoundedByTheBlockCount) {
  constexpr uint32_t B = 4;
  std::string postings(B * kBlockSize, '\0');
  // One list: record 1 with 0xFFFF position bytes, far more than the blocks hold.
  postings[0] = 1;
  postings[1] = '\xff';
  postings[2] = '\xff';
  for (size_t i = 3; i < postings.size(); ++i) postings[i] = 1;
  struct Case {
    const char* what;
    std::vector<uint32_t> chain;
    uint64_t size;
  } cases[] = {
      {"self loop", {0, 0, 0, 0}, B * kBlockSize},
      {"loop of two", {1, 0, 0, 0}, B * kBlockSize},
      {"loop through all", {1, 2, 3, 0}, B * kBlockSize},
      {"block B", {B, 0, 0, 0}, B * kBlockSize},
      {"block 0xFFFFFFFF", {0xFFFFFFFF, 0, 0, 0}, B * kBlockSize},
      {"into a block past the end of the file", {1, 2, 3, 0}, 2 * kBlockSize + 100},
  };
  for (const Case& c : cases) {
    PostingSource src{reinterpret_cast<const uint8_t*>(postings.data()), c.size, c.chain.data(), B};
    PostingCursor cur;
    ASSERT_TRUE(cur.Start(&src, 0, 0xFFFFFF)) << c.what;
    ASSERT_TRUE(cur.EnterEntry()) << c.what;
    uint64_t reads = 0;
    while (!cur.bad && reads < 10 * B * kBlockSize) {
      cur.ReadPositionDelta();
      ++reads;
    }
    EXPECT_TRUE(cur.bad) << c.what;
    EXPECT_LE(cur.walked, B + 1) << c.what;
    EXPECT_LE(reads, uint64_t{B} * kBlockSize) << c.what;
    // Skipping is bounded the same way.
    PostingCursor skip;
    ASSERT_TRUE(skip.Start(&src, 0, 0xFFFFFF));
    ASSERT_TRUE(skip.EnterEntry());
    skip.SkipEntry();
    for (int i = 0; i < 100 && !skip.bad; ++i) {
      skip.left = 0xFFFF;
      skip.SkipEntry();
    }
    EXPECT_TRUE(skip.bad) << c.what;
    EXPECT_LE(skip.walked, B + 1) << c.what;
  }
  // A first block outside the file does not start a walk.
  std::vector<uint32_t> chain(B, kNoList);
  PostingSource src{reinterpret_cast<const uint8_t*>(postings.data()), postings.size(), chain.data(), B};
  PostingCursor cur;
  for (uint32_t first : {B, B + 1, 0xFFFFFFFEu, 0xFFFFFFFFu}) EXPECT_FALSE(cur.Start(&src, first, 0));
}

}  // namespace
