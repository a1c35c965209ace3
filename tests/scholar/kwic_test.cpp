// Occurrences in context: anchors as the hit page numbers them, the visible
// text around each hit, and agreement with the real rendering.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/index.h"
#include "render/htmlmodel.h"
#include "scholar/concordance.h"
#include "scholar/kwic.h"
#include "support/fixtures.h"
#include "render/render.h"

using namespace tenseki;
using namespace tenseki::test;
using namespace tenseki::scholar;

namespace {

std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }

// The characters of a text that the index holds.
std::u16string IndexedOnly(const std::u16string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
      cp = (cp - 0xD800) * 1024 + (s[++i] - 0xDC00) + 0x10000;
    if (IsIndexedChar(cp)) AppendUtf16(out, cp);
  }
  return out;
}

// "anchor:left[hit]right" for every occurrence, in anchor order.
std::vector<std::string> Lines(const PageHits& hits) {
  std::vector<std::string> out;
  for (const Occurrence& o : hits.occurrences)
    out.push_back(std::to_string(o.anchor) + ":" + U8(o.left) + "[" + U8(o.hit) + "]" + U8(o.right));
  return out;
}

PageHits OnCell(const std::string& cell, const std::vector<std::string>& forms, int32_t scope = 0,
                size_t context = 3) {
  std::vector<std::u16string> f;
  for (const std::string& s : forms) f.push_back(Utf8ToUtf16(s));
  PageHits hits;
  FindOccurrencesInPage(MakePage("t", cell, "x"), 2, f, scope, context, hits);
  return hits;
}

constexpr char kNote[] = "<font size=-1 color=\"#993366\">";

TEST(Kwic, OccurrencesOnACell) {
  struct Case {
    const char* what;
    std::string cell;
    std::vector<std::string> forms;
    int32_t scope;
    int32_t anchors;
    std::vector<std::string> lines;
  };
  const std::string note = kNote;
  const Case cases[] = {
      {"one literal, two hits", "甲天乙天丙", {"天"}, 0, 2, {"0:甲[天]乙天丙", "1:甲天乙[天]丙"}},
      {"context cut to three characters", "一二三四五天六七八九", {"天"}, 0, 1, {"0:三四五[天]六七八"}},
      {"a gap: three anchors for one hit", "甲丙乙丁甲戊乙", {"甲?乙"}, 0, 6,
       {"0:[甲丙乙]丁甲戊", "3:丙乙丁[甲戊乙]"}},
      {"a star: two anchors, the text between inside the hit", "子甲丙丁乙丑", {"甲*乙"}, 0, 2,
       {"0:子[甲丙丁乙]丑"}},
      {"a star never crosses a paragraph", "甲丙<p>乙甲乙", {"甲*乙"}, 0, 2, {"0:丙／乙[甲乙]"}},
      {"two keywords: anchors pass by pass", "天地天", {"地", "天"}, 0, 3,
       {"0:天[地]天", "1:[天]地天", "2:天地[天]"}},
      {"a repeated form is marked once", "天天", {"天", "天"}, 0, 2, {"0:[天]天", "1:天[天]"}},
      {"a later form inside an earlier highlight", "甲天地乙", {"天地", "天"}, 0, 2,
       {"0:甲[天地]乙", "1:甲[天]地乙"}},
      {"a later form across an earlier highlight", "天地", {"天", "天地"}, 0, 2, {"0:[天]地", "1:[天地]"}},
      {"the same with a tag inside", "天<br>地", {"天", "天地"}, 0, 2, {"0:[天]／地", "1:[天／地]"}},
      {"annotations in 〔〕, line breaks as ／", "甲<br>天" + note + "注天</font>乙", {"天"}, 0, 2,
       {"0:甲／[天]〔注天", "1:天〔注[天]〕乙"}},
      {"main text only", "天" + note + "天</font>", {"天"}, 1, 1, {"0:[天]〔天〕"}},
      {"annotations only", "天" + note + "天</font>", {"天"}, 2, 1, {"0:天〔[天]〕"}},
      {"entities and white space", "&amp;&#x5929; a\t\tb天&lt;", {"天"}, 0, 1, {"0:a b[天]<"}},
      {"a hit split around a tag is one occurrence", "甲明<br>月乙", {"明月"}, 0, 1, {"0:甲[明／月]乙"}},
      {"main text across an annotation", "明" + note + "注</font>月", {"明月"}, 1, 1, {"0:[明〔注〕月]"}},
      {"a gap after a tag", "甲<br>丙乙", {"甲?乙"}, 0, 3, {"0:[甲／丙乙]"}},
      {"a later form inside a split hit", "明<br>月", {"明月", "月"}, 0, 2, {"0:[明／月]", "1:明／[月]"}},
      {"the page's own anchor and highlight markup are not the marker's",
       "<a name=\"0000\"></a>甲" + std::string(kHighlightStart) + "天</b>乙天", {"天"}, 0, 2,
       {"0:甲[天]乙天", "1:甲天乙[天]"}},
      {"no literal: nothing", "天", {"*", "?"}, 0, 0, {}},
      {"absent keyword", "天", {"地"}, 0, 0, {}},
  };
  for (const Case& c : cases) {
    PageHits hits = OnCell(c.cell, c.forms, c.scope);
    EXPECT_EQ(hits.anchors, c.anchors) << c.what;
    EXPECT_EQ(Lines(hits), c.lines) << c.what;
  }
}

TEST(Kwic, FormsAndPlacesOfOccurrences) {
  PageHits hits = OnCell("天地天", {"地", "天", "地"}, 0, 5);
  ASSERT_EQ(hits.forms.size(), 2u);  // the repeat is left out
  EXPECT_EQ(U8(hits.forms[0]), "地");
  ASSERT_EQ(hits.occurrences.size(), 3u);
  EXPECT_EQ(hits.occurrences[0].form, 0);
  EXPECT_EQ(hits.occurrences[1].form, 1);
  // Offsets give the order on the page, whatever the anchors.
  EXPECT_EQ(hits.occurrences[0].offset, 1u);
  EXPECT_EQ(hits.occurrences[1].offset, 0u);
  EXPECT_EQ(hits.occurrences[2].offset, 2u);
}

TEST(Kwic, ContextCountsCharactersNotUnits) {
  // U+20000 is one character of two UTF-16 units.
  const std::string big = "\xF0\xA0\x80\x80";
  PageHits hits = OnCell(big + big + "天" + big + "甲", {"天"}, 0, 1);
  ASSERT_EQ(hits.occurrences.size(), 1u);
  EXPECT_EQ(U8(hits.occurrences[0].left), big);
  EXPECT_EQ(U8(hits.occurrences[0].right), big);
  EXPECT_EQ(U8(TakeCodePoints(u"ab", 5, true)), "ab");
  EXPECT_EQ(U8(TakeCodePoints(u"abc", 0, false)), "");
}

TEST(Kwic, SplitKeywords) {
  std::vector<std::u16string> k = SplitKeywords(u"  天\u3000地 人  ");
  ASSERT_EQ(k.size(), 3u);
  EXPECT_EQ(U8(k[2]), "人");
  EXPECT_TRUE(SplitKeywords(std::u16string(u"\u3000 ")).empty());
  EXPECT_EQ(SplitKeywords(std::u16string(u"天\0地", 3)).size(), 1u);
}

// Pages of stray tags, broken entities, invalid UTF-8 and markup that looks
// like the marker's own: the rendering's anchors are still all found, and
// nothing breaks.
TEST(Kwic, HostilePagesNeverBreakIt) {
  const std::string note = kNote;
  const std::vector<std::string> pieces = {
      "<", ">", "&", "&#", "&#x5929;", "&#99999999999;", "&amp", "<a name=\"0000\">", "<a name=\"x",
      "</a>", "</b>", kHighlightStart, note, "</font>", "<TD>", "</TD>", "<title>", "</title>", "<p>",
      "<br>", "天", "地", "\xF0\xA0\x80\x80", "\xFF\xFE", " ", "\t", "?", "*"};
  const std::vector<std::vector<std::u16string>> keywordSets = {
      {u"天"}, {u"天?地"}, {u"天*地"}, {u"地", u"天"}, {u"天地", u"天"}};
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
  for (int round = 0; round < 400; ++round) {
    std::string body;
    for (int n = int(next() % 40); n > 0; --n) body += pieces[next() % pieces.size()];
    const ByteString page = round % 3 ? MakePage("t", body, body) : Bytes(body);
    const auto& keywords = keywordSets[size_t(round) % keywordSets.size()];
    const int32_t scope = int32_t(next() % 3);
    std::u16string joined;
    for (const auto& k : keywords) joined += (joined.empty() ? u"" : u" ") + k;
    ByteString html;
    const int32_t anchors = RenderBytesWithHits(page, round, html, joined, scope);
    PageHits hits;
    FindOccurrencesInPage(page, round, keywords, scope, 5, hits);
    ASSERT_EQ(hits.anchors, anchors) << round;
    for (const Occurrence& o : hits.occurrences) EXPECT_LT(o.anchor, anchors);
  }
}

// On a data set: the anchors agree with the reader's rendering, with and
// without variants, in every scope, and a page that cannot be read says so.
TEST(Kwic, AgreesWithRenderHitPage) {
  TempDir dir;
  const std::string note = kNote;
  BuildDataSet(dir, {"學而時習之" + note + "学者覺也</font>", "學學学", "無"}, {{0x5B78, 0x5B66}});
  CIndex index;
  ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE));
  for (uint32_t record = 0; record < 3; ++record)
    for (int32_t scope = 0; scope < 3; ++scope)
      for (bool variants : {false, true}) {
        ByteString html;
        const std::u16string query = u"學";
        int32_t anchors = RenderHitPage(index, int32_t(record), html, query, scope, variants);
        PageHits hits;
        ASSERT_TRUE(FindOccurrences(index, record, query, scope, variants, 4, hits));
        EXPECT_EQ(hits.anchors, anchors) << record << " " << scope << " " << variants;
        EXPECT_EQ(int32_t(hits.occurrences.size()), anchors);
      }
  PageHits hits;
  ASSERT_TRUE(FindOccurrences(index, 1, u"學", 0, true, 4, hits));
  EXPECT_EQ(Lines(hits), (std::vector<std::string>{"0:[學]學学", "1:學[學]学", "2:學學[学]"}));
  ASSERT_NE(FirstOccurrence(hits), nullptr);
  EXPECT_EQ(FirstOccurrence(hits)->anchor, 0);
  EXPECT_FALSE(FindOccurrences(index, 99, u"學", 0, true, 4, hits));
  EXPECT_TRUE(hits.occurrences.empty());
  index.Close();
  EXPECT_FALSE(FindOccurrences(index, 0, u"學", 0, true, 4, hits));
}

// Over the sample collection: for every hit page of a few queries the
// occurrences number exactly the anchors of the page, and a one-literal hit is
// the form it was found as (with what the index leaves out between).
TEST(Kwic, SampleCollectionAgreesWithTheMarker) {
  const char* env = std::getenv("TENSEKI_SAMPLE_DIR");
  const std::string folder = env ? env : TENSEKI_SAMPLE_DIR;
  if (!std::filesystem::exists(folder + "/Index-fl.h")) GTEST_SKIP() << "no sample collection";
  CIndex index;
  ASSERT_TRUE(index.Open(folder, "Index", INDEX_WHOLE));
  size_t checked = 0;
  for (std::u16string query : {u"明月", u"天?地", u"春*花", u"學　而", u"之"}) {
    std::u16string q = query;
    index.AndSearch(q, true, true);
    std::vector<uint32_t> records = index.GetHitRecords();
    checked += records.size();
    if (records.size() > 150) records.resize(150);
    for (uint32_t r : records) {
      ByteString html;
      int32_t anchors = RenderHitPage(index, int32_t(r), html, q, 0, true);
      PageHits hits;
      ASSERT_TRUE(FindOccurrences(index, r, q, 0, true, 8, hits));
      ASSERT_EQ(hits.anchors, anchors) << U8(query) << " record " << r;
      for (const Occurrence& o : hits.occurrences) {
        const std::u16string& form = hits.forms[size_t(o.form)];
        if (form.find_first_of(u"*?") == std::u16string::npos) {
          EXPECT_EQ(IndexedOnly(o.hit), IndexedOnly(form)) << r;
        }
        EXPECT_FALSE(o.hit.empty());
      }
    }
  }
  EXPECT_GT(checked, 100u);
}

// The table's quick reading of a page's first occurrence gives what the full
// marking gives (forms, the occurrence and its context; not its offset nor
// the number of anchors, which it leaves out) on pages with tags,
// annotations (nested, unclosed, at the hit's edge), line breaks, entities,
// white space and variant forms, including the queries it hands to the full
// marking (forms matched on raw bytes or holding ASCII).
TEST(Kwic, FirstOccurrenceFinderAgreesWithFullMarking) {
  const std::string note = kNote;
  std::vector<std::string> texts = {
      "學而時習之，不亦說乎",
      "甲乙<br>學<b>而</b>時" + note + "學者覺也</font>丙",
      note + "學</font>而" + note + "學而",
      "天 \n  學&amp;而&#x5B78;&lt;b&gt;學",
      "子曰" + note + "注" + note + "再注學</font>尾學",
      "<p>天</p><p>地學</p>而<h4>時</h4>天<i>地</i>",
      "天--地學-而，学而",
      "&#23416;而 學 <a name=\"x\">而</a>",
      "學而b<br>ab學",
      "<a title=\"學\">而</a>學",
      "而 < 學 而",
      "而" + note + "<學>學</font>學",
      // 學 in four bytes, and U+20000 as two surrogates: the reader decodes both
      "天\xF0\x85\xAD\xB8地學",
      // 學 cut by an annotation tag, and by a cell tag the page model drops
      "天\xE5\xAD" + note + "\xB8地</font>\xE5<TD>\xAD\xB8",
      "天\xED\xA1\x80\xED\xB0\x80地\xF0\xA0\x80\x80",
      // 學 right after a tag longer than the stretch read before a hit
      std::string(30, 'a') + "<a title=\"" + std::string(200, '-') + "\">學" + note + "地<i title=\"" +
          std::string(300, '-') + "\">學</i></font>",
      "無"};
  // Long lines without tags, whose visible text is read in slices after the
  // hit: entities, white space and characters of one to four bytes at every
  // place a slice could end.
  for (int shift = 0; shift < 12; ++shift) {
    std::string line = "學" + std::string(size_t(shift), 'a');
    for (int k = 0; k < 60; ++k)
      line += k % 2 ? "&#x5B78;" : k % 5 == 2 ? "  \t" : k % 3 ? "而&amp;" : "\xF0\xA0\x80\x80";
    texts.push_back(line + "學而");
  }
  // Pages of pieces in a fixed pseudo-random order.
  const std::vector<std::string> pieces = {"學", "而", "学", "天", "地", "<br>", "<p>", "</p>", note, "</font>",
                                           "&amp;", "&#x5B78;", " ", "\n", "，", "--", "<b>", "</b>", "a", "?"};
  uint32_t seed = 2024;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
  for (int page = 0; page < 60; ++page) {
    std::string body;
    for (int n = 1 + int(next() % 30); n > 0; --n) body += pieces[next() % pieces.size()];
    texts.push_back(body);
  }
  // Long pages whose first 學 or 学 comes late, so that the visible text is
  // read from some place before it: in a tag, an annotation, an entity or a
  // character, after white space or a line break.
  for (int page = 0; page < 40; ++page) {
    std::string body;
    for (int n = 100 + int(next() % 100); n > 0; --n) {
      const std::string& piece = pieces[next() % pieces.size()];
      body += piece == "學" || piece == "学" ? "地" : piece;
    }
    for (int n = 20; n > 0; --n) body += pieces[next() % pieces.size()];
    texts.push_back(body);
  }
  TempDir dir;
  BuildDataSet(dir, texts, {{0x5B78, 0x5B66}});
  struct Query {
    std::u16string keywords;
    int32_t scope;
    bool variants;
  };
  const std::vector<Query> queries = {
      {u"學", 0, true},       {u"學", 1, true},       {u"學", 2, true},        {u"學", 0, false},
      {u"而 學", 0, true},    {u"學而", 0, true},     {u"學?時", 0, true},     {u"天*地", 0, true},
      {u"地 天 而", 2, true}, {u"学 而", 1, false},   {u"學 a", 0, true},      {u"&", 0, false},
      {u"學學 而", 0, true},  {u"無 學", 0, true},    {u"\U00020000 地", 0, false}};
  size_t withHit = 0;
  for (const Query& q : queries) {
    const int32_t kind = q.scope == SCOPE_MAIN ? INDEX_MAIN : q.scope == SCOPE_NOTES ? INDEX_NOTES : INDEX_WHOLE;
    CIndex index;
    ASSERT_TRUE(index.Open(dir.path(), "Index", kind));
    FirstOccurrenceFinder finder(index, q.keywords, q.scope, q.variants, 3);
    FirstOccurrenceFinder wide(index, q.keywords, q.scope, q.variants, 150);
    for (uint32_t r = 0; r < texts.size(); ++r) {
      PageHits full, quick;
      ASSERT_TRUE(FindOccurrences(index, r, q.keywords, q.scope, q.variants, 3, full, nullptr, true));
      ASSERT_TRUE(finder.Find(r, quick));
      const std::string where = U8(q.keywords) + " scope " + std::to_string(q.scope) + " record " + std::to_string(r);
      EXPECT_EQ(quick.anchors, std::min(full.anchors, 1)) << where;
      EXPECT_EQ(quick.forms, full.forms) << where;
      EXPECT_EQ(Lines(quick), Lines(full)) << where;
      PageHits fullWide, quickWide;
      ASSERT_TRUE(FindOccurrences(index, r, q.keywords, q.scope, q.variants, 150, fullWide, nullptr, true));
      ASSERT_TRUE(wide.Find(r, quickWide));
      EXPECT_EQ(Lines(quickWide), Lines(fullWide)) << where;
      if (!full.occurrences.empty() && !quick.occurrences.empty()) {
        EXPECT_EQ(quick.occurrences[0].form, full.occurrences[0].form) << where;
        ++withHit;
      }
    }
    PageHits none;
    EXPECT_FALSE(finder.Find(uint32_t(texts.size()) + 5, none));
  }
  EXPECT_GT(withHit, 200u);
}

}  // namespace
