// The statistics of a query over a data set as the statistics view counts
// them, timed by step: reading the pieces, the figures without positions, the
// division of the mixed pages' hits among their pieces, the exact figures.
//   tenseki-stats-timing DATA_DIR QUERY [RANGE_SLOT]
#include <chrono>
#include <cstdio>
#include <string>

#include "core/catalogue.h"
#include "core/codeconverter.h"
#include "core/index.h"
#include "platform/os/file.h"
#include "scholar/stats.h"

using namespace tenseki;
using namespace tenseki::scholar;

namespace {

// Milliseconds elapsed since `t`, on the steady clock.
double Since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// Indents two spaces per level and recurses only while depth < maxDepth, so the call with 2 below
// prints the root, its children and their children.
void Print(const StatNode& n, int depth, int maxDepth) {
  std::printf("%*s%s\tpages %u\toccurrences %llu\tcharacters %lld\tper 10,000 %.2f\ttwins left out %u pieces, %llu occurrences\n",
              depth * 2, "", Utf16ToUtf8(n.name).c_str(), n.pages, (unsigned long long)n.occurrences,
              (long long)n.characters, n.Rate(), n.twinPieces, (unsigned long long)n.twinOccurrences);
  if (depth < maxDepth)
    for (const StatNode& c : n.children) Print(c, depth + 1, maxDepth);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: tenseki-stats-timing DATA_DIR QUERY [RANGE_SLOT]\n");
    return 2;
  }
  const std::string folder = argv[1];
  std::u16string query = Utf8ToUtf16(argv[2]);
  // The optional third argument picks the range slot; std::stoi throws if it is not a number.
  const int32_t slot = argc > 3 ? std::stoi(argv[3]) : 0;
  CIndex index;
  if (!index.Open(folder, "Index", INDEX_WHOLE)) {
    std::fprintf(stderr, "%s\n", index.LastError().c_str());
    return 1;
  }
  index.LoadVariants(folder);
  std::vector<CatalogueEntry> entries;
  ReadCatalogue(platform::JoinPath(folder, "kvr.dir"), entries);
  index.AndSearch(query, true, true);
  // The hit records and their counts are copied once and then used unchanged by both statistics
  // passes.
  const std::vector<uint32_t> records = index.GetHitRecords(), counts = index.GetHitCounts();

  auto t = std::chrono::steady_clock::now();
  const PieceFacts facts = ReadPieceFacts(index.Pieces(), INDEX_WHOLE, entries);
  const double read = Since(t);
  t = std::chrono::steady_clock::now();
  // The first pass runs without any division of hits. Its `unsplit` list names the pages whose
  // hits still have to be divided among their pieces.
  Statistics first = ComputeStatistics(entries, slot, records, counts, &facts);
  const double quick = Since(t);
  t = std::chrono::steady_clock::now();
  std::unordered_map<uint32_t, PieceCounts> split;
  // `split[r]` creates the entry for each such page before SplitHits fills it. This map is what
  // makes the second pass exact.
  for (uint32_t r : first.unsplit) SplitHits(index, r, query, 0, true, split[r]);
  const double divide = Since(t);
  t = std::chrono::steady_clock::now();
  const Statistics exact = ComputeStatistics(entries, slot, records, counts, &facts, &split);
  const double final = Since(t);

  std::printf("%zu pieces read in %.1f ms; %zu hit pages; first figures %.1f ms; %zu pages divided among pieces in "
              "%.1f ms; exact figures %.1f ms\n",
              size_t(facts.Count()), read, records.size(), quick, first.unsplit.size(), divide, final);
  // Prints the exact figures only, down to the grandchildren of the root.
  Print(exact.root, 0, 2);
  std::printf("authors with hits: %u; without an author: %llu occurrences\n", exact.authorCount,
              (unsigned long long)exact.authorlessOccurrences);
  // Prints at most ten authors, in the order `exact.authors` holds them.
  for (size_t i = 0; i < exact.authors.size() && i < 10; ++i)
    std::printf("  %s\t%llu\t%llu characters\t%.2f\n", exact.authors[i].author.c_str(),
                (unsigned long long)exact.authors[i].occurrences, (unsigned long long)exact.authors[i].characters,
                exact.authors[i].Rate());
  return 0;
}
