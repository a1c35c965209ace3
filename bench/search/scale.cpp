#include "bench/search/scale.h"

#include <filesystem>

#include "bench/common/benchdata.h"
#include "core/filelist.h"
#include "core/index.h"
#include "core/pairs_writer.h"
#include "core/slots.h"
#include "core/writer.h"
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
  VariantMap variants = MakeVariantMap(groups);
  BookStoreWriter out(store.GetNameSize());
  if (!out.Open(to, "Index", error)) return false;
  const uint64_t n = store.GetRecordCount();
  const uint64_t total = std::min<uint64_t>(n * factor, uint64_t{kMaxNumber} + 1);
  const std::string base = platform::JoinPath(to, "Index");
  std::string name;
  ByteString html;
  IndexedText text;
  // Every record's indexed text, from the source store (record r repeats r % n).
  auto textOf = [&](uint64_t r) {
    if (!store.ReadRecordEntry(uint32_t(r % n), &name, &html)) {
      if (error) *error = "record " + std::to_string(r % n) + " cannot be read";
      return false;
    }
    int32_t page = 0;
    PageNumberFromName(name.data(), name.size(), page);
    ExtractIndexedText(html, page, text);
    return true;
  };
  const PairOptions options;
  std::vector<PairWriter> pairs;
  for (int k = 0; k < 3; ++k) pairs.emplace_back(&variants, options);
  {
    // Pass 1: store, indexes, and the pair writers' counts. The index writers
    // are written and freed before pass 2 fills the pair lists.
    IndexWriter whole(&variants), main(&variants), notes(&variants);
    for (uint64_t r = 0; r < total; ++r) {
      if (!textOf(r) || !out.AddRecord(name, html, error)) return false;
      const uint32_t rec = uint32_t(r);
      if (!whole.AddRecord(rec, text.whole, error) || !main.AddRecord(rec, text.main, error) ||
          !notes.AddRecord(rec, text.notes, error))
        return false;
      pairs[0].CountRecord(text.whole);
      pairs[1].CountRecord(text.main);
      pairs[2].CountRecord(text.notes);
    }
    out.SetHeaderCount(uint32_t(total));
    if (!out.Finish(error)) return false;
    if (!whole.Write(base + "-idx.h", base + "-idx.m", error) ||
        !main.Write(base + IndexSuffix(INDEX_MAIN) + "-idx.h", base + IndexSuffix(INDEX_MAIN) + "-idx.m", error) ||
        !notes.Write(base + IndexSuffix(INDEX_NOTES) + "-idx.h", base + IndexSuffix(INDEX_NOTES) + "-idx.m", error))
      return false;
  }
  for (uint64_t r = 0; r < total; ++r) {
    const uint32_t rec = uint32_t(r);
    if (!textOf(r) || !pairs[0].AddRecord(rec, text.whole, error) ||
        !pairs[1].AddRecord(rec, text.main, error) || !pairs[2].AddRecord(rec, text.notes, error))
      return false;
  }
  if (!pairs[0].Write(base, error) || !pairs[1].Write(base + IndexSuffix(INDEX_MAIN), error) ||
      !pairs[2].Write(base + IndexSuffix(INDEX_NOTES), error))
    return false;
  if (!groups.empty() && !WriteVariantFile(platform::JoinPath(to, "yitizi.txt"), groups, error))
    return false;
  report.seconds = MsSince(t0) / 1000;
  report.records = unsigned(total);
  report.bytes = 0;
  for (int32_t k : {INDEX_WHOLE, INDEX_MAIN, INDEX_NOTES}) report.bytes += FileBytes(to, IndexFileNames(k));
  return true;
}

}  // namespace tenseki::bench
