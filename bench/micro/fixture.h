// The data set the micro-benchmarks run on: the folder named by the environment
// variable TENSEKI_BENCH_DATA, or a synthetic one of 20,000 pages written once
// per process into a temporary folder (removed at exit).
#pragma once

#include <string>

#include "core/index.h"

namespace tenseki::bench {

const std::string& MicroDataFolder();
// An index of the data set opened once per process (kind 0, 1 or 2).
CIndex& MicroIndex(int32_t kind = INDEX_WHOLE);

}  // namespace tenseki::bench
