// Data for the benchmarks: synthetic data sets written with the library's own
// writers, the indexed texts of a data set (one JSON line per page), the
// documented query set and timing summaries. Everything returned is owned by
// the caller; times are in milliseconds unless a name says otherwise.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/writer.h"

namespace tenseki::bench {

// ---- Synthetic data sets ------------------------------------------------------

// Variant groups the synthetic pages use (traditional / simplified pairs).
const std::vector<std::vector<uint32_t>>& SyntheticGroups();

// `count` pages of verse: lines of 5 or 7 characters drawn from a set of real
// lines and from a Zipf-like distribution over the common classical characters
// and the rest of the CJK block; about one page in four carries annotations.
// Deterministic for a seed. Every query of QuerySet() that should hit does.
std::vector<PageRecord> SyntheticPages(size_t count, uint32_t seed = 1);

// Writes a synthetic data set (store, three indexes, variant file, catalogue of
// books of 50 pages) into an existing folder. False with a reason on failure.
bool WriteSyntheticDataSet(const std::string& folder, size_t pages, uint32_t seed,
                           std::string* error);

// ---- Indexed texts --------------------------------------------------------------

// The characters each scope's index holds for one page, UTF-8.
struct PageText {
  uint32_t record = 0;
  int32_t page = 0;
  std::string whole, main, notes;
};

// Reads the texts of every record of the data set in `folder` (as the index
// was built from them).
bool ExtractTexts(const std::string& folder, std::vector<PageText>& out, std::string* error);
// JSON lines {"record","page","whole","main","notes"}.
bool WriteTexts(const std::string& path, const std::vector<PageText>& texts, std::string* error);
bool ReadTexts(const std::string& path, std::vector<PageText>& out, std::string* error);

// ---- Query set --------------------------------------------------------------------

enum class Join { And, Or };

struct BenchQuery {
  std::string id;     // short unique name
  std::string group;  // query class, as reported
  std::string text;   // UTF-8, keywords separated by U+0020
  Join join = Join::And;
  bool variants = false;
  int32_t kind = 0;   // index kind: 0 whole, 1 notes, 2 main
  std::string exclude;  // UTF-8 keywords whose pages are left out; empty: none
  uint32_t near = 0;    // near-by distance (an and query of two keywords or more); 0: none
};

// A query; the fields it leaves out keep their defaults (no exclusion, no
// near-by distance).
BenchQuery MakeQuery(std::string id, std::string group, std::string text, Join join = Join::And,
                     bool variants = false, int32_t kind = 0);

// Pairs of the set's keywords, run as near-by queries at the distance given.
std::vector<BenchQuery> NearQuerySet(uint32_t distance);

// The documented query set (docs/performance.md lists it).
const std::vector<BenchQuery>& QuerySet();

// ---- Timing -------------------------------------------------------------------------

using Clock = std::chrono::steady_clock;
inline double MsSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// CPU time of the calling thread: far less sensitive than wall time to other
// work on a shared machine.
double ThreadCpuMs();

struct Summary {
  double median = 0, p99 = 0, min = 0, max = 0;
  size_t runs = 0;
};
// Median and 99th percentile (nearest rank) of a set of samples.
Summary Summarise(std::vector<double> samples);

// Peak resident memory of this process in KiB.
long PeakRssKiB();

// Total size in bytes of the given files in a folder (missing files count 0).
uint64_t FileBytes(const std::string& folder, const std::vector<std::string>& names);
// Total size of every regular file under a folder.
uint64_t FolderBytes(const std::string& folder);

// The index files of a kind ("Index-idx.h", "Index-idx.m" ...).
std::vector<std::string> IndexFileNames(int32_t kind);

}  // namespace tenseki::bench
