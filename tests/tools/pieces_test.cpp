// The pieces and breaks the builder writes: titles, authors, numbers and
// locators, chapters of paragraphs, pieces running over pages, locators taken
// from another book by matching text, and twins.
#include <gtest/gtest.h>

#include "builder/builder.h"
#include "builder/verify.h"
#include "core/breaks.h"
#include "core/filelist.h"
#include "core/index.h"
#include "core/pieces.h"
#include "support.h"

using namespace tenseki;
using namespace tenseki::builder;
using namespace tenseki::test;

namespace {

Item Piece(const std::string& title, const std::string& author, const std::vector<std::string>& lines) {
  Item item;
  if (!title.empty()) item.paras.push_back(MakePara(ParaKind::Title, title));
  if (!author.empty()) item.paras.push_back(MakePara(ParaKind::Byline, author));
  for (const auto& l : lines) item.paras.push_back(MakePara(ParaKind::Body, l));
  return item;
}

Volume Vol(const std::string& name, bool locator, std::vector<Item> items) {
  Volume v{name, name, std::move(items)};
  v.locator = locator;
  return v;
}

struct Row {
  uint32_t record, number;
  std::string title, author, locator;
  bool twin;
};

TEST(Pieces, TheBuilderNamesEachPieceAndWhereItStands) {
  std::string longText;
  for (int i = 0; i < 60; ++i) longText += "長安一片月，萬戶擣衣聲。";  // 720 characters: two pages and more
  Item chapter1 = Piece("", "", {"學而時習之，不亦說乎。"});
  Item chapter2 = Piece("", "", {"有朋自遠方來，不亦樂乎。"});
  chapter2.continues = true;

  Collection c;
  c.categories.push_back(Category{"唐", {}});
  Book quan{"全唐詩", "q", {}};
  quan.locatorsFrom = "御定全唐詩";
  quan.volumes.push_back(Vol("第一冊 李白", false,
                             {Piece("靜夜思", "李白", {"床前明月光，疑是地上霜。", "舉頭望明月，低頭思故鄉。"}),
                              Piece("子夜吳歌", "李白", {longText}),
                              Piece("無題", "李白", {"此詩只在全唐詩中，不在別本。"})}));
  c.categories[0].books.push_back(quan);
  Book yuding{"御定全唐詩", "y", {}};
  yuding.volumes.push_back(Vol("卷一百六十五", true,
                               {Piece("靜夜思", "李白", {"牀前明月光，疑是地上霜。", "舉頭望明月，低頭思故鄉。"})}));
  c.categories[0].books.push_back(yuding);
  Book lunyu{"論語", "l", {}};
  lunyu.volumes.push_back(Vol("學而篇", true, {chapter1, chapter2}));
  c.categories[0].books.push_back(lunyu);

  TempDir dir;
  BuildReport report;
  std::string error;
  // 牀 and 床 are variants: the two 靜夜思 are the same text.
  ASSERT_TRUE(WriteCollection(c, {{0x5E8A, 0x7240}}, dir.path(), 400, report, &error)) << error;
  EXPECT_EQ(report.pieces, 5u);
  EXPECT_EQ(report.locatorsSought, 3u);
  EXPECT_EQ(report.locatorsMatched, 1u);

  CFileList store;
  ASSERT_TRUE(store.Open(dir.path(), "Index"));
  PieceTable pieces;
  ASSERT_TRUE(pieces.Open(dir.path(), store.GetRecordCount(), &error)) << error;
  ASSERT_EQ(pieces.Count(), 5u);
  const Row expected[] = {
      {0, 1, "靜夜思", "李白", "卷一百六十五", false},  // found in 御定全唐詩
      {0, 2, "子夜吳歌", "李白", "", false},            // runs over pages
      {0, 3, "無題", "李白", "", false},                // no copy: no 卷, never a guess
      {0, 1, "靜夜思", "李白", "卷一百六十五", true},    // the copy, marked as the first one's twin
      {0, 1, "", "", "學而篇", false},                  // a chapter of two paragraphs is one piece
  };
  uint32_t lastRecord = 0;
  for (uint32_t i = 0; i < 5; ++i) {
    const PieceTable::Piece p = pieces.Get(i);
    EXPECT_EQ(p.number, expected[i].number) << i;
    EXPECT_EQ(p.title, expected[i].title) << i;
    EXPECT_EQ(p.author, expected[i].author) << i;
    EXPECT_EQ(p.locator, expected[i].locator) << i;
    EXPECT_EQ(p.twin != kNoPiece, expected[i].twin) << i;
    EXPECT_GE(p.record, lastRecord) << i;
    lastRecord = p.record;
  }
  EXPECT_EQ(pieces.Get(3).twin, 0u);
  // 子夜吳歌 runs over at least two pages, and 無題 begins after it.
  EXPECT_GE(pieces.Get(2).record, pieces.Get(1).record + 1);
  EXPECT_GE(pieces.Get(1).chars, 600u);  // 600 of the body, less punctuation
  // A hit on the page after 子夜吳歌's first lies in it.
  CIndex index;
  ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE));
  std::vector<uint32_t> hit;
  std::u16string q = u"萬戶";
  index.AndSearch(q, true, false);
  ASSERT_GE(index.GetHitRecords().size(), 2u);
  ASSERT_TRUE(index.HitPieces(index.GetHitRecords()[1], q, 0, false, hit));
  EXPECT_EQ(hit, std::vector<uint32_t>{1});
  // verify reads both files and finds them sound.
  const VerifyReport v = VerifyDataSet(dir.path());
  EXPECT_TRUE(v.Ok()) << (v.problems.empty() ? "" : v.problems[0]);
  EXPECT_EQ(v.pieces, 5u);
  // A breaks file of another store is refused by verify.
  WriteFile(dir.File(kBreaksFileName), ReadFile(dir.File(kBreaksFileName)).substr(0, 40));
  EXPECT_FALSE(VerifyDataSet(dir.path()).Ok());
}

TEST(Pieces, ACopyInSeveralPlacesGivesNoLocator) {
  // The same text three times in the book the locators come from, in three
  // 卷: which one is meant cannot be told, so none is named.
  const Item poem = Piece("題", "某", {"白日依山盡，黃河入海流。"});
  Collection c;
  c.categories.push_back(Category{"唐", {}});
  Book quan{"全唐詩", "q", {}};
  quan.locatorsFrom = "御定全唐詩";
  quan.volumes.push_back(Vol("第一冊", false, {poem}));
  Book yuding{"御定全唐詩", "y", {}};
  for (const char* v : {"卷一", "卷二", "卷三"}) yuding.volumes.push_back(Vol(v, true, {poem}));
  c.categories[0].books = {quan, yuding};
  TempDir dir;
  BuildReport report;
  std::string error;
  ASSERT_TRUE(WriteCollection(c, {}, dir.path(), 400, report, &error)) << error;
  EXPECT_EQ(report.locatorsSought, 1u);
  EXPECT_EQ(report.locatorsMatched, 0u);
  PieceTable pieces;
  ASSERT_TRUE(pieces.Open(dir.path(), report.pages, &error)) << error;
  EXPECT_EQ(pieces.Get(0).locator, "");
}

TEST(Pieces, EditionsThatDifferInACharacterStillShareTheirLocator) {
  // The same text finds its copy; a text that differs a little (髮/發, one of
  // twenty; a line missing) only under the same author and title; half the text never.
  struct Case {
    const char* what;
    std::string title, text;
    bool found;
  };
  const std::string base = "雲起山蒼蒼，林居蘿薜荒。幽人老深境，素髮與青裳。";
  const Case cases[] = {
      {"one character", "過終南柳處士（山）", "雲起山蒼蒼，林居蘿薜荒。幽人老深境，素發與青裳。", true},
      {"a line missing", "過終南柳處士", "雲起山蒼蒼，林居蘿薜荒。幽人老深境。", true},
      {"half the text", "過終南柳處士", "雲起山蒼蒼，林居蘿薜荒。白日依山盡，黃河入海流。", false},
      {"a quarter of it", "過終南柳處士", "雲起山蒼蒼。", false},
      {"the same text under another title", "送人", base, true},
      {"another title and a character", "送人", "雲起山蒼蒼，林居蘿薜荒。幽人老深境，素發與青裳。", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Collection col;
    col.categories.push_back(Category{"唐", {}});
    Book quan{"全唐詩", "q", {}};
    quan.locatorsFrom = "御定全唐詩";
    quan.volumes.push_back(Vol("第一冊", false, {Piece(c.title, "司空曙", {c.text})}));
    Book yuding{"御定全唐詩", "y", {}};
    yuding.volumes.push_back(Vol("卷二百九十三", true, {Piece("過終南柳處士", "司空曙", {base})}));
    col.categories[0].books = {quan, yuding};
    TempDir dir;
    BuildReport report;
    std::string error;
    ASSERT_TRUE(WriteCollection(col, {}, dir.path(), 400, report, &error)) << error;
    PieceTable pieces;
    ASSERT_TRUE(pieces.Open(dir.path(), report.pages, &error)) << error;
    EXPECT_EQ(pieces.Get(0).locator, c.found ? "卷二百九十三" : "") << c.what;
    EXPECT_EQ(pieces.Get(1).twin, c.found ? 0u : kNoPiece) << c.what;
  }
}

}  // namespace

namespace {
// The corpus's 南鄰: 御定全唐詩 lacks a couplet and writes 裏 for 里.
TEST(Pieces, TheCorpussNanLinFindsItsJuan) {
  Collection col;
  col.categories.push_back(Category{"唐", {}});
  Book quan{"全唐詩", "q", {}};
  quan.locatorsFrom = "御定全唐詩";
  quan.volumes.push_back(Vol("第十冊", false, {Piece("南鄰", "杜甫", {"錦里先生烏角巾，園收芋粟不全貧。", "慣看賓客兒童喜，得食階除鳥雀馴。", "秋水纔深四五尺，野航恰受兩三人。", "白沙翠竹江村暮，相對柴門月色新。"})}));
  Book yuding{"御定全唐詩", "y", {}};
  yuding.volumes.push_back(Vol("卷二百二十六", true, {Piece("南鄰", "杜甫", {"錦裏先生烏角巾，園收芋粟不全貧。慣看賓客兒童喜，", "白沙翠竹江村暮，相對柴門月色新。"})}));
  col.categories[0].books = {quan, yuding};
  TempDir dir;
  BuildReport report;
  std::string error;
  ASSERT_TRUE(WriteCollection(col, {}, dir.path(), 400, report, &error)) << error;
  PieceTable pieces;
  ASSERT_TRUE(pieces.Open(dir.path(), report.pages, &error)) << error;
  EXPECT_EQ(pieces.Get(0).locator, "卷二百二十六");
}
}  // namespace
