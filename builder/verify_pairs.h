// The check of one index's pair file, for VerifyDataSet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tenseki::builder {

// Checks "<base>-idx.pairs" (absent is no fault): that it belongs to the index
// beside it and every directory entry and list is well formed. Appends
// problems and sets `note` when there is something to remark.
void CheckPairFile(const std::string& base, uint32_t records, std::vector<std::string>& problems,
                   std::string& note);

}  // namespace tenseki::builder
