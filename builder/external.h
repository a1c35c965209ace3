// Running other packages' data tools (bzcat) as child
// processes: a fixed argument list, no shell, files for input and output.
#pragma once

#include <string>
#include <vector>

namespace tenseki::builder {

// The program's path when `name` is found on PATH (or is a path to an
// executable), else empty.
std::string FindProgram(const std::string& name);

// Runs argv (argv[0] looked up on PATH) with standard input from `in` and
// standard output to `out` (created or truncated); an empty name means
// /dev/null. Standard error is dropped. False with a reason unless it exits 0.
bool RunProgram(const std::vector<std::string>& argv, const std::string& in, const std::string& out,
                std::string* error);

// A private temporary folder, removed with everything in it when destroyed.
class TempFolder {
 public:
  TempFolder() = default;
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  // Creates the folder on first use; empty when it cannot be made.
  const std::string& Path();

 private:
  std::string m_path;
};

}  // namespace tenseki::builder
