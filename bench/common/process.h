// Running a child process for the whole-process measurements: argument vector
// in (no shell unless the caller names one), captured stdout, wall time in
// milliseconds and the child's peak resident memory in KiB.
#pragma once

#include <string>
#include <vector>

namespace tenseki::bench {

struct ProcessResult {
  int exitCode = -1;  // -1: could not be started or killed by a signal
  double wallMs = 0;
  double cpuMs = 0;  // user + system time of the child
  long peakRssKiB = 0;
  std::string out;  // stdout, when captured
};

// Runs argv[0] (searched in PATH) with stdin from /dev/null and stderr passed
// through; stdout is captured when `capture`, else discarded.
ProcessResult RunProcess(const std::vector<std::string>& argv, bool capture);

// The path of the running executable.
std::string SelfPath();

}  // namespace tenseki::bench
