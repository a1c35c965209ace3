/*
 * Provides the micro-benchmarks' data set and indexes, each made once per process. MicroDataFolder
 * uses the folder named in TENSEKI_BENCH_DATA, or writes a synthetic set of 20,000 pages with seed
 * 1. MicroIndex opens one index per kind on first use, calling MicroDataFolder first, so the data
 * exists before any index is opened.
 */
#include "bench/micro/fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "bench/common/benchdata.h"
#include "platform/os/message.h"

namespace tenseki::bench {

namespace {

// Removes the folder on destruction only when `owned`, that is, when this process created it; a
// folder named in the environment is never removed.
struct TempData {
  std::string path;
  bool owned = false;
  ~TempData() {
    std::error_code ec;
    if (owned) std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

const std::string& MicroDataFolder() {
  static TempData data = [] {
    TempData d;
    if (const char* env = std::getenv("TENSEKI_BENCH_DATA"); env && *env) {
      d.path = env;
      return d;
    }
    // The process id in the folder name keeps concurrent benchmark processes apart.
    d.path = (std::filesystem::temp_directory_path() / ("tenseki-micro-" + std::to_string(::getpid()))).string();
    d.owned = true;
    std::filesystem::create_directories(d.path);
    std::string error;
    if (!WriteSyntheticDataSet(d.path, 20000, 1, &error)) {
      std::fprintf(stderr, "bench: %s\n", error.c_str());
      std::exit(1);
    }
    return d;
  }();
  return data.path;
}

CIndex& MicroIndex(int32_t kind) {
  // One slot per kind, so `kind` must be 0, 1 or 2.
  static std::unique_ptr<CIndex> index[3];
  auto& slot = index[kind];
  if (!slot) {
    // Library messages are silenced before the first index is opened.
    platform::SetMessageHandler([](std::string_view) {});
    slot = std::make_unique<CIndex>();
    if (!slot->Open(MicroDataFolder(), "Index", kind)) {
      std::fprintf(stderr, "bench: %s: %s\n", MicroDataFolder().c_str(), slot->LastError().c_str());
      std::exit(1);
    }
  }
  return *slot;
}

}  // namespace tenseki::bench
