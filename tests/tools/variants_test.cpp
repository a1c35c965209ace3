// Variant groups: who finds whom (true variants both ways, a form standing for
// several characters one way), the group order that makes each character's
// first group its search set, and the readers of the Unihan and OpenCC files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "builder/external.h"
#include "builder/opencc.h"
#include "builder/script.h"
#include "builder/unihan.h"
#include "builder/variants.h"
#include "core/codeconverter.h"
#include "core/slots.h"
#include "support.h"

namespace fs = std::filesystem;
using namespace tenseki;
using namespace tenseki::builder;
using namespace tenseki::test;

namespace {

uint32_t Cp(const char* utf8) {
  std::u16string u = Utf8ToUtf16(utf8);
  if (u.size() == 2) return 0x10000 + ((uint32_t{u[0]} - 0xD800) << 10) + (uint32_t{u[1]} - 0xDC00);
  return u[0];
}

// "云雲" -> the characters as a set.
std::set<uint32_t> Chars(const std::string& utf8) {
  std::set<uint32_t> out;
  std::u16string u = Utf8ToUtf16(utf8);
  for (char16_t c : u) out.insert(c);
  return out;
}

std::string Text(const std::vector<uint32_t>& cps) {
  std::u16string u;
  for (uint32_t cp : cps) AppendUtf16(u, cp);
  return Utf16ToUtf8(u);
}

void Table(CharTable& t, const char* key, const char* values) {
  auto& v = t[Cp(key)];
  std::u16string u = Utf8ToUtf16(values);
  for (char16_t c : u) v.push_back(c);
}

void Unihan(VariantInputs& in, const char* a, UnihanField f, const char* values) {
  for (char16_t c : Utf8ToUtf16(values)) in.unihan.push_back({Cp(a), c, f});
}

// Every character of every group finds a set that holds it (its first group).
void ExpectFirstGroupsHoldTheirCharacters(const std::vector<std::vector<uint32_t>>& groups) {
  for (const auto& g : groups)
    for (uint32_t cp : g) {
      auto set = SearchSet(groups, cp);
      EXPECT_NE(std::find(set.begin(), set.end(), cp), set.end()) << Text({cp});
    }
}

TEST(VariantGroups, OneWayFormsAndTrueVariants) {
  VariantInputs in;
  Table(in.st, "云", "雲云");
  Table(in.st, "后", "後后");
  Table(in.st, "发", "發髮");
  Table(in.st, "风", "風");
  Table(in.st, "干", "幹乾干");
  Table(in.st, "国", "國");
  Table(in.st, "余", "餘余");
  Table(in.st, "馀", "餘");
  Table(in.jpVariants, "氣", "気");
  Table(in.jpVariants, "發", "発");
  Table(in.jpVariants, "髮", "髪");
  Table(in.jpVariants, "國", "国");
  Table(in.jpVariants, "豫", "予");
  Table(in.jpVariants, "藝", "芸");
  Table(in.jpVariants, "餘", "余");
  Table(in.jpShinjitai, "芸", "藝芸");
  in.gb0.insert(Cp("予"));
  Unihan(in, "峯", UnihanField::Semantic, "峰");
  Unihan(in, "爲", UnihanField::Semantic, "為");
  Unihan(in, "眞", UnihanField::Z, "真");
  Unihan(in, "裏", UnihanField::Semantic, "裡");
  Unihan(in, "里", UnihanField::Traditional, "裡里");
  // A semantic link between a one-way form and what it stands for is ignored.
  Unihan(in, "雲", UnihanField::Semantic, "云");

  VariantGroupStats stats;
  const auto groups = MakeVariantGroups(in, kMaxClassSize, &stats);
  const std::pair<const char*, const char*> cases[] = {
      // Forms that stand for several characters, or are words of their own, find them all ...
      {"云", "云雲"}, {"后", "后後"}, {"发", "发發発髮髪"}, {"干", "干幹乾"}, {"余", "余餘馀"},
      {"予", "予豫"}, {"芸", "芸藝"}, {"里", "里裏裡"},
      // ... and none of those finds them.
      {"雲", "雲"}, {"後", "後"}, {"髮", "髮髪"}, {"發", "發発"}, {"乾", "乾"}, {"幹", "幹"},
      {"餘", "餘馀"}, {"豫", "豫"}, {"藝", "藝"}, {"裏", "裏裡"},
      // Forms that stand for one character alone are its variants, both ways.
      {"风", "风風"}, {"風", "风風"}, {"気", "気氣"}, {"氣", "気氣"}, {"発", "發発"},
      {"国", "国國"}, {"國", "国國"}, {"馀", "餘馀"},
      // True variants.
      {"峯", "峯峰"}, {"峰", "峯峰"}, {"爲", "爲為"}, {"為", "爲為"}, {"眞", "眞真"},
      // A character in no relation finds itself.
      {"人", "人"},
  };
  for (const auto& [typed, finds] : cases) {
    auto set = SearchSet(groups, Cp(typed));
    EXPECT_EQ(std::set<uint32_t>(set.begin(), set.end()), Chars(finds)) << typed << " finds " << Text(set);
  }
  ExpectFirstGroupsHoldTheirCharacters(groups);
  EXPECT_GE(stats.skippedDistinct, 1u);  // 雲~云
  EXPECT_GE(stats.singletons, 1u);       // 雲, 後, 乾 … find only themselves
}

TEST(VariantGroups, ClassesStayWithinTheCap) {
  VariantInputs in;
  Unihan(in, "甲", UnihanField::Semantic, "乙丙丁戊己庚");
  const auto groups = MakeVariantGroups(in, 4, nullptr);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].size(), 4u);
  EXPECT_TRUE(MakeVariantGroups(VariantInputs{}, 4, nullptr).empty());
}

TEST(VariantGroups, FormsStandingForEachOtherShareOneGroup) {
  VariantInputs in;
  Table(in.st, "甲", "乙甲");
  Table(in.st, "乙", "甲乙丙");
  VariantGroupStats stats;
  const auto groups = MakeVariantGroups(in, kMaxClassSize, &stats);
  EXPECT_EQ(stats.cycles, 1u);
  for (const char* c : {"甲", "乙"}) {
    auto set = SearchSet(groups, Cp(c));
    EXPECT_EQ(std::set<uint32_t>(set.begin(), set.end()), Chars("甲乙丙")) << c;
  }
  ExpectFirstGroupsHoldTheirCharacters(groups);
}

TEST(VariantFiles, UnihanAndOpenccTables) {
  TempDir dir;
  WriteFile(dir.File("u.txt"),
            "# comment\n"
            "U+4E91\tkTraditionalVariant\tU+4E91 U+96F2\n"
            "U+5CEF\tkSemanticVariant\tU+5CF0<kHKGlyph\n"
            "U+4E00\tkZVariant\tU+4E00\n"            // a self-reference: left out
            "U+4E00\tkSemanticVariant\tU+0031\n"     // no slot: left out
            "U+4E01\tkSpoofingVariant\tU+4E02\n");   // not read
  std::vector<UnihanVariant> variants;
  std::string error;
  ASSERT_TRUE(ReadUnihanVariants(dir.File("u.txt"), variants, &error)) << error;
  ASSERT_EQ(variants.size(), 3u);
  EXPECT_EQ(variants[0].to, 0x4E91u);
  EXPECT_EQ(variants[2].field, UnihanField::Semantic);

  WriteFile(dir.File("m.txt"), "U+4E88\tkGB0\t5243\nU+4E88\tkBigFive\tA4A9\nU+4F1D\tkBigFive\tC9A8\n");
  std::unordered_set<uint32_t> gb0, big5;
  ASSERT_TRUE(ReadUnihanCharsets(dir.File("m.txt"), gb0, big5, &error)) << error;
  EXPECT_EQ(gb0.size(), 1u);
  EXPECT_EQ(big5.size(), 2u);

  WriteFile(dir.File("ST.txt"), "云\t雲 云\n云云\t云云\n发\t發 髮\r\n");  // a phrase line is left out
  CharTable table;
  ASSERT_TRUE(ReadCharTable(dir.File("ST.txt"), table, &error)) << error;
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(Text(table[Cp("云")]), "雲云");
  EXPECT_EQ(Text(table[Cp("发")]), "發髮");

  WriteFile(dir.File("u.bz2"), "BZh91AY&SY");
  EXPECT_FALSE(ReadUnihanVariants(dir.File("u.bz2"), variants, &error));
  EXPECT_FALSE(ReadUnihanVariants(dir.File("missing.txt"), variants, &error));
  EXPECT_FALSE(ReadCharTable(dir.File("missing.txt"), table, &error));
  EXPECT_FALSE(LoadOpenccTable(dir.path(), "Nothing", table, &error));
  // A compiled table that is not one is refused with its name, whatever the build.
  WriteFile(dir.File("Broken.ocd2"), "not a table");
  EXPECT_FALSE(LoadOpenccTable(dir.path(), "Broken", table, &error));
  EXPECT_NE(error.find("Broken.ocd2"), std::string::npos) << error;
  EXPECT_TRUE(table.empty());
}

// OpenCC's compiled tables, read in process: the values in the table's order,
// phrases left out, as its text form gives them.
TEST(VariantGroups, CompiledOpenccTable) {
  const std::string dir = "/usr/share/opencc";
  if (!HaveLibOpencc() || !std::filesystem::exists(dir + "/STCharacters.ocd2"))
    GTEST_SKIP() << "libopencc or its tables not installed";
  CharTable st;
  std::string error;
  ASSERT_TRUE(LoadOpenccTable(dir, "STCharacters", st, &error)) << error;
  EXPECT_GT(st.size(), 3000u);
  EXPECT_EQ(Text(st[Cp("发")]), "發髮");
  EXPECT_EQ(Text(st[Cp("云")]), "雲云");
  EXPECT_EQ(Text(st[Cp("头")]), "頭");
}

// The installed data (Debian's unicode-data, libopencc-data and opencc), as the
// default collection uses it.
TEST(VariantGroups, InstalledData) {
  VariantSources sources = FindInstalledVariantData();
  if (sources.unihanVariants.empty() || sources.openccDir.empty())
    GTEST_SKIP() << "unicode-data or OpenCC tables not installed";
  TempFolder work;
  VariantInputs in;
  std::string used, error;
  ASSERT_TRUE(LoadVariantInputs(sources, work.Path(), in, &used, &error)) << error;
  VariantGroupStats stats;
  const auto groups = MakeVariantGroups(in, kMaxClassSize, &stats);
  EXPECT_LE(groups.size(), 11935u);
  ExpectFirstGroupsHoldTheirCharacters(groups);
  auto finds = [&](const char* typed, const char* other) {
    auto set = SearchSet(groups, Cp(typed));
    return std::find(set.begin(), set.end(), Cp(other)) != set.end();
  };
  // Japanese forms find their traditional characters; simplified forms that
  // stand for several find them all; traditional characters find their true
  // variants and the forms that stand for them alone ...
  const std::pair<const char*, const char*> found[] = {
      {"気", "氣"}, {"帰", "歸"}, {"楽", "樂"}, {"伝", "傳"}, {"戦", "戰"}, {"読", "讀"}, {"広", "廣"},
      {"沢", "澤"}, {"竜", "龍"}, {"云", "雲"}, {"后", "後"}, {"余", "餘"}, {"发", "發"}, {"发", "髮"},
      {"干", "乾"}, {"干", "幹"}, {"里", "裏"}, {"谷", "穀"}, {"叶", "葉"}, {"風", "风"}, {"氣", "気"},
      {"發", "発"}, {"峯", "峰"}, {"峰", "峯"}, {"爲", "為"}, {"為", "爲"}, {"眞", "真"}, {"真", "眞"},
      {"學", "学"}, {"学", "學"}, {"予", "豫"}, {"芸", "藝"}, {"仏", "佛"}, {"巻", "卷"}, {"舎", "舍"},
  };
  for (const auto& [a, b] : found) EXPECT_TRUE(finds(a, b)) << a << " should find " << b;
  // ... but never another word.
  const std::pair<const char*, const char*> apart[] = {
      {"雲", "云"}, {"後", "后"}, {"乾", "干"}, {"幹", "干"}, {"乾", "幹"}, {"裏", "里"}, {"穀", "谷"},
      {"葉", "叶"}, {"髮", "發"}, {"髮", "发"}, {"發", "髮"}, {"餘", "余"}, {"豫", "予"}, {"藝", "芸"},
      {"醜", "丑"}, {"麵", "面"}, {"鬥", "斗"}, {"隻", "只"}, {"範", "范"}, {"鬆", "松"}, {"製", "制"},
      {"於", "于"}, {"萬", "万"}, {"迴", "回"}, {"讎", "仇"}, {"臘", "腊"}, {"虧", "于"}, {"於", "虧"},
  };
  for (const auto& [a, b] : apart) EXPECT_FALSE(finds(a, b)) << a << " should not find " << b;

  // The same as rules over the whole tables: a character never finds a form
  // that OpenCC names as also being a word of its own, and every form finds
  // what it stands for.
  auto has = [](const std::vector<uint32_t>& set, uint32_t cp) {
    return std::find(set.begin(), set.end(), cp) != set.end();
  };
  size_t leaks = 0, misses = 0;
  for (const auto& [s, candidates] : in.st) {
    const bool self = has(candidates, s);
    for (uint32_t t : candidates) {
      if (t == s || CharSlot(s) < 0 || CharSlot(t) < 0) continue;  // not searchable
      if (self && has(SearchSet(groups, t), s) && ++leaks <= 5) ADD_FAILURE() << Text({t}) << " finds " << Text({s});
      if (!has(SearchSet(groups, s), t) && ++misses <= 500) ADD_FAILURE() << Text({s}) << " misses " << Text({t});
    }
  }
  for (const auto& [t, japanese] : in.jpVariants)
    for (uint32_t j : japanese)
      if (j != t && CharSlot(j) >= 0 && CharSlot(t) >= 0 && !has(SearchSet(groups, j), t) && ++misses <= 10) ADD_FAILURE() << Text({j}) << " misses " << Text({t});
  EXPECT_EQ(leaks, 0u);
  EXPECT_EQ(misses, 0u);
}

TEST(Script, SimplifiedOnlyCharacters) {
  CharTable st, ts;
  Table(st, "风", "風");
  Table(st, "云", "雲云");  // also a traditional character
  Table(st, "着", "著");
  Table(ts, "着", "着");    // a traditional character with a table entry of its own
  auto only = SimplifiedOnly(st, ts);
  EXPECT_EQ(only.size(), 1u);
  EXPECT_TRUE(only.count(Cp("风")));

  Book book{"書", "test", {Volume{"卷", "v", {}}}};
  Item item;
  item.paras.push_back(MakePara(ParaKind::Body, "风云风，abc"));
  book.volumes[0].items.push_back(item);
  BookScript s = MeasureScript(book, only);
  EXPECT_EQ(s.han, 5u);  // 書 卷 风 云 风
  EXPECT_EQ(s.simplifiedOnly, 2u);
}

TEST(Script, SimplifiedBooksAreConvertedWithOpencc) {
  if (!CanConvertToTraditional()) GTEST_SKIP() << "OpenCC not installed";
  CharTable st, ts;
  Table(st, "发", "發髮");
  Table(st, "头", "頭");
  Table(st, "现", "現");
  Table(st, "风", "風");
  Table(st, "诗", "詩");
  Collection c;
  c.categories.push_back(Category{"部", {}});
  auto book = [](const std::string& name, const std::string& text) {
    Book b{name, "test", {Volume{"卷", "v", {}}}};
    Item item;
    item.paras.push_back(MakePara(ParaKind::Body, text));
    b.volumes[0].items.push_back(item);
    return b;
  };
  c.categories[0].books.push_back(book("甲", "头发\n发现风。《诗》云：白云。子云“可”。"));
  c.categories[0].books.push_back(book("乙", "春眠不覺曉，處處聞啼鳥。"));
  TempFolder work;
  std::vector<BookScript> books;
  std::vector<std::string> notes;
  std::string error;
  ASSERT_TRUE(ConvertSimplifiedBooks(c, SimplifiedOnly(st, ts), true, work.Path(), books, notes, &error))
      << error;
  // 云 introducing a quotation stays 云 ("to say"); the cloud becomes 雲.
  EXPECT_EQ(c.categories[0].books[0].volumes[0].items[0].paras[0].runs[0].text,
            "頭髮\n發現風。《詩》云：白雲。子云“可”。");
  EXPECT_EQ(c.categories[0].books[1].volumes[0].items[0].paras[0].runs[0].text, "春眠不覺曉，處處聞啼鳥。");
  ASSERT_EQ(books.size(), 2u);
  EXPECT_TRUE(books[0].converted);
  EXPECT_FALSE(books[1].converted);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("甲"), std::string::npos);

  // Kept as it is on request.
  c.categories[0].books[0].volumes[0].items[0].paras[0].runs[0].text = "风";
  books.clear();
  notes.clear();
  ASSERT_TRUE(ConvertSimplifiedBooks(c, SimplifiedOnly(st, ts), false, work.Path(), books, notes, &error));
  EXPECT_EQ(c.categories[0].books[0].volumes[0].items[0].paras[0].runs[0].text, "风");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("--keep-script"), std::string::npos);
}

TEST(External, RunProgramReportsFailure) {
  std::string error;
  EXPECT_TRUE(RunProgram({"true"}, "", "", &error)) << error;
  EXPECT_FALSE(RunProgram({"false"}, "", "", &error));
  EXPECT_NE(error.find("exit status 1"), std::string::npos);
  EXPECT_FALSE(RunProgram({"tenseki-no-such-program"}, "", "", &error));
  TempFolder t;
  ASSERT_FALSE(t.Path().empty());
  WriteFile(t.Path() + "/in", "abc");
  ASSERT_TRUE(RunProgram({"cat"}, t.Path() + "/in", t.Path() + "/out", &error)) << error;
  EXPECT_EQ(ReadFile(t.Path() + "/out"), "abc");
}

}  // namespace
