// A full check of a data-set folder (store, indexes against the pages' text,
// variants, catalogue). Reads only; never trusts a size or offset it reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tenseki::builder {

struct VerifyReport {
  std::vector<std::string> problems;  // one line each; empty when the set is sound
  std::vector<std::string> notes;     // remarks that are no fault (e.g. no variant file)
  uint32_t records = 0;
  uint64_t characters = 0;            // whole-text occurrences of character slots
  uint32_t slotsUsed[3] = {};         // per index kind
  uint32_t blocks[3] = {};
  uint32_t groups = 0;
  uint32_t entries = 0;
  uint32_t pieces = 0;                // of the pieces file, when sound
  bool Ok() const { return problems.empty(); }
};

// Checks the data set "Index" in folder. Stops collecting after `maxProblems`.
VerifyReport VerifyDataSet(const std::string& folder, size_t maxProblems = 50);

}  // namespace tenseki::builder
