// In-process latency of the query set on a data set, with the pages and
// occurrences found, and the decoding limit of the posting bytes a query reads.
// Times in milliseconds; the CIndex objects are owned by the caller.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/benchdata.h"
#include "core/index.h"

namespace tenseki::bench {

// One CIndex per index kind, opened on first use.
class IndexSet {
 public:
  explicit IndexSet(std::string folder, bool noCross = false) : m_folder(std::move(folder)), m_noCross(noCross) {}
  // Null (with a reason) when the kind's files cannot be opened.
  CIndex* Get(int32_t kind, std::string* error);

 private:
  std::string m_folder;
  bool m_noCross = false;
  std::array<std::unique_ptr<CIndex>, 3> m_index;
};

struct QueryAnswer {
  std::vector<uint32_t> records;  // hit list order
  std::vector<uint32_t> counts;
  uint64_t Occurrences() const;
};

// Runs one query of the set (count mode, as the panel does), with its
// near-by distance and exclusion when it has them.
void RunQuery(CIndex& index, const BenchQuery& q, QueryAnswer* answer);

struct SearchOptions {
  std::string data;
  double minSeconds = 0.3;  // per query
  size_t minRuns = 11;
  size_t maxRuns = 2000;
  size_t rounds = 1;        // passes over the whole set
  std::string json;         // write results here too
  std::string only;         // run only queries whose id contains this
  int variants = -1;        // 1: every query with variants on, 0: off, -1: as the set says
  std::string exclude;      // every query with this exclusion (UTF-8 keywords)
  uint32_t near = 0;        // the near-by pairs (NearQuerySet) at this distance instead of the set
  std::string queries;      // a file of keywords, one query a line, instead of the set
  bool noCross = false;     // matches span no punctuation, line end or piece (the reader's default)
};

struct QueryFigures {
  BenchQuery query;
  Summary time;  // wall
  Summary cpu;   // thread CPU time
  uint32_t pages = 0;
  uint64_t occurrences = 0;
  uint64_t postingBytes = 0;  // bytes of the lists its characters walk (0: not measured)
  double decodeMs = 0;        // median CPU time of a plain loop decoding those bytes
};

// The posting lists a query's characters read, copied out, and their bytes:
// every keyword a run of indexed characters, perhaps joined by "*"; false for
// "?" or a character with no list.
bool DecodeLists(CIndex& index, const BenchQuery& q, std::vector<std::vector<uint8_t>>& lists,
                 uint64_t& bytes);
// CPU ms of one pass of a loop that only decodes those lists (DecodeAll). Run
// beside each run of the query, so that both see the same load.
double DecodeOnce(const std::vector<std::vector<uint8_t>>& lists);

// The bytes of one posting list, gathered from its blocks in list order.
bool ListBytes(CIndex& index, uint32_t slot, std::vector<uint8_t>& out);
// Decodes every number of a list held contiguously (record deltas, lengths,
// positions); returns a checksum so the work cannot be dropped.
uint64_t DecodeAll(const uint8_t* p, const uint8_t* end);

int RunSearchBench(const SearchOptions& options);

}  // namespace tenseki::bench
