// Inputs far outside what the data set or a user normally gives: very long
// keywords. Each must finish with a sound result on the default stack.
#include <gtest/gtest.h>

#include "alloc_watch.h"
#include "core/index.h"
#include "fuzz/support/sample.h"
#include "support/fixtures.h"
#include "render/render.h"

using namespace tenseki;
using namespace tenseki::test;

namespace {

// Variant expansion walks a keyword character by character; a keyword of
// hundreds of thousands of characters once overflowed the stack.
TEST(HostileInput, VeryLongKeywordsWithVariants) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(sample::WriteSampleDataSet(dir.path(), &error)) << error;
  CIndex index;
  ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE));

  // One character with three forms, then 200,000 without: three forms, built
  // without recursion and with memory linear in the keyword.
  std::u16string keyword(200000, u'問');
  keyword[0] = u'學';
  ByteString page;
  ResetAllocationWatch();
  std::vector<std::u16string> forms = VariantKeywordsForPage(index, keyword, page);
  ASSERT_EQ(forms.size(), 3u);
  EXPECT_EQ(forms[1][0], u'学');
  EXPECT_EQ(forms[2].size(), keyword.size());
  EXPECT_LT(LargestAllocation(), size_t{16} << 20);

  // 3^8 forms: pruned against the page, leaving the one that occurs in it.
  const std::string text = "學学斈學学斈學学";
  page.assign(text.begin(), text.end());
  forms = VariantKeywordsForPage(index, std::u16string(8, u'學'), page);
  ASSERT_EQ(forms.size(), 1u);
  EXPECT_EQ(forms[0], u"學学斈學学斈學学");

  // The whole path of a hit page with variants and a 100,000-character keyword.
  std::u16string query(100000, u'問');
  ByteString html;
  EXPECT_EQ(RenderHitPage(index, 0, html, query, 0, true), 0);
  EXPECT_FALSE(html.empty());
}

}  // namespace
