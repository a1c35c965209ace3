// Helpers of the builder and CLI tests: running tenseki-cli in process, small
// data sets from folder-layout texts, and the sample collection's folder.
#pragma once

#include <cstdio>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fixtures.h"

namespace tenseki::test {

struct CliResult {
  int status = 0;
  std::string out, err;
};

// Runs tenseki-cli in process with these arguments.
CliResult Cli(const std::vector<std::string>& args);

// Writes files (relative path -> UTF-8 text) under dir, creating folders.
void WriteTree(const std::string& dir, const std::map<std::string, std::string>& files);

// Builds a data set into dir/out from a folder layout written under dir/texts;
// returns the data-set folder. Fails the test on a build error.
std::string BuildFromTexts(const TempDir& dir, const std::map<std::string, std::string>& files,
                           const std::vector<std::vector<uint32_t>>& groups = {});

// A data set built from folder-layout texts for each test, and tenseki-cli run
// on it: SetUp calls Build, tests call Run.
class CliDataSetTest : public ::testing::Test {
 public:
  // The arguments with "--data" and the test's data set after them.
  CliResult Run(std::vector<std::string> args) const {
    args.push_back("--data");
    args.push_back(folder);
    return Cli(args);
  }

 protected:
  // Builds the texts; without `pieces`, the data set is one as built before
  // pieces and breaks were recorded (those files removed), whose output the
  // tests pin down as it always was.
  void Build(const std::map<std::string, std::string>& files,
             const std::vector<std::vector<uint32_t>>& groups = {}, bool pieces = false) {
    folder = BuildFromTexts(dir, files, groups);
    if (!pieces) {
      std::remove((folder + "/Index.pieces").c_str());
      std::remove((folder + "/Index.breaks").c_str());
    }
  }
  TempDir dir;
  std::string folder;
};

// The sample collection's folder ($TENSEKI_SAMPLE_DIR or the build's), or ""
// when it has not been built.
std::string SampleFolder();

// Code points of UTF-8 text.
std::vector<uint32_t> CodePointsOf(const std::string& utf8);

}  // namespace tenseki::test
