// The plain folder layout: its mark-up, its errors, and a data set built from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "builder/corpus.h"
#include "builder/verify.h"
#include "core/catalogue.h"
#include "core/index.h"
#include "support.h"

using namespace tenseki;
using namespace tenseki::builder;
using namespace tenseki::test;
namespace fs = std::filesystem;

namespace {

// A readable form of parsed items: "T:" title, "B:" byline, "P:" paragraph
// with annotations in {}, items separated by " | ".
std::string Describe(const Volume& v) {
  std::string out;
  for (const Item& item : v.items) {
    if (!out.empty()) out += " | ";
    for (const Para& p : item.paras) {
      out += p.kind == ParaKind::Title ? "T:" : p.kind == ParaKind::Byline ? "B:" : "P:";
      for (const Run& r : p.runs) out += r.note ? "{" + r.text + "}" : r.text;
      out += ";";
    }
  }
  return out;
}

TEST(FolderLayout, MarkUp) {
  struct Case {
    const char* text;
    const char* items;
  } cases[] = {
      {"天地玄黃\n宇宙洪荒\n\n日月盈昃\n", "P:天地玄黃\n宇宙洪荒;P:日月盈昃;"},
      {"# 春曉\n@ 孟浩然\n春眠不覺曉{一作春}\n\n# 靜夜思\n床前明月光\n",
       "T:春曉;B:孟浩然;P:春眠不覺曉{一作春}; | T:靜夜思;P:床前明月光;"},
      {"序文\n# 題\n正文\n", "P:序文; | T:題;P:正文;"},
      {"{整段注\n兩行}\n", "P:{整段注\n兩行};"},
      {"\xEF\xBB\xBF甲\\{乙\\}\\\\丙\r\n\\# 丁\r\n", "P:甲{乙}\\丙\n# 丁;"},
      {"#\n@\n\n   \n", ""},
  };
  for (const Case& c : cases) {
    Volume v;
    std::string error;
    ASSERT_TRUE(ParseVolumeText(c.text, "v.txt", v, &error)) << c.text << ": " << error;
    EXPECT_EQ(Describe(v), c.items) << c.text;
  }
}

TEST(FolderLayout, ErrorsNameFileAndLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"甲\n乙{丙\n\n", "v.txt:2: annotation opened here is not closed"},
      {"甲{乙\n# 題\n", "v.txt:1: annotation opened here"},
      {"甲}\n", "v.txt:1: \"}\" without an open annotation"},
      {"{甲{乙}}\n", "v.txt:1: \"{\" inside an annotation"},
      {"甲\n\xE5\xAD\n", "v.txt:2: not valid UTF-8"},
      {"\xED\xA0\x80\n", "v.txt:1: not valid UTF-8"},  // an encoded surrogate
  };
  for (const Case& c : cases) {
    Volume v;
    std::string error;
    EXPECT_FALSE(ParseVolumeText(c.text, "v.txt", v, &error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
  }
}

TEST(FolderLayout, DisplayNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"01 經部", "經部"}, {"02_論語", "論語"}, {"3.學而第一.txt", "學而第一"}, {"04-卷", "卷"},
      {"2024", "2024"},   {"10 ", "10 "},     {"學而.txt", "學而"},           {"1x", "1x"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(DisplayName(in), out) << in;
}

// A tab or line break in a category, book or volume name would split the rows
// of the catalogue and of tab-separated output: the build refuses the name.
TEST(FolderLayout, RefusesControlCharactersInNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"經\n部/論語/學而.txt", "/經\\n部: "},
      {"經部/論\t語/學而.txt", "/經部/論\\t語: "},
      {"經部/論語/學\r而.txt", "/論語/學\\r而.txt: "},
      {"經部/論語/學而\x1B/1.txt", "/論語/學而\\x1B: "},
  };
  for (const auto& [file, bad] : cases) {
    TempDir dir;
    WriteTree(dir.File("texts"), {{"經部/論語/為政.txt", "子曰為政以德\n"}, {file, "子曰學而時習之\n"}});
    Collection collection;
    std::string error;
    EXPECT_FALSE(ReadFolderLayout(dir.File("texts"), collection, &error)) << file;
    EXPECT_NE(error.find(bad), std::string::npos) << error;
    EXPECT_NE(error.find("control character"), std::string::npos) << error;
    CliResult r = Cli({"build", "--folder", dir.File("texts"), "--out", dir.File("out"), "--quiet"});
    EXPECT_EQ(r.status, 1) << file;
    EXPECT_NE(r.err.find(bad), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// Names that verify would refuse in the catalogue (a surrogate as CESU-8
// writes it, the noncharacters, C1 controls) and bytes that are not UTF-8
// (which would become U+FFFD unseen) are refused by the build, naming the file.
TEST(FolderLayout, RefusesNamesVerifyWouldRefuse) {
  const std::pair<const char*, const char*> cases[] = {
      {"經部/論語/\xED\xA0\x80.txt", "not valid UTF-8 (byte 0xED"},
      {"經部/論\xEF\xBF\xBE語/學而.txt", "noncharacter (U+FFFE)"},
      {"經部/論語/學\xEF\xBF\xBF而.txt", "noncharacter (U+FFFF)"},
      {"經\xC2\x85部/論語/學而.txt", "control character (U+0085)"},
      {"經部/論語/\xB3\xA3.txt", "not valid UTF-8 (byte 0xB3"},
  };
  for (const auto& [escaped, why] : cases) {
    std::string file;
    for (const char* p = escaped; *p;)
      if (p[0] == '\\' && p[1] == 'x') {
        file += static_cast<char>(std::stoi(std::string(p + 2, 2), nullptr, 16));
        p += 4;
      } else {
        file += *p++;
      }
    TempDir dir;
    WriteTree(dir.File("texts"), {{"經部/論語/為政.txt", "子曰為政以德\n"}, {file, "子曰學而時習之\n"}});
    Collection collection;
    std::string error;
    EXPECT_FALSE(ReadFolderLayout(dir.File("texts"), collection, &error)) << escaped;
    EXPECT_NE(error.find(why), std::string::npos) << escaped << ": " << error;
    EXPECT_EQ(error.find(dir.File("texts")), 0u) << error;  // names the file
    CliResult r = Cli({"build", "--folder", dir.File("texts"), "--out", dir.File("out"), "--quiet"});
    EXPECT_EQ(r.status, 1) << escaped;
    EXPECT_NE(r.err.find(why), std::string::npos) << r.err;
  }
}

// Links in the texts folder: one that leads outside it, or to a folder that
// holds it, is skipped with a warning naming it; one that stays inside is followed.
TEST(FolderLayout, LinksLeavingTheTextsFolderAreNotFollowed) {
  TempDir dir;
  WriteTree(dir.path(), {{"secret.txt", "祕密之言\n"}, {"texts/經部/論語/為政.txt", "子曰為政以德\n"},
                         {"texts/經部/孟子/a.txt", "孟子見梁惠王\n"}});
  fs::create_symlink(dir.File("secret.txt"), dir.File("texts/經部/論語/學而.txt"));
  fs::create_directory_symlink(dir.path(), dir.File("texts/經部/上"));       // an ancestor of the texts
  fs::create_directory_symlink(dir.File("texts/經部"), dir.File("texts/經部/論語/卷"));  // holds the link
  fs::create_symlink(dir.File("texts/經部/孟子/a.txt"), dir.File("texts/經部/論語/梁惠王.txt"));  // inside
  Collection collection;
  std::string error;
  std::vector<std::string> warnings;
  ASSERT_TRUE(ReadFolderLayout(dir.File("texts"), collection, &error, &warnings)) << error;
  std::string all;
  for (const std::string& w : warnings) all += w + "\n";
  EXPECT_NE(all.find("論語/學而.txt: a link that leads outside the texts folder, skipped"), std::string::npos) << all;
  EXPECT_NE(all.find("經部/上: a link that leads outside the texts folder, skipped"), std::string::npos) << all;
  EXPECT_NE(all.find("論語/卷: a link to a folder that holds it, skipped"), std::string::npos) << all;
  std::vector<std::string> volumes;
  for (const Category& c : collection.categories)
    for (const Book& b : c.books)
      for (const Volume& v : b.volumes) {
        volumes.push_back(b.name + "/" + v.name);
        EXPECT_EQ(Describe(v).find("祕密"), std::string::npos);
      }
  EXPECT_EQ(volumes, (std::vector<std::string>{"孟子/a", "論語/梁惠王", "論語/為政"}));
}

TEST(FolderLayout, BuildsCatalogueInOrder) {
  TempDir dir;
  std::string folder = BuildFromTexts(
      dir, {
               {"01 經部/01 論語/01 學而第一.txt", "子曰學而時習之\n"},
               {"01 經部/01 論語/02 為政第二.txt", "子曰為政以德\n"},
               {"01 經部/02 孟子/梁惠王上/1.txt", "孟子見梁惠王\n"},
               {"01 經部/02 孟子/梁惠王上/2.txt", "王曰叟{注}\n"},
               {"01 經部/02 孟子/梁惠王上/readme.md", "ignored"},
               {"02 集部/空書/empty.txt", "\n\n"},
               {"02 集部/楚辭/離騷.txt", "帝高陽之苗裔兮\n"},
               {"03 空部/.hidden/x.txt", "天\n"},
           });
  std::vector<CatalogueEntry> entries;
  ASSERT_EQ(ReadCatalogue(folder + "/kvr.dir", entries), CatalogueStatus::Ok);
  struct Row {
    std::string name;
    int level, docID, docNo, cur;
    bool operator==(const Row&) const = default;
  };
  std::vector<Row> rows;
  for (const auto& e : entries) rows.push_back({Utf16ToUtf8(EntryName(e)), e.level, e.docID, e.docNo, e.curFileName});
  std::vector<Row> expected = {
      {"經部", 1, 1, 3, 1}, {"論語", 2, 1, 2, 1}, {"學而第一", 3, 1, 1, 1}, {"為政第二", 3, 2, 1, 1},
      {"孟子", 2, 3, 1, 1}, {"梁惠王上", 3, 3, 1, 1}, {"集部", 1, 4, 1, 1},   {"楚辭", 2, 4, 1, 1},
      {"離騷", 3, 4, 1, 1},
  };
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_TRUE(rows[i] == expected[i]) << i << " " << rows[i].name;
  VerifyReport report = VerifyDataSet(folder);
  EXPECT_TRUE(report.Ok()) << (report.problems.empty() ? "" : report.problems[0]);
  // Both files of a volume folder make one volume; the annotation is indexed apart.
  CliResult text = Cli({"text", "--data", folder, "--record", "2"});
  EXPECT_EQ(text.out, "{\"record\":2,\"page\":1,\"whole\":\"孟子見梁惠王王曰叟注\",\"main\":\"孟子見梁惠王王曰叟\","
                      "\"notes\":\"注\"}\n");
}

}  // namespace
