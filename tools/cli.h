// tenseki-cli: build a data set, and search, render and inspect one. RunCli is
// the whole program; main() only passes its arguments and streams.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tenseki::cli {

// Exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // a missing or corrupt data set, a failed build, ...
constexpr int kExitUsage = 2;    // unknown command or option, missing argument

// Runs one command; `args` excludes the program name. Errors are one line on
// `err` ("tenseki-cli: ..."). Never throws.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The folder of the running executable (the default data folder).
std::string ProgramFolder();

}  // namespace tenseki::cli
