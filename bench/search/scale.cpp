#include "bench/search/scale.h"

#include <cstdlib>
#include <filesystem>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "bench/common/benchdata.h"
#include "core/dataset_writer.h"
#include "core/filelist.h"
#include "core/index.h"
#include "platform/os/file.h"

namespace tenseki::bench {

bool ScaleDataSet(const std::string& from, const std::string& to, unsigned factor,
                  ScaleReport& report, std::string* error) {
  CFileList store;
  if (!store.Open(from, "Index")) {
    if (error) *error = from + ": no book store";
    return false;
  }
  CIndex loader;
  loader.LoadVariants(from);
  const auto& groups = loader.VariantGroups();
  std::filesystem::create_directories(to);
  auto t0 = Clock::now();
  const uint64_t n = store.GetRecordCount();
  const uint64_t total = std::min<uint64_t>(n * factor, uint64_t{kMaxNumber} + 1);
  // As the builder writes: posting lists past 32 MB to run files, the pair
  // tables a part at a time past the writer's budget (TENSEKI_BENCH_PAIR_BUDGET
  // in MB overrides it; 0: one part).
  DataSetOptions options;
  options.nameSize = store.GetNameSize();
  options.indexBudget = size_t{32} << 20;
  if (const char* mb = std::getenv("TENSEKI_BENCH_PAIR_BUDGET")) options.pairBudget = std::strtoull(mb, nullptr, 10) << 20;
#ifdef __GLIBC__
  // As the builder does: the posting lists' freed blocks go back to the
  // system before the pair tables grow.
  options.step = [](DataSetOptions::Step) { malloc_trim(0); };
#endif
  DataSetWriter writer(to, groups, options);
  if (!writer.Open(error)) return false;
  // Record r is the source's record r % n, read when it is written: no page
  // is held past its record.
  std::string name;
  ByteString html;
  for (uint64_t r = 0; r < total; ++r) {
    if (!store.ReadRecordEntry(uint32_t(r % n), &name, &html)) {
      if (error) *error = "record " + std::to_string(r % n) + " cannot be read";
      return false;
    }
    if (!writer.AddRecord(name, html, error)) return false;
  }
  if (!writer.Finish(error)) return false;
  report.seconds = MsSince(t0) / 1000;
  report.records = unsigned(total);
  report.bytes = 0;
  for (int32_t k : {INDEX_WHOLE, INDEX_MAIN, INDEX_NOTES}) report.bytes += FileBytes(to, IndexFileNames(k));
  return true;
}

}  // namespace tenseki::bench
