#include "builder/builder.h"

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "builder/corpus.h"
#include "builder/external.h"
#include "builder/interrupt.h"
#include "builder/outdir.h"
#include "builder/progress.h"
#include "core/catalogue.h"
#include "core/filelist.h"
#include "core/index.h"
#include "core/pairs_writer.h"
#include "core/slots.h"
#include "core/writer.h"
#include "platform/os/file.h"

namespace fs = std::filesystem;

extern const unsigned char kTensekiBackGif[];
extern const size_t kTensekiBackGifSize;

namespace tenseki::builder {

namespace {

constexpr uint32_t kMaxRecords = kMaxNumber + 1;  // record numbers 0 .. 4,194,303
constexpr uint32_t kNameSize = 32;

struct PlannedVolume {
  const Book* book;
  const Volume* volume;
  std::vector<ByteString> pages;
  int32_t slot = 0;         // one-based catalogue slot
  uint32_t firstRecord = 0;
};

std::string Where(const PlannedVolume& v) {
  return v.book->name + " / " + v.volume->name + " (" + v.volume->source + ")";
}

constexpr char kInterrupted[] = "interrupted";

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
  if (f) ok = std::fclose(f) == 0 && ok;
  if (!ok && error) *error = path + ": cannot be written: " + std::strerror(errno);
  return ok;
}

}  // namespace

const std::vector<uint8_t>& BackPicture() {
  static const std::vector<uint8_t> bytes(kTensekiBackGif, kTensekiBackGif + kTensekiBackGifSize);
  return bytes;
}

bool WriteCollection(const Collection& collection, const std::vector<std::vector<uint32_t>>& groups,
                     const std::string& folder, size_t pageBudget, BuildReport& report,
                     std::string* error, Progress* progress) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (groups.size() > kMaxVariantGroups)
    return fail("variant data makes " + std::to_string(groups.size()) +
                " groups; at most 11,935 fit the index's slots");

  // 1. Lay out every volume (in parallel).
  std::vector<PlannedVolume> plan;
  for (const Category& c : collection.categories)
    for (const Book& b : c.books)
      for (const Volume& v : b.volumes) plan.push_back(PlannedVolume{&b, &v, {}});
  if (progress) progress->Stage("laying out pages", plan.size());
  ParallelFor(plan.size(), 0, [&](size_t i) {
    plan[i].pages = LayoutVolume(*plan[i].volume, plan[i].book->name + " " + plan[i].volume->name,
                                 pageBudget, kMaxVolumePages);
    if (progress) progress->Add();
  });
  if (Interrupted()) return fail(kInterrupted);

  // 2. Catalogue in pre-order; records follow the volumes' order.
  std::vector<CatalogueEntry> entries;
  std::vector<size_t> order;  // plan index of each record's volume, per volume in record order
  uint32_t records = 0;
  size_t next = 0;
  report.categories = report.books = report.volumes = 0;
  for (const Category& c : collection.categories) {
    size_t catEntry = entries.size();
    uint32_t catFirst = records;
    bool catAny = false;
    entries.emplace_back();
    for (const Book& b : c.books) {
      size_t bookEntry = entries.size();
      uint32_t bookFirst = records;
      bool bookAny = false;
      entries.emplace_back();
      for (size_t k = 0; k < b.volumes.size(); ++k, ++next) {
        PlannedVolume& pv = plan[next];
        if (pv.pages.empty()) {
          report.warnings.push_back(Where(pv) + ": no text, skipped");
          continue;
        }
        if (pv.pages.size() > kMaxVolumePages)
          return fail(Where(pv) + ": more than 65,535 pages; a volume holds at most 65,535 pages (split it "
                      "into several volumes)");
        if (uint64_t{records} + pv.pages.size() > kMaxRecords)
          return fail(Where(pv) + ": the collection passes 4,194,304 pages, the most record numbers reach");
        if (entries.size() >= static_cast<size_t>(kMaxCatalogueEntries))
          return fail(Where(pv) + ": the catalogue passes 9,999 entries");
        CatalogueEntry e;
        if (!tenseki::MakeEntry(Utf8ToUtf16(pv.volume->name), 3, static_cast<int32_t>(records + 1),
                                static_cast<int32_t>(pv.pages.size()), 1, e))
          return fail(Where(pv) + ": the volume name is longer than 99 UTF-16 units");
        pv.slot = static_cast<int32_t>(entries.size() + 1);
        pv.firstRecord = records;
        entries.push_back(e);
        order.push_back(next);
        records += static_cast<uint32_t>(pv.pages.size());
        bookAny = catAny = true;
        ++report.volumes;
      }
      if (!bookAny) {
        entries.pop_back();
        continue;
      }
      if (!tenseki::MakeEntry(Utf8ToUtf16(b.name), 2, static_cast<int32_t>(bookFirst + 1),
                              static_cast<int32_t>(records - bookFirst), 1, entries[bookEntry]))
        return fail(b.name + " (" + b.source + "): the book name is longer than 99 UTF-16 units");
      ++report.books;
    }
    if (!catAny) {
      entries.pop_back();
      continue;
    }
    if (!tenseki::MakeEntry(Utf8ToUtf16(c.name), 1, static_cast<int32_t>(catFirst + 1),
                            static_cast<int32_t>(records - catFirst), 1, entries[catEntry]))
      return fail(c.name + ": the category name is longer than 99 UTF-16 units");
    ++report.categories;
  }
  if (records == 0) return fail("the corpus holds no text");
  report.entries = static_cast<uint32_t>(entries.size());
  report.pages = records;

  // Record -> (volume, page) and the record's name.
  struct RecordRef {
    const PlannedVolume* volume;
    uint32_t page;  // one-based
  };
  std::vector<RecordRef> refs;
  refs.reserve(records);
  for (size_t i : order)
    for (uint32_t p = 0; p < plan[i].pages.size(); ++p) refs.push_back({&plan[i], p + 1});
  auto name = [&](uint32_t r) {
    char buf[kNameSize];
    std::snprintf(buf, sizeof buf, "%d\\%04u.htm", refs[r].volume->slot, refs[r].page);
    return std::string(buf);
  };
  auto page = [&](uint32_t r) -> const ByteString& { return refs[r].volume->pages[refs[r].page - 1]; };
  // A writer's reason for refusing record r ("record R: ..."), naming the page instead.
  auto onPage = [&](uint32_t r, const std::string& why) {
    const std::string prefix = "record " + std::to_string(r);
    const std::string rest = why.starts_with(prefix + ":") ? why.substr(prefix.size()) : ": " + why;
    return Where(*refs[r].volume) + " page " + std::to_string(refs[r].page) + rest;
  };

  // 3. The indexed text of every page (in parallel), exactly as the index holds it.
  if (progress) progress->Stage("extracting text", records);
  std::vector<IndexedText> texts(records);
  constexpr size_t kChunk = 1024;
  ParallelFor((records + kChunk - 1) / kChunk, 0, [&](size_t chunk) {
    uint32_t end = static_cast<uint32_t>(std::min<size_t>(records, (chunk + 1) * kChunk));
    for (uint32_t r = static_cast<uint32_t>(chunk * kChunk); r < end; ++r)
      ExtractIndexedText(page(r), static_cast<int32_t>(refs[r].page), texts[r]);
    if (progress) progress->Add(end - chunk * kChunk);
  });
  if (Interrupted()) return fail(kInterrupted);
  report.characters = report.noteCharacters = 0;
  for (const IndexedText& t : texts) {
    report.characters += t.whole.size();
    report.noteCharacters += t.notes.size();
  }

  // 4. Store and the three indexes: the whole-text index on one thread, the
  // store and the two smaller indexes on the other.
  if (progress) progress->Stage("writing the store and indexes", uint64_t{records} * 4);
  VariantMap variants = MakeVariantMap(groups);
  const std::string base = platform::JoinPath(folder, "Index");
  std::string errWhole, errRest;
  auto buildIndex = [&](int kind, std::string& err) {
    IndexWriter writer(&variants);
    for (uint32_t r = 0; r < records; ++r) {
      const IndexedText& t = texts[r];
      const auto& cps = kind == INDEX_MAIN ? t.main : kind == INDEX_NOTES ? t.notes : t.whole;
      if (!writer.AddRecord(r, cps, &err)) {
        err = onPage(r, err);
        return false;
      }
      if ((r & 1023) == 1023) {
        if (Interrupted()) {
          err = kInterrupted;
          return false;
        }
        if (progress) progress->Add(1024);
      }
    }
    std::string suffix = IndexSuffix(kind);
    if (!writer.Write(base + suffix + "-idx.h", base + suffix + "-idx.m", &err)) return false;
    uint32_t refused = UINT32_MAX;
    if (WritePairFile(base + suffix, texts, kind, &variants, PairOptions{}, &err, &refused)) return true;
    if (refused < records) err = onPage(refused, err);
    return false;
  };
  std::thread whole([&] { buildIndex(INDEX_WHOLE, errWhole); });
  [&] {
    BookStoreWriter store(kNameSize);
    if (!store.Open(folder, "Index", &errRest)) return;
    for (uint32_t r = 0; r < records; ++r) {
      if (!store.AddRecord(name(r), page(r), &errRest)) return;
      if ((r & 1023) == 1023) {
        if (Interrupted()) {
          errRest = kInterrupted;
          return;
        }
        if (progress) progress->Add(1024);
      }
    }
    // The header count: the number of pages in the store.
    store.SetHeaderCount(records);
    store.SetHeaderText("Tenseki data set");
    if (!store.Finish(&errRest)) return;
    if (!buildIndex(INDEX_MAIN, errRest)) return;
    buildIndex(INDEX_NOTES, errRest);
  }();
  whole.join();
  if (Interrupted()) return fail(kInterrupted);
  if (!errWhole.empty()) return fail(errWhole);
  if (!errRest.empty()) return fail(errRest);

  // 5. Catalogue, variant file, display picture.
  if (progress) progress->Stage("writing the catalogue", 0);
  std::string err;
  if (!WriteCatalogue(platform::JoinPath(folder, "kvr.dir"), entries, &err)) return fail(err);
  if (!groups.empty() && !WriteVariantFile(platform::JoinPath(folder, "yitizi.txt"), groups, &err))
    return fail(err);
  if (!WriteBytes(platform::JoinPath(folder, "Back.gif"), BackPicture(), &err)) return fail(err);
  report.groups = static_cast<uint32_t>(groups.size());
  report.bytes = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.is_regular_file(ec)) report.bytes += e.file_size(ec);
  return true;
}

bool BuildDataSet(const BuildOptions& options, BuildReport& report, std::string* error) {
  const auto start = std::chrono::steady_clock::now();
  report = BuildReport{};
  Progress progress(options.progress);
  if (options.progressLine) progress.PrintLines(options.progressLine);
  auto fail = [&](const std::string& why) {
    progress.Finish();
    if (error) *error = why;
    return false;
  };
  if (options.poetryDir.empty() == options.folderDir.empty())
    return fail("give either a chinese-poetry package or a folder of texts");

  // Variant data: what the user named, else what the packages installed. Its
  // OpenCC tables also tell books in simplified characters, which the build
  // names even when it keeps them.
  TempFolder work;
  VariantInputs inputs;
  {
    VariantSources sources = FindInstalledVariantData();
    std::error_code ec;
    if (!options.unihanPath.empty()) {
      if (!fs::exists(options.unihanPath, ec)) return fail(options.unihanPath + ": not found");
      UnihanFromPath(options.unihanPath, sources);
      if (sources.unihanVariants.empty())
        return fail(options.unihanPath + ": holds no Unihan_Variants.txt or Unihan_Variants.txt.bz2");
    }
    if (!options.openccDir.empty()) {
      if (!fs::is_directory(options.openccDir, ec)) return fail(options.openccDir + ": not a folder");
      sources.openccDir = options.openccDir;
    }
    progress.Stage("reading variant data", 0);
    std::string used, why;
    if (!LoadVariantInputs(sources, work.Path(), inputs, &used, &why)) {
      if (options.variants) return fail(why);
      report.warnings.push_back(why + "; books in simplified characters are not told apart");
      inputs = VariantInputs{};
    }
    if (options.variants) {
      report.variantSources = used;
      report.notes.push_back(used.empty() ? "no variant data found (packages unicode-data and opencc); "
                                            "the data set has no variant groups"
                                          : "variant data: " + used);
    }
  }
  std::vector<std::vector<uint32_t>> groups;
  if (options.variants && !inputs.Empty()) {
    groups = MakeVariantGroups(inputs, kMaxClassSize, &report.variantStats);
    if (groups.size() > kMaxVariantGroups)
      return fail("the variant data makes " + std::to_string(groups.size()) +
                  " groups; at most 11,935 fit the index's slots");
  }

  if (Interrupted()) return fail(kInterrupted);
  // Refuse a bad output folder before the corpus is read.
  OutputFolder out;
  std::string err;
  if (!out.Begin(options.out, &err, &report.warnings)) return fail(err);
  if (options.onTempFolder) options.onTempFolder(out.Path());

  Collection collection;
  if (!options.folderDir.empty()) progress.Stage("reading the texts", 0);
  bool read = options.poetryDir.empty()
                  ? ReadFolderLayout(options.folderDir, collection, &err, &report.warnings,
                                     std::max<size_t>(options.pageBudget, 1), options.encoding)
                  : ReadChinesePoetry(options.poetryDir, options.sample, collection, &err, &progress);
  if (Interrupted()) return fail(kInterrupted);
  if (!read) return fail(err);

  // Books in simplified characters become traditional, so that one script is
  // searched (and variant groups can be one-way without losing their words).
  if (!ConvertSimplifiedBooks(collection, SimplifiedOnly(inputs.st, inputs.ts), !options.keepScript,
                              work.Path(), report.scripts, report.notes, &err))
    return fail(err);
  if (Interrupted()) return fail(kInterrupted);

  if (!WriteCollection(collection, groups, out.Path(), options.pageBudget, report, &err, &progress)) {
    // Name the folder the user gave, not the hidden one written into.
    std::string folder = options.out;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    for (size_t at; (at = err.find(out.Path())) != std::string::npos;) err.replace(at, out.Path().size(), folder);
    return fail(err);
  }
  progress.Stage("replacing the output folder", 0);
  if (options.beforeSwap) options.beforeSwap(out.Path());
  if (Interrupted()) return fail(kInterrupted);
  if (!out.Commit(&err, &report.warnings)) return fail(err);
  progress.Finish();
  for (const auto& t : progress.Timings()) report.stages.push_back({t.stage, t.wall, t.cpu});
  report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return true;
}

}  // namespace tenseki::builder
