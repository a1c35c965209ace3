/*
 * Builds a data set folder from a text corpus and reports on it. BuildDataSet chooses variant
 * data, opens a working output folder, reads the corpus (a chinese-poetry package or a folder of
 * texts), turns simplified-script books traditional, and passes the collection to WriteCollection.
 * WriteCollection lays out volumes in parallel windows and hands their pages to a DataSetWriter in
 * record order. Meanwhile it builds the catalogue in pre-order, then writes the pieces, the
 * catalogue and the picture. Interrupted() is checked between stages, and any failure returns
 * false with its message in *error.
 */
#include "builder/builder.h"
#include "builder/pieces.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unordered_set>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "builder/corpus.h"
#include "builder/external.h"
#include "builder/interrupt.h"
#include "builder/outdir.h"
#include "builder/progress.h"
#include "builder/script.h"
#include "core/catalogue.h"
#include "core/dataset_writer.h"
#include "core/filelist.h"
#include "core/index.h"
#include "core/slots.h"
#include "core/writer.h"
#include "platform/os/file.h"

namespace fs = std::filesystem;

// The picture's bytes are defined outside this file; BackPicture copies them once into a static
// vector on first use.
extern const unsigned char kTensekiBackGif[];
extern const size_t kTensekiBackGifSize;

namespace tenseki::builder {

namespace {

// A count, one past the highest record number.
constexpr uint32_t kMaxRecords = kMaxNumber + 1;  // record numbers 0 .. 4,194,303
// Buffer size for each record name, also passed to the writer as nameSize; snprintf at 657 cuts a
// longer name to 31 characters.
constexpr uint32_t kNameSize = 32;

// One per volume in collection order. book and volume point into the collection, which must not
// grow once the plan is built. layOut fills the vectors from several threads, one volume per
// thread, and write empties them again.
struct PlannedVolume {
  const Book* book;
  Volume* volume;
  std::vector<ByteString> pages{};  // while its window is being written
  std::vector<IndexedText> texts{};
  std::vector<std::vector<uint32_t>> pageItems{};  // the items each page holds
  std::vector<PageBreaks> breaks{};
  std::vector<ItemFacts> facts{};
  int32_t slot = 0;         // one-based catalogue slot
  // Zero-based number of the volume's first record, set only when the volume is written; onPage
  // depends on it.
  uint32_t firstRecord = 0;
  std::string loadError{};  // why its items could not be read
};

// Volumes laid out at once (in parallel), written, then dropped.
constexpr size_t kWindow = 16;
// Posting bytes each index writer holds before it moves them to a run file.
constexpr size_t kIndexBudget = size_t{32} << 20;

std::string Where(const PlannedVolume& v) {
  return v.book->name + " / " + v.volume->name + " (" + v.volume->source + ")";
}

constexpr char kInterrupted[] = "interrupted";

// An empty vector still creates an empty file. The fclose result counts because buffered write
// errors can show only at close.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
  if (f) ok = std::fclose(f) == 0 && ok;
  if (!ok && error) *error = path + ": cannot be written: " + std::strerror(errno);
  return ok;
}

// ConvertSimplifiedBooks over the collection. A book whose volumes are still
// to be read is measured by the counts its reader made, else a volume at a
// time (the count then kept on the volume); only a book to be converted is
// read whole (the conversion takes the book at once).
bool ConvertScripts(Collection& collection, const std::unordered_set<uint32_t>& simplifiedOnly, bool convert,
                    const std::string& work, BuildReport& report, std::string* error) {
  for (Category& c : collection.categories) {
    for (Book& b : c.books) {
      // A book whose volumes all lack a loader is skipped by the measuring pass below.
      if (std::none_of(b.volumes.begin(), b.volumes.end(), [](const Volume& v) { return bool(v.load); })) continue;
      std::vector<std::string> errors(b.volumes.size());
      // Each volume is read into a one-volume throwaway Book, measured, and dropped, so memory
      // holds at most one volume per thread. A volume already holding a script count is not read
      // again.
      ParallelFor(b.volumes.size(), 0, [&](size_t i) {
        Volume& v = b.volumes[i];
        if (!v.load || v.script) return;
        Book one;
        one.volumes.emplace_back();
        if (v.load(one.volumes[0].items, &errors[i])) {
          const BookScript s = MeasureScript(one, simplifiedOnly);
          v.script = ScriptCount{s.han, s.simplifiedOnly};
        } else if (errors[i].empty()) {
          errors[i] = b.name + " / " + v.name + ": cannot be read";
        }
      });
      // An interruption returns true, not an error; the caller checks Interrupted() right after.
      if (Interrupted()) return true;
      // Errors are scanned in volume order, so the first failing volume's message is the one
      // reported.
      for (const std::string& e : errors)
        if (!e.empty()) {
          if (error) *error = e;
          return false;
        }
      const BookScript s = MeasureScript(b, simplifiedOnly);
      // A book is converted only if it has Han characters and its simplified share reaches
      // kSimplifiedShare. Only then are all its volumes loaded into memory.
      if (!(s.han && s.Share() >= kSimplifiedShare)) continue;
      std::vector<std::string> loadErrors(b.volumes.size());
      ParallelFor(b.volumes.size(), 0, [&](size_t i) { LoadItems(b.volumes[i], &loadErrors[i]); });
      for (const std::string& e : loadErrors)
        if (!e.empty()) {
          if (error) *error = e;
          return false;
        }
      if (Interrupted()) return true;
    }
  }
  return ConvertSimplifiedBooks(collection, simplifiedOnly, convert, work, report.scripts, report.notes, error);
}

}  // namespace

const std::vector<uint8_t>& BackPicture() {
  static const std::vector<uint8_t> bytes(kTensekiBackGif, kTensekiBackGif + kTensekiBackGifSize);
  return bytes;
}

// collection is taken by value, so volumes can drop their items once laid out without touching the
// caller's copy.
bool WriteCollection(Collection collection, const std::vector<std::vector<uint32_t>>& groups,
                     const std::string& folder, size_t pageBudget, BuildReport& report,
                     std::string* error, Progress* progress) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (groups.size() > kMaxVariantGroups)
    return fail("variant data makes " + std::to_string(groups.size()) +
                " groups; at most 11,935 fit the index's slots");

  // The plan follows the same category, book, volume order as the catalogue loop below, and next
  // indexes it in step with that loop.
  std::vector<PlannedVolume> plan;
  for (Category& c : collection.categories)
    for (Book& b : c.books)
      for (Volume& v : b.volumes) plan.push_back(PlannedVolume{&b, &v});
  if (progress) progress->Stage("laying out and indexing pages", plan.size());

  // The records go to the writer volume by volume as they are laid out.
  uint32_t records = 0;
  DataSetOptions options;
  options.nameSize = kNameSize;
  options.headerText = "Tenseki data set";
  options.indexBudget = kIndexBudget;
  options.interrupted = [] { return Interrupted(); };
  options.progress = [progress](uint64_t units) {
    if (progress) progress->Add(units);
  };
  // Runs at each writer stage. For ReadBack the progress total is records × 2 units; for other
  // stages it is left open.
  options.step = [&](DataSetOptions::Step step) {
#ifdef __GLIBC__
    // The corpus, the pages and the posting lists were many small blocks,
    // freed by now; give their pages back before the pair tables grow.
    malloc_trim(0);
#endif
    if (!progress) return;
    if (step == DataSetOptions::Step::ReadBack)
      progress->Stage("indexing character pairs", uint64_t{records} * 2);
    else
      progress->Stage("writing the pair files", 0);
  };
  DataSetWriter writer(folder, groups, options);
  const VariantFold fold = MakeVariantFold(groups);
  // Books that give or take locators keep their pieces' text until the end.
  std::unordered_set<std::string> exchanges;
  for (const Category& c : collection.categories)
    for (const Book& b : c.books)
      if (!b.locatorsFrom.empty()) exchanges.insert({b.name, b.locatorsFrom});
  PieceCollector pieces;
  // The writer's first refusal, kept until every volume has passed the
  // catalogue's checks (whose messages come first).
  std::string writeError;
  // If Open fails, layout and the catalogue checks still run, so their messages win. The writer's
  // error is reported only at 734.
  bool writing = writer.Open(&writeError);
  std::vector<size_t> order;  // plan index of each volume written, in record order
  // A writer's reason for refusing record r ("record R: ..."), naming the page instead.
  auto onPage = [&](uint32_t r, const std::string& why) {
    // order is sorted by firstRecord because volumes are written in record order. upper_bound
    // finds the first volume that starts after r, and the one before it holds r. Example: starts 0
    // and 120, r = 130 gives the second volume, page 130 − 120 + 1 = 11. Needs at least one volume
    // written before r.
    auto at = std::upper_bound(order.begin(), order.end(), r,
                               [&](uint32_t rec, size_t i) { return rec < plan[i].firstRecord; });
    const PlannedVolume& pv = plan[*(at - 1)];
    const std::string prefix = "record " + std::to_string(r);
    // "record 130: bad" keeps its ": bad" tail; a message without that prefix gets ": " put in
    // front.
    const std::string rest = why.starts_with(prefix + ":") ? why.substr(prefix.size()) : ": " + why;
    return Where(pv) + " page " + std::to_string(r - pv.firstRecord + 1) + rest;
  };
  size_t laidOut = 0;  // end of the window laid out
  // Called for every plan index, but only works when from reaches the end of the last window; it
  // then lays out up to kWindow volumes at once. With kWindow 16, next = 0 lays out 0–15, next =
  // 1–15 return at once, and next = 16 lays out 16–31.
  auto layOut = [&](size_t from) {
    if (from < laidOut) return;
    laidOut = std::min(plan.size(), from + kWindow);
    ParallelFor(laidOut - from, 0, [&](size_t k) {
      PlannedVolume& pv = plan[from + k];
      // Volumes read on demand are read here, in the window's threads.
      if (!LoadItems(*pv.volume, &pv.loadError)) {
        if (pv.loadError.empty()) pv.loadError = Where(pv) + ": cannot be read";
        return;
      }
      pv.pages = LayoutVolume(*pv.volume, pv.book->name + " " + pv.volume->name, pageBudget, kMaxVolumePages,
                              &pv.pageItems);
      pv.facts = FactsOf(pv.volume->items, fold, exchanges.count(pv.book->name) > 0);
      DropItems(*pv.volume);  // the source text is not needed again
      // Index text and page breaks are extracted only while the writer still accepts records;
      // after a refusal they would be thrown away.
      if (writing) {
        pv.texts.resize(pv.pages.size());
        pv.breaks.resize(pv.pages.size());
        for (size_t p = 0; p < pv.pages.size(); ++p) {
          ExtractIndexedText(pv.pages[p], static_cast<int32_t>(p + 1), pv.texts[p]);
          ExtractPageBreaks(pv.pages[p], static_cast<int32_t>(p + 1), pv.breaks[p]);
        }
      }
      if (progress) progress->Add();
    });
  };
  std::vector<std::string> names;
  // Names are the slot and a four-digit one-based page: slot 5, page 1 gives "5\0001.htm".
  auto write = [&](PlannedVolume& pv) {
    names.clear();
    for (uint32_t p = 0; p < pv.pages.size(); ++p) {
      char name[kNameSize];
      std::snprintf(name, sizeof name, "%d\\%04u.htm", pv.slot, p + 1);
      names.push_back(name);
    }
    // After the first refusal, writing stays false for the rest of the build, so writeError keeps
    // that first message. It is mapped to a book and page when the writer names the record.
    if (std::string err; writing && !writer.AddRecords(names, pv.pages, pv.texts, &err)) {
      writeError = writer.RefusedRecord() == DataSetWriter::kNoRecord ? err : onPage(writer.RefusedRecord(), err);
      writing = false;
    }
    if (writing) pieces.AddVolume(*pv.book, *pv.volume, pv.firstRecord, pv.pageItems, pv.breaks, pv.facts);
    // Swapping with an empty vector frees the capacity as well as the contents, which clear would
    // keep.
    std::vector<ByteString>().swap(pv.pages);
    std::vector<IndexedText>().swap(pv.texts);
    std::vector<PageBreaks>().swap(pv.breaks);
    std::vector<std::vector<uint32_t>>().swap(pv.pageItems);
    std::vector<ItemFacts>().swap(pv.facts);
  };

  // Catalogue in pre-order; records follow the volumes' order.
  std::vector<CatalogueEntry> entries;
  // Advanced with k even for skipped volumes, so plan[next] is always the volume the loop is on.
  size_t next = 0;
  report.categories = report.books = report.volumes = 0;
  for (const Category& c : collection.categories) {
    // A blank entry reserves the category's pre-order place. It is filled once its record span is
    // known, or popped if nothing under it was written; books do the same at 682.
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
        layOut(next);
        // Checked after each layout, so an interrupt takes effect within one window.
        if (Interrupted()) return fail(kInterrupted);
        PlannedVolume& pv = plan[next];
        if (!pv.loadError.empty()) return fail(pv.loadError);
        // An empty volume gets no entry and no records, only a warning.
        if (pv.pages.empty()) {
          report.warnings.push_back(Where(pv) + ": no text, skipped");
          continue;
        }
        if (pv.pages.size() > kMaxVolumePages)
          return fail(Where(pv) + ": more than 65,535 pages; a volume holds at most 65,535 pages (split it "
                      "into several volumes)");
        // The sum is taken in 64 bits so a large page count cannot wrap past the limit.
        if (uint64_t{records} + pv.pages.size() > kMaxRecords)
          return fail(Where(pv) + ": the collection passes 4,194,304 pages, the most record numbers reach");
        // The count includes the blank entries held for the current book and category.
        if (entries.size() >= static_cast<size_t>(kMaxCatalogueEntries))
          return fail(Where(pv) + ": the catalogue passes 9,999 entries");
        CatalogueEntry e;
        if (!tenseki::MakeEntry(Utf8ToUtf16(pv.volume->name), 3, static_cast<int32_t>(records + 1),
                                static_cast<int32_t>(pv.pages.size()), 1, e))
          return fail(Where(pv) + ": the volume name is longer than 99 UTF-16 units");
        // The entry's one-based position: with a category and a book entry already present,
        // entries.size() is 2 and the slot is 3.
        pv.slot = static_cast<int32_t>(entries.size() + 1);
        pv.firstRecord = records;
        entries.push_back(e);
        order.push_back(next);
        // records moves past this volume before write; write uses pv.firstRecord, set above.
        records += static_cast<uint32_t>(pv.pages.size());
        write(pv);
        bookAny = catAny = true;
        ++report.volumes;
      }
      // No entry follows the book's blank entry when none of its volumes was written, so pop_back
      // removes exactly that one.
      if (!bookAny) {
        entries.pop_back();
        continue;
      }
      // A book's span runs from its first record for records − bookFirst pages, one-based like its
      // volumes.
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
  // An empty corpus is reported before any writer error.
  if (records == 0) return fail("the corpus holds no text");
  if (!writeError.empty()) return fail(writeError);
  report.entries = static_cast<uint32_t>(entries.size());
  report.pages = records;
  report.characters = writer.Characters();
  report.noteCharacters = writer.NoteCharacters();

  // The store's directory, the indexes and their pair files.
  if (std::string err; !writer.Finish(&err))
    return fail(writer.RefusedRecord() == DataSetWriter::kNoRecord ? err : onPage(writer.RefusedRecord(), err));
  if (Interrupted()) return fail(kInterrupted);

  // The catalogue, the pieces and the display picture (the writer wrote the variant file).
  if (progress) progress->Stage("writing the catalogue", 0);
  std::string err;
  if (!pieces.Write(folder, &err)) return fail(err);
  report.pieces = static_cast<uint32_t>(pieces.Pieces());
  report.locatorsMatched = pieces.LocatorsMatched();
  report.locatorsSought = pieces.LocatorsSought();
  for (std::string& note : pieces.LocatorNotes()) report.notes.push_back(std::move(note));
  if (!WriteCatalogue(platform::JoinPath(folder, "kvr.dir"), entries, &err)) return fail(err);
  if (!WriteBytes(platform::JoinPath(folder, "Back.gif"), BackPicture(), &err)) return fail(err);
  report.groups = static_cast<uint32_t>(groups.size());
  report.bytes = 0;
  // Sums regular files at the top level of the folder only; errors while listing are ignored.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.is_regular_file(ec)) report.bytes += e.file_size(ec);
  return true;
}

// The report is reset first, and every failure path finishes the progress display before
// returning.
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
  // Exactly one corpus source must be given: both or neither fails.
  if (options.poetryDir.empty() == options.folderDir.empty())
    return fail("give either a chinese-poetry package or a folder of texts");

  // Variant data: what the user named, else what the packages installed. Its
  // OpenCC tables also tell books in simplified characters, which the build
  // names even when it keeps them.
  TempFolder work;
  VariantInputs inputs;
  {
    // Installed data comes first; a user's Unihan path or OpenCC folder then replaces the matching
    // part.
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
    // Unreadable variant data is fatal only when variants are asked for; otherwise the build warns
    // and goes on with empty inputs.
    if (!LoadVariantInputs(sources, work.Path(), inputs, &used, &why)) {
      if (options.variants) return fail(why);
      report.warnings.push_back(why + "; books in simplified characters are not told apart");
      inputs = VariantInputs{};
    }
    if (options.variants) {
      report.variantSources = used;
      report.notes.push_back(used.empty() ? "no variant data found (packages unicode-data and libopencc-data); "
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
  const std::unordered_set<uint32_t> simplifiedOnly = SimplifiedOnly(inputs.st, inputs.ts);
  if (!options.folderDir.empty()) progress.Stage("reading the texts", 0);
  bool read = options.poetryDir.empty()
                  ? ReadFolderLayout(options.folderDir, collection, &err, &report.warnings,
                                     std::max<size_t>(options.pageBudget, 1), options.encoding)
                  : ReadChinesePoetry(options.poetryDir, options.sample, collection, &err, &progress,
                                      &simplifiedOnly);
  // Checked before the read's result, so an interrupted read is reported as interrupted rather
  // than as a read error.
  if (Interrupted()) return fail(kInterrupted);
  if (!read) return fail(err);

  // Books in simplified characters become traditional, so that one script is
  // searched (and variant groups can be one-way without losing their words).
  if (!ConvertScripts(collection, simplifiedOnly, !options.keepScript, work.Path(), report, &err))
    return fail(err);
  if (Interrupted()) return fail(kInterrupted);

  if (!WriteCollection(std::move(collection), groups, out.Path(), options.pageBudget, report, &err, &progress)) {
    // Name the folder the user gave, not the hidden one written into.
    std::string folder = options.out;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // Trailing slashes are trimmed first ("out//" becomes "out"), then each mention of the working
    // folder is replaced by the user's folder.
    for (size_t at; (at = err.find(out.Path())) != std::string::npos;) err.replace(at, out.Path().size(), folder);
    return fail(err);
  }
  progress.Stage("replacing the output folder", 0);
  // beforeSwap sees the finished working folder; an interrupt after it still stops the swap.
  if (options.beforeSwap) options.beforeSwap(out.Path());
  if (Interrupted()) return fail(kInterrupted);
  if (!out.Commit(&err, &report.warnings)) return fail(err);
  progress.Finish();
  for (const auto& t : progress.Timings()) report.stages.push_back({t.stage, t.wall, t.cpu});
  // Wall time from the start of the build, interrupts and all stages included.
  report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return true;
}

}  // namespace tenseki::builder
