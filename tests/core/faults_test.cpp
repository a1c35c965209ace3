// Failing I/O: the platform layer makes the Nth open, read or map fail, once or
// from then on, for every N a whole reader session reaches. Every run ends with
// a result the user would see (the data set opens, or the open-failure message
// is shown; a failed page read surfaces as an error) and leaves no file
// descriptor or heap byte behind. Also: data files that change while open.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>

#include "alloc_watch.h"
#include "core/catalogue.h"
#include "core/index.h"
#include "fuzz/support/sample.h"
#include "platform/os/file.h"
#include "platform/os/message.h"
#include "support/fixtures.h"
#include "render/render.h"

using namespace tenseki;
using namespace tenseki::test;
using platform::FaultKind;

namespace {

size_t OpenDescriptors() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

struct Outcome {
  bool opened = false;
  int messages = 0;
  std::string error;
  int hits = -1;
  int pageErrors = 0;     // page reads that failed (FALSE or an exception)
  int pagesRendered = 0;
  CatalogueStatus catalogue = CatalogueStatus::Ok;
  size_t catalogueEntries = 0;
};

// One reader session: open, search, show a page and a hit page, read the
// catalogue, close.
Outcome Session(const std::string& folder) {
  Outcome o;
  platform::SetMessageHandler([&o](std::string_view) { ++o.messages; });
  {
    CIndex index;
    o.opened = index.Open(folder, "Index", INDEX_WHOLE);
    o.error = index.LastError();
    if (o.opened) {
      std::u16string q = u"學 天";
      index.AndSearch(q, true, true);
      o.hits = static_cast<int>(index.GetHitRecords().size());
      for (uint32_t record : {0u, 7u}) {
        try {
          uint32_t size = 0, found = 0;
          if (!index.FindRecord(0, 4, found) || !index.GetRecordSize(record, size)) {
            ++o.pageErrors;
            continue;
          }
          ByteString page(size + 2u, 0);
          if (!index.ReadRecord(record, page.data())) ++o.pageErrors;
          ByteString html;
          if (RenderHitPage(index, static_cast<int32_t>(record), html, q, 0, true) > 0) ++o.pagesRendered;
        } catch (const platform::FileException& e) {
          EXPECT_NE(std::string(e.what()), "");
          ++o.pageErrors;
        }
      }
    }
    index.Close();
  }
  std::vector<CatalogueEntry> entries;
  o.catalogue = ReadCatalogue(platform::JoinPath(folder, "kvr.dir"), entries);
  o.catalogueEntries = entries.size();
  platform::SetMessageHandler({});
  return o;
}

class Faults : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(sample::WriteSampleDataSet(dir.path(), &error)) << error;
    clean = Session(dir.path());  // also warms up what the library sets up once
    ASSERT_TRUE(clean.opened);
    ASSERT_GT(clean.hits, 0);
    ASSERT_EQ(clean.pageErrors, 0);
    ASSERT_EQ(clean.catalogue, CatalogueStatus::Ok);
  }
  void TearDown() override { platform::DisarmFaults(); }

  // Calls of the kind that one clean session makes.
  int CallsPerSession(FaultKind kind) {
    platform::ArmFault(kind, INT_MAX, false);
    Session(dir.path());
    const int calls = platform::FaultCalls(kind);
    platform::DisarmFaults();
    return calls;
  }

  TempDir dir;
  Outcome clean;
};

TEST_F(Faults, EveryFailingCallEndsVisiblyWithoutLeaks) {
  struct Kind {
    FaultKind kind;
    const char* name;
  } kinds[] = {{FaultKind::Open, "open"}, {FaultKind::Read, "read"}, {FaultKind::Map, "map"}};
  int runs = 0, failedOpens = 0, failedPages = 0, failedCatalogues = 0;
  for (const Kind& k : kinds) {
    const int calls = CallsPerSession(k.kind);
    ASSERT_GT(calls, 0) << k.name;
    for (bool persistent : {false, true}) {
      for (int nth = 1; nth <= calls; ++nth) {
        const std::string label = std::string(k.name) + " #" + std::to_string(nth) +
                                  (persistent ? " and on" : " once");
        const size_t fds = OpenDescriptors();
        const size_t heap = LiveHeapBytes();
        platform::ArmFault(k.kind, nth, persistent);
        {
          const Outcome o = Session(dir.path());
          platform::DisarmFaults();
          ++runs;
          if (o.opened) {
            EXPECT_EQ(o.messages, 0) << label;
            EXPECT_GE(o.hits, 0) << label;
            // A page either reads and renders as in a clean run, or fails visibly.
            EXPECT_EQ(o.pagesRendered + o.pageErrors, clean.pagesRendered + clean.pageErrors) << label;
            failedPages += o.pageErrors > 0;
          } else {
            EXPECT_EQ(o.messages, 1) << label;
            EXPECT_FALSE(o.error.empty()) << label;
            ++failedOpens;
          }
          if (o.catalogue != CatalogueStatus::Ok) {
            EXPECT_TRUE(o.catalogue == CatalogueStatus::Missing || o.catalogue == CatalogueStatus::ReadError)
                << label;
            ++failedCatalogues;
          } else {
            EXPECT_EQ(o.catalogueEntries, clean.catalogueEntries) << label;
          }
        }
        EXPECT_EQ(OpenDescriptors(), fds) << label;
        EXPECT_EQ(LiveHeapBytes(), heap) << label;
      }
    }
  }
  // Each kind of failure was reached somewhere.
  EXPECT_GT(failedOpens, 0);
  EXPECT_GT(failedPages, 0);
  EXPECT_GT(failedCatalogues, 0);
  RecordProperty("runs", runs);
}

TEST_F(Faults, AFailedOpenLeavesAUsableFacade) {
  CIndex index;
  platform::SetMessageHandler([](std::string_view) {});
  platform::ArmFault(FaultKind::Map, 1, false);
  EXPECT_FALSE(index.Open(dir.path(), "Index", INDEX_WHOLE));
  std::u16string q = u"學";
  EXPECT_EQ(index.AndSearch(q, true, false), 0);
  EXPECT_TRUE(index.GetHitRecords().empty());
  uint8_t buf[8];
  EXPECT_FALSE(index.ReadRecord(0, buf));
  // The failure was once: the next open works.
  EXPECT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE));
  EXPECT_GT(index.AndSearch(q, true, false), 0);
  platform::SetMessageHandler({});
}

// Store files that shrink under an open store: reads fail with an error, never
// read past the file.
TEST_F(Faults, StoreFilesShrinkingWhileOpen) {
  for (const char* name : {"Index-fl.cnt", "Index-fl.h"}) {
    const std::string path = dir.File(name);
    const std::string bytes = ReadFile(path);
    CFileList store;
    ASSERT_TRUE(store.Open(dir.path(), "Index"));
    ASSERT_EQ(::truncate(path.c_str(), 300), 0);
    uint32_t size = 0;
    ByteString buf(store.GetContentSize() + 2, 0);
    bool failed = false;
    try {
      failed = !store.GetRecordSize(7, size) || !store.ReadRecord(7, buf.data());
    } catch (const platform::FileException&) {
      failed = true;
    }
    EXPECT_TRUE(failed) << name;
    ByteString html;
    EXPECT_THROW(RenderPageWithHits(store, 7, html, u"學", 0), platform::FileException) << name;
    EXPECT_TRUE(html.empty());
    WriteFile(path, bytes);
  }
}

// Replacing a data file by renaming a new one over it (how a data set should be
// updated) leaves the open index on the old file.
TEST_F(Faults, PostingsReplacedByRenameWhileMapped) {
  CIndex index;
  ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE));
  std::u16string q = u"一一 天";
  index.AndSearch(q, true, false);
  const std::vector<uint32_t> before = index.GetHitRecords();
  ASSERT_FALSE(before.empty());
  WriteFile(dir.File("new.m"), "");
  ASSERT_EQ(::rename(dir.File("new.m").c_str(), dir.File("Index-idx.m").c_str()), 0);
  q = u"一一 天";
  index.AndSearch(q, true, false);
  EXPECT_EQ(index.GetHitRecords(), before);
}

// Index files of one build beside the store of another: the index's lists end
// past the store's records, and the open refuses the pair with a reason
// rather than listing records the store lacks.
TEST_F(Faults, IndexAndStoreOfDifferentBuildsAreRefused) {
  TempDir other;
  BuildDataSet(other, {"學而時習之", "天地"});
  for (const char* name : {"Index-fl.h", "Index-fl.cnt"}) WriteFile(dir.File(name), ReadFile(other.File(name)));
  int messages = 0;
  platform::SetMessageHandler([&](std::string_view) { ++messages; });
  CIndex index;
  EXPECT_FALSE(index.Open(dir.path(), "Index", INDEX_WHOLE));
  platform::SetMessageHandler({});
  EXPECT_EQ(messages, 1);
  EXPECT_NE(index.LastError().find("past the 2 records of the book store"), std::string::npos) << index.LastError();
}

// A directory whose first 4,096 bytes were overwritten with zeros has a name
// size of 0: refused, not read as empty pages.
TEST_F(Faults, ZeroedStoreDirectoryIsRefused) {
  std::string bytes = ReadFile(dir.File("Index-fl.h"));
  std::fill_n(bytes.begin(), std::min<size_t>(bytes.size(), 4096), '\0');
  WriteFile(dir.File("Index-fl.h"), bytes);
  CFileList store;
  EXPECT_FALSE(store.Open(dir.path(), "Index"));
  platform::SetMessageHandler([](std::string_view) {});
  CIndex index;
  EXPECT_FALSE(index.Open(dir.path(), "Index", INDEX_WHOLE));
  platform::SetMessageHandler({});
}

// Index files cut in place while the index is open: a search would read the
// mapped pages past their end (SIGBUS); ChangedFiles names the file first, so
// the reader refuses the search. A file replaced by a rename is not cut.
TEST_F(Faults, IndexFilesCutWhileOpenAreNamedBeforeASearch) {
  std::string error;
  if (!std::filesystem::exists(dir.File("Index-idx.pairs"))) {
    ASSERT_TRUE(sample::WriteFullPairFile(dir.path(), &error)) << error;
  }
  for (const char* name : {"Index-idx.h", "Index-idx.m", "Index-idx.pairs"}) {
    const std::string path = dir.File(name);
    const std::string bytes = ReadFile(path);
    ASSERT_FALSE(bytes.empty()) << name;
    CIndex index;
    ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE));
    EXPECT_EQ(index.ChangedFiles(), "") << name;
    WriteFile(dir.File("new"), bytes.substr(0, 100));
    ASSERT_EQ(::rename(dir.File("new").c_str(), path.c_str()), 0);
    EXPECT_EQ(index.ChangedFiles(), "") << name << ": replaced, not cut";
    index.Close();
    WriteFile(path, bytes);
    ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE));
    ASSERT_EQ(::truncate(path.c_str(), 100), 0);
    EXPECT_EQ(index.ChangedFiles(), path + ": cut while open") << name;
    index.Close();
    WriteFile(path, bytes);
  }
}

}  // namespace
