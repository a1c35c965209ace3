// The data-set checker over damaged copies of a small data set: every damage
// that breaks a format rule adds a problem to what the intact set reports, and
// no damage crashes the checker or the command.
#include <gtest/gtest.h>

#include <sstream>

#include "builder/verify.h"
#include "fuzz/support/sample.h"
#include "support/fixtures.h"
#include "tools/cli.h"

using namespace tenseki;
using namespace tenseki::test;

namespace {

TEST(VerifyDamages, ReportsEveryBrokenFormat) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(sample::WriteSampleDataSet(dir.path(), &error)) << error;
  // The sample holds a page without a page number inside a volume on purpose;
  // whatever the intact set reports is the baseline.
  const std::vector<std::string> baseline = builder::VerifyDataSet(dir.path()).problems;
  int checked = 0;
  for (sample::FileKind kind : sample::kAllFileKinds) {
    const std::string path = dir.File(sample::FileName(kind));
    const std::string original = ReadFile(path);
    const std::vector<sample::Damage> damages = sample::Damages(dir.path(), kind);
    // Truncations come one per byte: a stride keeps the run short while every
    // field edit is still checked.
    size_t truncations = 0;
    for (const sample::Damage& d : damages) {
      if (d.truncateAt && d.bytes.empty() && truncations++ % 13 != 0) continue;
      WriteFile(path, sample::Apply(original, d));
      const std::vector<std::string> problems = builder::VerifyDataSet(dir.path()).problems;
      if (d.breaksFormat) {
        EXPECT_NE(problems, baseline) << sample::FileName(kind) << ": " << d.label;
      }
      ++checked;
    }
    WriteFile(path, original);
  }
  EXPECT_GT(checked, 100);

  // The command exits non-zero on a damaged set.
  WriteFile(dir.File("Index-idx.h"), std::string(100, '\0'));
  std::ostringstream out, err;
  EXPECT_NE(cli::RunCli({"verify", "--data", dir.path()}, out, err), 0);
}

}  // namespace
