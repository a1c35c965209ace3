/*
 * Test helpers: Cli runs RunCli in process with string streams standing in for stdout and stderr.
 * WriteTree and BuildFromTexts lay out texts under a TempDir and build a data set from them.
 * SampleFolder finds the sample collection, and CodePointsOf turns UTF-8 text into code points.
 */
#include "support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "builder/builder.h"
#include "builder/corpus.h"
#include "tools/cli.h"

namespace fs = std::filesystem;

namespace tenseki::test {

CliResult Cli(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  CliResult r;
  // The status is whatever RunCli returns, so usage errors and failures come back as a non-zero
  // status with their message in r.err, not as exceptions.
  r.status = cli::RunCli(args, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

void WriteTree(const std::string& dir, const std::map<std::string, std::string>& files) {
  for (const auto& [path, text] : files) {
    fs::path p = fs::path(dir) / path;
    // Relative paths may name nested folders such as "cat/book/vol.txt", so each file's parent is
    // created first.
    fs::create_directories(p.parent_path());
    WriteFile(p.string(), text);
  }
}

std::string BuildFromTexts(const TempDir& dir, const std::map<std::string, std::string>& files,
                           const std::vector<std::vector<uint32_t>>& groups) {
  WriteTree(dir.File("texts"), files);
  builder::Collection collection;
  std::string error;
  // EXPECT rather than ASSERT: a failed read or build is recorded but the folder path is still
  // returned, because an ASSERT cannot end a function that returns a value.
  EXPECT_TRUE(builder::ReadFolderLayout(dir.File("texts"), collection, &error)) << error;
  fs::create_directories(dir.File("out"));
  builder::BuildReport report;
  EXPECT_TRUE(builder::WriteCollection(collection, groups, dir.File("out"), builder::kDefaultPageBudget,
                                       report, &error))
      << error;
  return dir.File("out");
}

std::string SampleFolder() {
  const char* env = std::getenv("TENSEKI_SAMPLE_DIR");
  // A set but empty TENSEKI_SAMPLE_DIR counts as unset and falls back to the compile-time
  // TENSEKI_SAMPLE_DIR.
  std::string folder = env && *env ? env : TENSEKI_SAMPLE_DIR;
  return fs::exists(fs::path(folder) / "kvr.dir") ? folder : std::string();
}

std::vector<uint32_t> CodePointsOf(const std::string& utf8) {
  std::u16string u = Utf8ToUtf16(utf8);
  std::vector<uint32_t> out;
  for (size_t i = 0; i < u.size(); ++i) {
    uint32_t c = u[i];
    // Joins a high and low surrogate pair, e.g. D840 DC00 gives 0x40*1024 + 0 + 0x10000 = 0x20000;
    // a surrogate without its partner is pushed as it stands.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF)
      c = (c - 0xD800) * 1024 + (u[++i] - 0xDC00) + 0x10000;
    out.push_back(c);
  }
  return out;
}

}  // namespace tenseki::test
