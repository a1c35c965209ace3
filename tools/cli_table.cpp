// search --format csv|tsv: the rows of a search, or every occurrence with
// --concordance, as a table with the occurrences' context.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "core/index.h"
#include "scholar/concordance.h"
#include "scholar/kwic.h"
#include "scholar/pieces.h"
#include "scholar/table.h"
#include "tools/cli_internal.h"
#include "scholar/catalogue_tree.h"

namespace tenseki::cli {

namespace {

struct TableOptions {
  scholar::TableFormat format = scholar::TableFormat::Tsv;
  size_t context = 10;
  scholar::ConcordanceOrder order = scholar::ConcordanceOrder::Collection;
};

TableOptions ParseTableOptions(const Args& args) {
  TableOptions t;
  if (args.Has("json") || args.Has("raw")) Usage("--format and --concordance go without --json and --raw");
  if (args.values.count("format") && !scholar::ParseTableFormat(args.Value("format"), t.format))
    Usage("--format is csv or tsv, not \"" + args.Value("format") + "\"");
  if (args.values.count("context")) {
    t.context = args.Number("context");
    if (t.context > 1000) Usage("--context is at most 1000 characters");
  }
  const std::string o = args.Value("order", "collection");
  if (o == "left") t.order = scholar::ConcordanceOrder::Left;
  else if (o == "right") t.order = scholar::ConcordanceOrder::Right;
  else if (o == "hit") t.order = scholar::ConcordanceOrder::Hit;
  else if (o != "collection") Usage("--order is collection, left, right or hit, not \"" + o + "\"");
  if (args.values.count("order") && !args.Has("concordance")) Usage("--order goes with --concordance");
  return t;
}

}  // namespace

bool WantsTable(const Args& args) {
  const bool table = args.values.count("format") > 0 || args.Has("concordance");
  if (!table && (args.values.count("context") || args.values.count("order")))
    Usage("--context and --order go with --format or --concordance");
  if (table) ParseTableOptions(args);
  return table;
}

void WriteSearchTable(const Args& args, CIndex& index, const std::u16string& query, int32_t scope,
                      bool variants, const std::vector<ResultRow>& results, std::ostream& out) {
  const TableOptions options = ParseTableOptions(args);

  std::vector<scholar::HitRow> rows;
  rows.reserve(results.size());
  for (const ResultRow& r : results) rows.push_back({scholar::Name(r.category), scholar::Name(r.book), scholar::Name(r.volume), r.record, r.page, r.count});

  // Each page is read and marked on its own, so the rows are shared out among
  // threads, each with its own index (the index keeps per-query buffers), and
  // put together in row order: the same table as one thread makes. They are
  // read in record order, which the store reads ahead of.
  const uint32_t near = NearDistance(args);
  const bool concordance = args.Has("concordance");
  std::vector<std::vector<scholar::ConcordanceLine>> pageLines(concordance ? rows.size() : 0);
  std::vector<scholar::Occurrence> first(rows.size());
  std::vector<const scholar::Occurrence*> firstPtr(rows.size(), nullptr);
  std::vector<size_t> order(rows.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return rows[a].record < rows[b].record; });
  std::atomic<size_t> nextChunk{0};
  std::atomic<size_t> failedRow{SIZE_MAX};
  constexpr size_t kChunk = 64;
  auto work = [&](CIndex& source) {
    scholar::PageHits hits;
    std::vector<uint32_t> starts;
    // The result table shows each page's first occurrence alone, which the
    // finder reads without marking the page where it can.
    std::unique_ptr<scholar::FirstOccurrenceFinder> firstFinder;
    if (!concordance)
      firstFinder = std::make_unique<scholar::FirstOccurrenceFinder>(source, query, scope, variants, options.context);
    for (;;) {
      const size_t begin = nextChunk.fetch_add(kChunk);
      if (begin >= rows.size()) return;
      for (size_t k = begin; k < std::min(rows.size(), begin + kChunk); ++k) {
        const size_t i = order[k];
        bool read = false;
        try {
          // With --near, or under the break rule, only the occurrences the
          // search counts are shown.
          const bool some = source.QueryStarts(rows[i].record, query, near, variants, starts);
          read = firstFinder ? firstFinder->Find(rows[i].record, hits, some ? &starts : nullptr)
                             : scholar::FindOccurrences(source, rows[i].record, query, scope, variants,
                                                        options.context, hits, some ? &starts : nullptr);
          if (read && source.Pieces().IsOpen()) {
            if (concordance)
              for (scholar::Occurrence& o : hits.occurrences)
                o.piece = scholar::PieceAt(source, rows[i].record, o.position);
            else
              rows[i].pieces = scholar::HitPieceLabels(source, rows[i].record, query, near, variants);
          }
        } catch (const platform::FileException&) {
          read = false;
        }
        // The first row that cannot be read is named, as one thread in row
        // order would name it.
        if (!read) {
          size_t seen = failedRow.load();
          while (i < seen && !failedRow.compare_exchange_weak(seen, i)) {
          }
          continue;
        }
        if (concordance) {
          scholar::AppendLines(hits, uint32_t(i), rows[i].record, pageLines[i]);
        } else if (const scholar::Occurrence* f = scholar::FirstOccurrence(hits)) {
          first[i] = std::move(hits.occurrences[size_t(f - hits.occurrences.data())]);  // refilled next row
          firstPtr[i] = &first[i];
        }
      }
    }
  };
  const size_t threads = std::min<size_t>({std::max(1u, std::thread::hardware_concurrency()), 8,
                                           (rows.size() + kChunk - 1) / kChunk});
  const int32_t kind = scope == SCOPE_MAIN ? INDEX_MAIN : scope == SCOPE_NOTES ? INDEX_NOTES : INDEX_WHOLE;
  std::vector<std::unique_ptr<CIndex>> extra;
  for (size_t t = 1; t < threads; ++t) {
    auto more = std::make_unique<CIndex>();
    if (!more->Open(DataFolder(args), "Index", kind)) break;
    ApplySearchOptions(args, *more);
    extra.push_back(std::move(more));
  }
  // Memory running out on any thread is raised on this one once all are joined
  // (an exception leaving a thread would end the program).
  std::atomic<bool> outOfMemory{false};
  auto guarded = [&](CIndex& source) {
    try {
      work(source);
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
      nextChunk = rows.size();
    }
  };
  std::vector<std::thread> workers;
  for (auto& more : extra) workers.emplace_back(guarded, std::ref(*more));
  guarded(index);
  for (std::thread& w : workers) w.join();
  if (outOfMemory) throw std::bad_alloc();
  if (const size_t bad = failedRow.load(); bad != SIZE_MAX)
    Fail("record " + std::to_string(rows[bad].record) + " cannot be read (run tenseki-cli verify)");
  std::vector<scholar::ConcordanceLine> lines;
  for (auto& page : pageLines) {
    lines.insert(lines.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
    std::vector<scholar::ConcordanceLine>().swap(page);
  }
  if (args.Has("bom")) out << scholar::kByteOrderMark;
  const bool pieces = index.Pieces().IsOpen();
  if (concordance) {
    scholar::SortConcordance(lines, options.order);
    out << scholar::ConcordanceTable(lines, rows, options.format, pieces);
  } else {
    out << scholar::ResultTable(rows, firstPtr, options.format, pieces);
  }
}

}  // namespace tenseki::cli
