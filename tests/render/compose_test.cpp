/*
 * Tests how a stored page is rebuilt into a fixed HTML template with keyword hits marked.
 * ComposePage takes a page of a title and two TD cells and marks one cell, chosen by its fourth
 * argument. It marks only the segments that the scope selects, and it advances a shared anchor
 * counter. RenderHitPage loads a record from an open CIndex, picks the cell from the page number
 * in the record's name, and runs one marking pass per distinct keyword. It returns the number of
 * anchors written. The last two tests check that every record the search counts renders with at
 * least one anchor.
 */
#include <gtest/gtest.h>

#include <map>

#include "core/filelist.h"
#include "core/index.h"
#include "core/writer.h"
#include "render/htmlmodel.h"
#include "support/fixtures.h"
#include "render/render.h"

using namespace tenseki;
using namespace tenseki::test;

namespace {

// This font tag opens an annotation segment in a cell, so scopes 1 and 2 treat the text after it
// differently from main text.
const std::string kNote = "<font size=-1 color=\"#993366\">";

const std::string kHead =
    "<html><head>\t\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"><title>";
const std::string kMid =
    "</title></head><div align=\"center\"><center><BODY>\t\t<TABLE border=1 cellPadding=0 cellSpacing=1 "
    "class=wd_gray height=477 width=635 bordercolor=\"#FFCC66\">\t\t<tr>  <TD height=477 width=80 "
    "vAlign=top align=\"center\" background=\"../Back.gif\">";
const std::string kCells = "</TD>\t\t<TD height=477 width=450 vAlign=top align=\"center\">";
const std::string kTail = "</TD> \t\t</tr></table></div></div>\t\t</center></BODY></html>";

// Builds the expected page: ComposePage always emits these fixed pieces around the title and the
// two cells.
std::string Doc(const std::string& title, const std::string& c0, const std::string& c1) {
  return kHead + title + kMid + c0 + kCells + c1 + kTail;
}

// AnchorName pads the number, so expectations must go through it instead of writing the digits
// directly.
std::string A(int n) { return "<a name=\"" + AnchorName(n) + "\"></a>"; }
std::string H(const std::string& s) { return std::string(kHighlightStart) + s + kHighlightEnd; }

TEST(Compose, TemplateIsByteExact) {
  // These length checks pin the template byte for byte, so any edit to the strings above fails
  // here first.
  EXPECT_EQ(kHead.size(), 88u);
  EXPECT_EQ(kMid.size(), 235u);
  EXPECT_EQ(kCells.size(), 58u);
  EXPECT_EQ(kTail.size(), 58u);
  ByteString out;
  int32_t anchor = 0;
  // The fourth argument 1 marks the second cell, so 左 is left alone. The one 甲 in 右甲 takes anchor
  // 0, which moves the counter to 1.
  ComposePage(Bytes("<title>題</title><TD>左</TD><TD>右甲</TD>"), out, Bytes("甲"), 1, 0, anchor);
  EXPECT_EQ(Str(out), Doc("題", "左", "右" + A(0) + H("甲")));
  EXPECT_EQ(anchor, 1);
}

struct ScopeCase {
  int scope;
  std::string cell;
  int anchors;
};

// Scope 0 marks every segment, scope 1 only main text and scope 2 only annotations. The unclosed
// annotation before "open" comes back closed with "</font>" in every scope.
TEST(Compose, ScopesMarkTheirSegments) {
  const std::string cell = "甲" + kNote + "甲</font>乙" + kNote + "open 甲";
  const ScopeCase cases[] = {
      {0, A(0) + H("甲") + kNote + A(1) + H("甲") + "</font>乙" + kNote + "open " + A(2) + H("甲") + "</font>", 3},
      {1, A(0) + H("甲") + kNote + "甲</font>乙" + kNote + "open 甲</font>", 1},
      {2, "甲" + kNote + A(0) + H("甲") + "</font>乙" + kNote + "open " + A(1) + H("甲") + "</font>", 2},
  };
  for (const auto& c : cases) {
    ByteString out;
    int32_t anchor = 0;
    ComposePage(Bytes("<title>t</title><TD>" + cell + "</TD><TD>甲</TD>"), out, Bytes("甲"), 0,
                      c.scope, anchor);
    EXPECT_EQ(Str(out), Doc("t", c.cell, "甲")) << c.scope;
    EXPECT_EQ(anchor, c.anchors);
  }
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The digits after the backslash give the page number: even or missing picks the first cell
    // and odd picks the second. A name without a backslash, like 0013.htm, still uses the first
    // cell.
    std::vector<PageRecord> pages = {
        {"v\\0012.htm", MakePage("甲", "甲乙甲", "甲")},          // even: first cell
        {"v\\0013.htm", MakePage("甲", "甲", "乙甲乙")},          // odd: second cell
        {"0013.htm", MakePage("t", "甲", "甲")},                  // no backslash: first cell
        {"v\\x.htm", MakePage("t", "甲", "甲")},                  // no digits: page 0, first cell
        {"v\\2.htm", MakePage("t", "乙" + kNote + "甲</font>", "")},
    };
    std::string error;
    // Writes the data set and index files into the temporary directory; the whole-text index is
    // then opened for every test in this fixture.
    ASSERT_TRUE(WriteDataSet(dir.path(), pages, {}, &error)) << error;
    ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE));
  }
  TempDir dir;
  CIndex index;
};

TEST_F(RenderTest, PageNumberPicksTheCell) {
  struct Case {
    int record;
    std::string doc;
    int anchors;
  } cases[] = {
      {0, Doc("甲", A(0) + H("甲") + "乙" + A(1) + H("甲"), "甲"), 2},
      {1, Doc("甲", "甲", "乙" + A(0) + H("甲") + "乙"), 1},
      {2, Doc("t", A(0) + H("甲"), "甲"), 1},
      {3, Doc("t", A(0) + H("甲"), "甲"), 1},
  };
  for (const auto& c : cases) {
    ByteString html;
    // The return value is the anchor count. For record 1 only the second cell is marked, even
    // though its first cell also holds 甲.
    EXPECT_EQ(RenderHitPage(index, c.record, html, u"甲", 0, false), c.anchors) << c.record;
    EXPECT_EQ(Str(html), c.doc) << c.record;
  }
}

TEST_F(RenderTest, KeywordListsAndPasses) {
  struct Case {
    std::u16string keywords;
    std::string cell;
    int anchors;
  } cases[] = {
      {u"甲 甲", A(0) + H("甲") + "乙" + A(1) + H("甲"), 2},
      {u"甲\u3000乙", A(0) + H("甲") + A(2) + H("乙") + A(1) + H("甲"), 3},
      {u"乙 甲 乙 甲", A(1) + H("甲") + A(0) + H("乙") + A(2) + H("甲"), 3},
      {u"甲\u3000", A(0) + H("甲") + "乙" + A(1) + H("甲"), 2},
      {u"丙", "甲乙甲", 0},
      {u"*?", "甲乙甲", 0},
      // A later keyword is marked again inside an earlier keyword's highlight.
      {u"甲乙 乙", A(0) + kHighlightStart + "甲" + A(1) + H("乙") + kHighlightEnd + "甲", 2},
  };
  for (const auto& c : cases) {
    ByteString html;
    EXPECT_EQ(RenderHitPage(index, 0, html, c.keywords, 0, false), c.anchors) << Utf16ToUtf8(c.keywords);
    EXPECT_EQ(Str(html), Doc("甲", c.cell, "甲")) << Utf16ToUtf8(c.keywords);
  }
}

TEST_F(RenderTest, NothingRenderedLeavesOutputAlone) {
  ByteString html = Bytes("keep");
  // Each of these renders nothing: no keywords, only separators, a record out of range, or a
  // closed index. The output buffer keeps its old contents.
  EXPECT_EQ(RenderHitPage(index, 0, html, u"", 0, false), 0);
  EXPECT_EQ(RenderHitPage(index, 0, html, u" \u3000 ", 0, false), 0);
  EXPECT_EQ(RenderHitPage(index, 99, html, u"甲", 0, false), 0);
  EXPECT_EQ(RenderHitPage(index, -1, html, u"甲", 0, true), 0);
  index.Close();
  EXPECT_EQ(RenderHitPage(index, 0, html, u"甲", 0, false), 0);
  EXPECT_EQ(Str(html), "keep");
}

TEST_F(RenderTest, ScopeMainLeavesAnnotationsUnmarked) {
  ByteString html;
  // No 甲 lies in main text, so there are 0 anchors, yet the page is still composed whole.
  EXPECT_EQ(RenderHitPage(index, 4, html, u"甲", 1, false), 0);
  EXPECT_EQ(Str(html), Doc("t", "乙" + kNote + "甲</font>", ""));
  // A composed page parses back into the same three parts.
  std::list<HTMLNode*> nodes;
  // ParsePage gives the title node and then one node per cell; the caller owns the nodes and must
  // delete them.
  ParsePage(html, nodes);
  std::vector<std::string> parts;
  for (HTMLNode* n : nodes) {
    parts.push_back(Str(*n->m_pText));
    delete n;
  }
  EXPECT_EQ(parts, (std::vector<std::string>{"t", "乙" + kNote + "甲</font>", ""}));
}

TEST(Compose, AnchorsPast9999KeepOneNamingScheme) {
  std::string text;
  for (int i = 0; i < 10001; ++i) text += "甲";
  ByteString html;
  int32_t n = RenderBytesWithHits(MakePage("t", text, ""), 0, html, u"甲", 0);
  EXPECT_EQ(n, 10001);
  const std::string doc = Str(html);
  // Below 10000 AnchorName pads to four digits, as 0007 shows. From 10000 on it writes plain
  // decimal, so every anchor stays unique.
  EXPECT_NE(doc.find("<a name=\"9999\"></a>"), std::string::npos);
  EXPECT_NE(doc.find("<a name=\"10000\"></a>"), std::string::npos);
  EXPECT_EQ(AnchorName(10000), "10000");
  EXPECT_EQ(AnchorName(7), "0007");
}

// Every record the search counts, in every scope, with and without variants,
// renders with a hit to step to: phrases across punctuation, tags and
// annotation borders, "?" and "*", and keywords typed with punctuation.
TEST(RenderFollowsSearch, EveryCountedRecordHasAnAnchor) {
  const std::vector<std::string> texts = {
      "春眠不覺曉，處處聞啼鳥。夜來風雨聲，花落知多少。",
      "明<br>月照<span>高</span><br><span class=\"t\">樓</span>",
      "天" + kNote + "地人</font>玄黃",
      kNote + "注甲</font>正文" + kNote + "乙注</font>",
      "學而時習之，不亦說乎？",
      "学而<br>時習" + kNote + "之</font>",
  };
  TempDir dir;
  // Each pair is a group of variant code points that the index treats as the same character when
  // variants are on.
  BuildDataSet(dir, texts, {{0x5B78, 0x5B66}, {0x8AAA, 0x8AAC}});
  const std::u16string keywords[] = {
      u"曉處", u"鳥夜", u"明月", u"高樓",     u"天地",     u"天玄",   u"人玄",
      u"甲乙", u"眠?覺", u"曉??聞", u"春*鳥", u"天*黃", u"學而時習", u"習之、不亦",
      u"時？之", u"説乎", u"?而", u"照*",
  };
  const std::pair<int32_t, int32_t> scopes[] = {
      {INDEX_WHOLE, SCOPE_WHOLE}, {INDEX_MAIN, SCOPE_MAIN}, {INDEX_NOTES, SCOPE_NOTES}};
  std::map<std::u16string, int> counted;
  for (const auto& [kind, scope] : scopes) {
    CIndex index;
    ASSERT_TRUE(index.Open(dir.path(), "Index", kind));
    for (bool variants : {false, true}) {
      for (const std::u16string& k : keywords) {
        std::u16string query = k;
        // AndSearch takes its query by non-const reference, so it searches a copy and the
        // unchanged keyword is passed to the renderer.
        index.AndSearch(query, true, variants);
        const std::vector<uint32_t> records = index.GetHitRecords();
        counted[k] += static_cast<int>(records.size());
        for (uint32_t r : records) {
          ByteString html;
          EXPECT_GT(RenderHitPage(index, static_cast<int32_t>(r), html, k, scope, variants), 0)
              << Utf16ToUtf8(k) << " record " << r << " scope " << scope << (variants ? " variants" : "");
        }
      }
    }
  }
  // Checks that each keyword hits in at least one index and variant setting, so the anchor check
  // above does not pass vacuously.
  for (const std::u16string& k : keywords) EXPECT_GT(counted[k], 0) << Utf16ToUtf8(k) << " is never counted";
}

// A phrase across punctuation whose variant expansion runs past 4,096 forms
// is still marked, and a hit page is a whole document even when nothing can
// be marked.
TEST(RenderFollowsSearch, LongPhraseWithManyVariantsIsMarked) {
  const std::string text = "春眠不覺曉，處處聞啼鳥。夜來風雨聲，花落知多少。";
  // Four forms each for 春 眠 覺 曉 處 聞 啼: 4^8 forms of the phrase.
  std::vector<std::vector<uint32_t>> groups;
  uint32_t spare = 0x4E00;
  for (uint32_t cp : {0x6625u, 0x7720u, 0x89BAu, 0x66C9u, 0x8655u, 0x805Eu, 0x557Cu})
    groups.push_back({cp, spare++, spare++, spare++});
  TempDir dir;
  BuildDataSet(dir, {text}, groups);
  CIndex index;
  ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE));
  const std::u16string phrase = u"春眠不覺曉處處聞啼鳥夜來風雨聲";
  std::u16string query = phrase;
  // The phrase skips the punctuation in the text, yet the search finds the single record.
  ASSERT_EQ(index.AndSearch(query, true, true), 1);
  for (bool variants : {false, true}) {
    ByteString html;
    // With or without variants the phrase is marked once, and the marked text keeps its original
    // punctuation.
    EXPECT_EQ(RenderHitPage(index, 0, html, phrase, SCOPE_WHOLE, variants), 1) << variants;
    EXPECT_NE(Str(html).find("春眠不覺曉，處處聞啼鳥"), std::string::npos);
  }
  // A phrase with an extra character that is not in the text, and a keyword with no match, both
  // give 0 anchors. The result must still be a full document starting with "<html>" and holding
  // the text.
  for (const std::u16string& q : {std::u16string(u"春眠不覺曉處處聞啼鳥秋"), std::u16string(u"a")}) {
    ByteString html;
    EXPECT_EQ(RenderHitPage(index, 0, html, q, SCOPE_MAIN, true), 0);
    EXPECT_EQ(Str(html).rfind("<html>", 0), 0u) << Utf16ToUtf8(q);
    EXPECT_NE(Str(html).find(text), std::string::npos) << Utf16ToUtf8(q);
  }
}

}  // namespace
