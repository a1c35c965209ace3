#include <gtest/gtest.h>

#include "core/index.h"
#include "support/fixtures.h"

using namespace tenseki::test;

TEST(Smoke, PhraseSearch) {
  TempDir dir;
  BuildDataSet(dir, {"甲乙丙", "乙甲", "甲乙甲乙"});
  CIndex index;
  ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE)) << index.LastError();
  std::u16string q = u"甲乙";
  index.AndSearch(q, true, false);
  EXPECT_EQ(index.GetHitRecords(), (std::vector<uint32_t>{0, 2}));
  EXPECT_EQ(index.GetHitCounts(), (std::vector<uint32_t>{1, 2}));
}
