// search --format csv|tsv: the rows of a search, or every occurrence with
// --concordance, as a table with the occurrences' context.
#include <algorithm>

#include "core/index.h"
#include "scholar/concordance.h"
#include "scholar/kwic.h"
#include "scholar/table.h"
#include "tools/cli_internal.h"
#include "tools/contents.h"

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
  for (const ResultRow& r : results) rows.push_back({Name(r.category), Name(r.book), Name(r.volume), r.record, r.page, r.count});

  std::vector<scholar::ConcordanceLine> lines;
  std::vector<scholar::Occurrence> first(rows.size());
  std::vector<const scholar::Occurrence*> firstPtr(rows.size(), nullptr);
  scholar::PageHits hits;
  // With --near, only the occurrences that took part are shown.
  const uint32_t near = NearDistance(args);
  std::vector<uint32_t> starts;
  const bool concordance = args.Has("concordance");
  for (size_t i = 0; i < rows.size(); ++i) {
    if (near) index.NearStarts(rows[i].record, query, near, variants, starts);
    // The result table shows each page's first occurrence alone.
    if (!scholar::FindOccurrences(index, rows[i].record, query, scope, variants, options.context, hits,
                                  near ? &starts : nullptr, !concordance))
      Fail("record " + std::to_string(rows[i].record) + " cannot be read (run tenseki-cli verify)");
    if (concordance) {
      scholar::AppendLines(hits, uint32_t(i), rows[i].record, lines);
    } else if (const scholar::Occurrence* f = scholar::FirstOccurrence(hits)) {
      first[i] = *f;
      firstPtr[i] = &first[i];
    }
  }
  if (concordance) {
    scholar::SortConcordance(lines, options.order);
    out << scholar::ConcordanceTable(lines, rows, options.format);
  } else {
    out << scholar::ResultTable(rows, firstPtr, options.format);
  }
}

}  // namespace tenseki::cli
