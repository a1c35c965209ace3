// Builds and the user's files: nothing but data-set files is ever deleted from
// the output folder, interrupted builds leave no temporary folders behind, and
// failures say why.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "builder/builder.h"
#include "builder/verify.h"
#include "support.h"

namespace fs = std::filesystem;
using namespace tenseki;
using namespace tenseki::builder;
using namespace tenseki::test;

namespace {

BuildOptions FolderBuild(const TempDir& dir, const std::string& out) {
  if (!fs::exists(dir.File("texts"))) WriteTree(dir.File("texts"), {{"部/書/卷.txt", "# 題\n天地玄黃\n"}});
  BuildOptions o;
  o.out = out;
  o.folderDir = dir.File("texts");
  o.progress = false;
  o.variants = false;
  return o;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// Entries of a folder whose names start with a dot (temporary folders).
std::vector<std::string> Hidden(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string()[0] == '.') out.push_back(e.path().filename().string());
  return out;
}

// A file saved into the output folder while the build runs is kept: in the new
// data set's folder, or where its name is taken there, in the old folder kept
// beside it. Each gets a warning naming it; the data set itself is complete.
TEST(BuildOutput, FilesSavedDuringTheBuildSurvive) {
  struct Case {
    const char* what;
    bool earlier;                               // an earlier data set in the folder
    std::map<std::string, std::string> saved;   // relative path -> contents, saved mid-build
    std::map<std::string, std::string> expect;  // where each is found afterwards (relative to dir)
  };
  const std::vector<Case> cases = {
      {"over an earlier data set", true, {{"notes.txt", "mine"}, {"sub/deep.txt", "deep"}},
       {{"data/notes.txt", "mine"}, {"data/sub/deep.txt", "deep"}}},
      {"folder made during the build", false, {{"notes.txt", "mine"}}, {{"data/notes.txt", "mine"}}},
      {"name taken by the new data set", true, {{"Back.gif/mine.txt", "folder named like a data file"}, {"a.txt", "a"}},
       {{"data.kept-1/Back.gif/mine.txt", "folder named like a data file"}, {"data/a.txt", "a"}}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string out = dir.File("data");
    BuildReport report;
    std::string error;
    BuildOptions o = FolderBuild(dir, out);
    if (c.earlier) {
      ASSERT_TRUE(BuildDataSet(o, report, &error)) << error;
    }
    o.beforeSwap = [&](const std::string&) {
      fs::remove(out + "/Back.gif");  // the user put a folder in its place
      WriteTree(out, c.saved);
    };
    ASSERT_TRUE(BuildDataSet(o, report, &error)) << c.what << ": " << error;
    for (const auto& [path, contents] : c.expect) EXPECT_EQ(ReadFile(dir.File(path)), contents) << c.what << " " << path;
    for (const auto& [path, contents] : c.saved)
      EXPECT_NE(Joined(report.warnings).find("data/" + path.substr(0, path.find('/'))), std::string::npos)
          << c.what << " " << path << "\n" << Joined(report.warnings);
    EXPECT_EQ(ReadFile(out + "/Back.gif").size(), BackPicture().size()) << c.what;
    EXPECT_TRUE(VerifyDataSet(out).Ok()) << c.what;
    EXPECT_EQ(Hidden(dir.path()), std::vector<std::string>{}) << c.what;
  }
}

}  // namespace
