// The builder: page layout, format limits and the atomic output folder.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <unordered_set>

#include "builder/builder.h"
#include "builder/corpus.h"
#include "builder/external.h"
#include "builder/layout.h"
#include "builder/opencc.h"
#include "builder/outdir.h"
#include "builder/poetry_json.h"
#include "builder/quick_json.h"
#include "builder/script.h"
#include "builder/verify.h"
#include "core/filelist.h"
#include "core/writer.h"
#include "support.h"

namespace fs = std::filesystem;
using namespace tenseki;
using namespace tenseki::builder;
using namespace tenseki::test;

namespace {

Item Poem(const std::string& title, const std::vector<std::string>& lines, const std::string& note = "") {
  Item item;
  item.paras.push_back(MakePara(ParaKind::Title, title));
  for (const auto& l : lines) item.paras.push_back(MakePara(ParaKind::Body, l));
  if (!note.empty()) item.paras.push_back(MakePara(ParaKind::Body, note, true));
  return item;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The text the index holds for each page of a volume.
std::vector<std::string> PageTexts(const std::vector<ByteString>& pages) {
  std::vector<std::string> out;
  for (size_t i = 0; i < pages.size(); ++i) {
    IndexedText t;
    ExtractIndexedText(pages[i], static_cast<int32_t>(i + 1), t);
    std::string s;
    for (uint32_t cp : t.whole) AppendUtf8(s, cp);
    out.push_back(s);
  }
  return out;
}

TEST(Layout, WholeItemsStayTogetherAndLongTextsBreakBetweenSentences) {
  Volume v;
  v.items.push_back(Poem("甲", {"一二三四五。", "六七八九十。"}));  // 13 characters
  v.items.push_back(Poem("乙", {"天地玄黃。"}));                    // 6: fits beside the first
  v.items.push_back(Poem("丙", {"山水。"}));                        // 4: does not fit any more
  // 5 sentences of 8 characters: cut between sentences, never inside one.
  v.items.push_back(Poem("丁", {Repeat("春夏秋冬日月星。", 5)}));
  std::vector<ByteString> pages = LayoutVolume(v, "書 卷", 20);
  std::vector<std::string> texts = PageTexts(pages);
  std::vector<std::string> expected = {
      "甲一二三四五六七八九十乙天地玄黃",  // punctuation is not indexed
      "丙山水",
      "丁春夏秋冬日月星春夏秋冬日月星",
      "春夏秋冬日月星春夏秋冬日月星",
      "春夏秋冬日月星",
  };
  EXPECT_EQ(texts, expected);
  // The text stands in the cell the page number picks; the title names the page.
  for (size_t i = 0; i < pages.size(); ++i) {
    std::string html = Str(pages[i]);
    EXPECT_NE(html.find("<title>書 卷 " + std::to_string(i + 1) + "</title>"), std::string::npos);
    size_t text = html.find("line-height");
    size_t between = html.find("</TD>");
    EXPECT_EQ(text < between, (i + 1) % 2 == 0) << "page " << i + 1;
  }
}

TEST(Layout, OverlongSentencesAndMarkupInText) {
  Volume v;
  // One "sentence" of 50 characters with a clause mark: cut at the mark, then hard.
  v.items.push_back(Poem("題", {Repeat("字", 12) + "，" + Repeat("文", 38)}, "注<p>&"));
  std::vector<ByteString> pages = LayoutVolume(v, "t", 20);
  for (const ByteString& p : pages) {
    IndexedText t;
    ExtractIndexedText(p, 1, t);
    EXPECT_LE(t.whole.size(), 20u);
  }
  std::vector<std::string> texts = PageTexts(pages);
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[0], "題" + Repeat("字", 12));
  // Mark-up characters in the text are written as entities: no "<p>" reaches
  // the page, and the note keeps its annotation tag.
  std::string all;
  for (const ByteString& p : pages) all += Str(p);
  EXPECT_EQ(all.find("<p>"), std::string::npos);
  EXPECT_NE(all.find("<font size=-1 color=\"#993366\">注&lt;p&gt;&amp;</font>"), std::string::npos);
}

TEST(Model, InlineNotesMayRunOverParagraphs) {
  auto describe = [](const std::vector<Para>& paras) {
    std::string out;
    for (const Para& p : paras) {
      for (const builder::Run& r : p.runs) out += r.note ? "{" + r.text + "}" : r.text;
      out += ";";
    }
    return out;
  };
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"甲（注）乙（又）"}, "甲{（注）}乙{（又）};"},
      {{"伺（張改作「司」。", "）命門前喚"}, "伺{（張改作「司」。};{）}命門前喚;"},
      {{"甲（未閉", "乙"}, "甲（未閉;乙;"},
      {{"（正旦唱）", "", "唱詞"}, "{（正旦唱）};;唱詞;"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(describe(BodyWithInlineNotes(in)), out) << out;
}

Collection OneBook(int volumes, const std::string& volumeName = "卷") {
  Collection c;
  c.categories.push_back(Category{"部", {Book{"書", "test", {}}}});
  for (int i = 0; i < volumes; ++i)
    c.categories[0].books[0].volumes.push_back(Volume{volumeName, "vol" + std::to_string(i), {Poem("天", {"地"})}});
  return c;
}

// Each format limit ends the build with an error that names the input at fault.
TEST(Builder, FormatLimitsFailClearly) {
  struct Case {
    const char* what;
    Collection collection;
    std::vector<std::vector<uint32_t>> groups;
    size_t budget;
    const char* message;
  };
  Collection manyPages = OneBook(1);
  manyPages.categories[0].books[0].volumes[0].items.assign(65536, Poem("", {Repeat("天", 20)}));
  Collection longNote = OneBook(1);
  longNote.categories[0].books[0].volumes[0].items = {Poem("題", {Repeat("之", 70000)})};
  // Volumes are written as they are laid out, yet a later volume's catalogue
  // error still comes before an earlier page's refusal.
  Collection refusedThenLongName = longNote;
  refusedThenLongName.categories[0].books[0].volumes.push_back(
      Volume{Repeat("長", 100), "vol1", {Poem("天", {"地"})}});
  std::vector<Case> cases = {
      {"catalogue entries", OneBook(9998), {}, 400, "vol9997): the catalogue passes 9,999 entries"},
      {"volume name", OneBook(1, Repeat("長", 100)), {}, 400, "longer than 99 UTF-16 units"},
      {"variant groups", OneBook(1), std::vector<std::vector<uint32_t>>(11936, {0x4E00, 0x4E01}), 400,
       "at most 11,935"},
      {"position bytes", longNote, {}, 80000, "書 / 卷 (vol0) page 1: more than 65,535 position bytes"},
      {"catalogue after a refused page", refusedThenLongName, {}, 80000, "(vol1): the volume name is longer"},
      {"pages per volume", manyPages, {}, 20, "書 / 卷 (vol0): more than 65,535 pages; a volume holds at most 65,535 pages"},
  };
  for (Case& c : cases) {
    TempDir dir;
    BuildReport report;
    std::string error;
    EXPECT_FALSE(WriteCollection(c.collection, c.groups, dir.path(), c.budget, report, &error)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
  // Just inside the catalogue limit.
  TempDir dir;
  BuildReport report;
  std::string error;
  EXPECT_TRUE(WriteCollection(OneBook(9997), {}, dir.path(), 400, report, &error)) << error;
  EXPECT_EQ(report.entries, 9999u);
  EXPECT_TRUE(VerifyDataSet(dir.path()).Ok());
}

// A volume over 65,535 pages is refused as soon as that is certain: while it
// is read, when its text passes 65,535 full pages, or else by the layout, which
// stops at page 65,536. Pages of one or two characters keep the files small.
TEST(Builder, VolumeOverThePageLimitIsRefusedEarly) {
  struct Case {
    const char* what;
    size_t budget;
    std::string item;  // repeated `items` times, one item per page
    int items;
    const char* message;  // "" when the build succeeds
  };
  const std::vector<Case> cases = {
      {"text passes 65,535 pages", 1, "#\n天\n", 65536,
       "部/書/卷.txt: more text than 65,535 pages of at most 1 characters hold; a volume holds at most "
       "65,535 pages"},
      {"pages pass 65,535", 3, "#\n天地\n", 65536,
       "/部/書/卷.txt): more than 65,535 pages; a volume holds at most 65,535 pages"},
      {"65,535 pages", 1, "#\n天\n", 65535, ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteTree(dir.File("texts"), {{"部/書/卷.txt", Repeat(c.item, c.items)}});
    BuildOptions o;
    o.out = dir.File("data");
    o.folderDir = dir.File("texts");
    o.progress = false;
    o.variants = false;
    o.pageBudget = c.budget;
    BuildReport report;
    std::string error;
    const bool ok = BuildDataSet(o, report, &error);
    EXPECT_EQ(ok, !*c.message) << c.what << ": " << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    if (ok) {
      EXPECT_EQ(report.pages, 65535u);
    }
  }
}

TEST(OutputFolder, ReplacesAnEarlierDataSetOnlyOnSuccess) {
  TempDir dir;
  WriteTree(dir.File("a"), {{"部/書/卷.txt", "# 題\n天地玄黃\n"}});
  WriteTree(dir.File("b"), {{"部/書/卷.txt", "# 題\n宇宙洪荒\n"}});
  WriteTree(dir.File("bad"), {{"部/書/卷.txt", "天{地\n"}});
  const std::string out = dir.File("data");
  auto build = [&](const std::string& texts, std::string& error) {
    BuildOptions o;
    o.out = out;
    o.folderDir = dir.File(texts);
    o.progress = false;
    BuildReport report;
    return BuildDataSet(o, report, &error);
  };
  std::string error;
  ASSERT_TRUE(build("a", error)) << error;
  const std::string first = ReadFile(out + "/Index-fl.cnt");
  // A failing build leaves the data set as it was, and no temporary folder.
  EXPECT_FALSE(build("bad", error));
  EXPECT_NE(error.find("卷.txt:1: annotation"), std::string::npos) << error;
  EXPECT_EQ(ReadFile(out + "/Index-fl.cnt"), first);
  EXPECT_TRUE(VerifyDataSet(out).Ok());
  // A successful one replaces it.
  ASSERT_TRUE(build("b", error)) << error;
  EXPECT_NE(ReadFile(out + "/Index-fl.cnt"), first);
  EXPECT_TRUE(VerifyDataSet(out).Ok());
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"a", "b", "bad", "data"}));
  // A folder holding anything but a data set is refused and left alone.
  WriteFile(out + "/notes.txt", "mine");
  EXPECT_FALSE(build("a", error));
  EXPECT_NE(error.find("notes.txt"), std::string::npos) << error;
  EXPECT_EQ(ReadFile(out + "/notes.txt"), "mine");
  EXPECT_EQ(ReadFile(out + "/Back.gif").size(), BackPicture().size());
}

// Volumes whose items are read only when they are laid out (in windows of
// several volumes, on several threads) give the files of volumes read at once;
// a volume that cannot be read fails the build with the reader's message.
TEST(Builder, VolumesReadOnDemand) {
  Collection whole = OneBook(40);
  for (size_t i = 0; i < 40; ++i)
    whole.categories[0].books[0].volumes[i].items.assign(i % 7 + 1, Poem("題" + std::to_string(i), {Repeat("春夏秋冬。", int(i) + 1)}, "注"));
  whole.categories[0].books[0].volumes[5].items.clear();  // no text: skipped with a warning either way
  std::atomic<int> loads{0};
  auto later = [&](const std::string& failing) {
    Collection c = whole;
    for (Volume& v : c.categories[0].books[0].volumes) {
      v.load = [items = v.items, &loads, failing, source = v.source](std::vector<Item>& out, std::string* error) {
        ++loads;
        if (source == failing) {
          *error = source + ".json: not valid JSON";
          return false;
        }
        out = items;
        return true;
      };
      v.items.clear();
    }
    return c;
  };
  TempDir at, on;
  BuildReport atReport, onReport;
  std::string error;
  ASSERT_TRUE(WriteCollection(whole, {}, at.path(), 60, atReport, &error)) << error;
  ASSERT_TRUE(WriteCollection(later(""), {}, on.path(), 60, onReport, &error)) << error;
  EXPECT_EQ(loads, 40);
  EXPECT_EQ(onReport.warnings, atReport.warnings);
  EXPECT_EQ(onReport.pages, atReport.pages);
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(at.path())) {
    ++files;
    EXPECT_EQ(ReadFile(on.File(e.path().filename().string())), ReadFile(e.path().string())) << e.path();
  }
  EXPECT_EQ(files, static_cast<size_t>(std::distance(fs::directory_iterator(on.path()), fs::directory_iterator())));

  TempDir failed;
  EXPECT_FALSE(WriteCollection(later("vol23"), {}, failed.path(), 60, onReport, &error));
  EXPECT_EQ(error, "vol23.json: not valid JSON");
}

// The chinese-poetry package as scripts/fetch-corpus.sh leaves it ("" when missing).
std::string PoetryPackage() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  const std::string base = cache && *cache ? cache : std::string(home ? home : "") + "/.cache";
  const std::string package = base + "/tenseki/chinese-poetry-2.0.1/package";
  return fs::exists(package + "/dist/quantangshi") ? package : std::string();
}

// The script count the reader makes for a volume read later, as it reads the
// files for the arrangement, is what counting the loaded volume gives, for
// every book it reads so (books by author runs, single-volume books, the
// volume per file of 御定全唐詩, with biographies and collation notes).
TEST(Builder, ScriptCountedWhileArrangingMatchesTheLoadedVolumes) {
  const std::string package = PoetryPackage();
  if (package.empty()) GTEST_SKIP() << "no chinese-poetry package: run scripts/fetch-corpus.sh";
  std::unordered_set<uint32_t> only;
  for (const char* c : {"风", "诗", "云", "为", "时", "说", "无", "来", "们", "国", "长", "东"})
    only.insert(CodePointsOf(c)[0]);
  Collection collection;
  std::string error;
  ASSERT_TRUE(ReadChinesePoetry(package, true, collection, &error, nullptr, &only)) << error;
  size_t counted = 0;
  std::set<std::string> books;
  for (Category& c : collection.categories)
    for (Book& b : c.books)
      for (Volume& v : b.volumes) {
        if (!v.load) continue;
        ASSERT_TRUE(v.script) << b.name << " / " << v.name;
        const ScriptCount made = *v.script;
        ASSERT_TRUE(LoadItems(v, &error)) << error;
        Book one{"", "", {}};
        one.volumes.push_back(Volume{"", "", v.items});
        const BookScript measured = MeasureScript(one, only);
        EXPECT_EQ(made.han, measured.han) << b.name << " / " << v.name;
        EXPECT_EQ(made.simplifiedOnly, measured.simplifiedOnly) << b.name << " / " << v.name;
        EXPECT_GT(measured.han, 0u) << b.name << " / " << v.name;
        ++counted;
        books.insert(b.name);
      }
  EXPECT_GE(books.size(), 5u);  // 全唐詩, 御定全唐詩, 水墨唐詩, 宋詞三百首, 元曲
  EXPECT_GT(counted, 8u);

  // Without the set no count is made, and the volumes are measured as they load.
  Collection plain;
  ASSERT_TRUE(ReadChinesePoetry(package, true, plain, &error)) << error;
  for (const Category& c : plain.categories)
    for (const Book& b : c.books)
      for (const Volume& v : b.volumes) EXPECT_FALSE(v.script) << b.name << " / " << v.name;
}

// The items of a volume, flattened for comparison: kind, note mark and text of every run.
std::vector<std::string> Flat(const std::vector<Item>& items) {
  std::vector<std::string> out;
  for (const Item& item : items) {
    out.push_back("item");
    for (const Para& p : item.paras)
      for (const Run& r : p.runs) out.push_back(std::to_string(int(p.kind)) + (r.note ? "n " : "  ") + r.text);
  }
  return out;
}

// nlohmann's SAX events, written down.
struct EventLog {
  std::vector<std::string> log;
  bool Add(const std::string& e) {
    log.push_back(e);
    return true;
  }
  bool null() { return Add("null"); }
  bool boolean(bool b) { return Add(b ? "true" : "false"); }
  bool number_integer(poetry::Json::number_integer_t v) { return Add("i" + std::to_string(v)); }
  bool number_unsigned(poetry::Json::number_unsigned_t v) { return Add("u" + std::to_string(v)); }
  bool number_float(poetry::Json::number_float_t, const std::string& s) { return Add("f" + s); }
  bool string(std::string& s) { return Add("s" + s); }
  bool binary(poetry::Json::binary_t&) { return Add("binary"); }
  bool key(std::string& s) { return Add("k" + s); }
  bool start_object(std::size_t n) { return Add("{" + std::to_string(n)); }
  bool end_object() { return Add("}"); }
  bool start_array(std::size_t n) { return Add("[" + std::to_string(n)); }
  bool end_array() { return Add("]"); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
};

// The list-of-poems files are parsed without the document being built (by
// the quick reader where it can, else by nlohmann's events): the poems, and
// the message for a file that is not valid JSON or no list, are those the
// parsed document gives (nlohmann's parser, the document's Text and Texts and
// PoemItem, as the reader used them), and a text the quick reader takes gives
// nlohmann's events. The package is the real one with 元曲's file replaced.
TEST(Builder, PoemFilesReadAsTheParsedDocumentReadsThem) {
  const std::string real = PoetryPackage();
  if (real.empty()) GTEST_SKIP() << "no chinese-poetry package: run scripts/fetch-corpus.sh";
  TempDir dir;
  fs::create_directories(dir.File("dist/yuanqu"));
  for (const auto& e : fs::directory_iterator(real + "/dist"))
    if (e.path().filename() != "yuanqu") fs::create_directory_symlink(e.path(), dir.File("dist") / e.path().filename());
  const std::string file = dir.File("dist/yuanqu/yuanqu.json");
  std::vector<std::string> cases = {
      // Odd shapes: elements that are no object, members named twice, lists
      // holding other values and lists, objects as values, blank notes.
      R"([{"title":"甲","author":"關漢卿","paragraphs":["一句（注）。",5,["不"],{"x":"不"},"二句。"],"notes":"注"},
          "no poem", 7, null, [{"title":"不"}],
          {"title":"乙","title":"丙","author":"關漢卿","paragraphs":"單句。","notes":["","注二",["不"]],"x":{"paragraphs":["不"]}},
          {"author":["白樸"],"paragraphs":[],"title":{"t":"不"}},
          {"paragraphs":["（跨","段）止。"],"author":"白樸","paragraphs":["後者。"]}])",
      "[]", "\t\r\n [ \n{ \"title\" : \"甲\" ,\"author\":\"乙\"} \r\n] \n",
      // Escapes, \u escapes (a pair for one character, NUL), numbers, literals,
      // a byte-order mark, four-byte characters and deep nesting.
      R"([{"title":"a\"b\\c\/d\be\ff\ng\rh\ti","author":"x"}])",
      R"([{"title":"\u7532\ud840\udc00\u00E9\u0000\u003c","author":"x"}])",
      R"([{"title":"甲","id":12,"v":-1.5e3,"author":"x"}])", "[0,-0,-7,123456789012345678,-123456789012345678]",
      "[1234567890123456789,18446744073709551616,1.5,2e3,0E1]",
      R"([true,false,null,{"title":true,"author":null,"paragraphs":[false,"句。"]}])", "\xEF\xBB\xBF[]",
      "[{\"title\":\"\xF0\xA0\x80\x80\xF3\xA0\x80\x80\",\"author\":\"x\"}]",
      "[" + std::string(70, '[') + std::string(70, ']') + ",{\"title\":\"甲\"}]",
      // Not valid JSON: cut short, trailing commas, text after the list,
      // invalid UTF-8 (overlong, a surrogate, past U+10FFFF, a stray or
      // missing continuation byte), a control character, a bad escape or
      // literal, a missing comma or colon, a number out of range, comments.
      R"([{"title":"甲","author":"關漢卿")", R"([{"title":"甲"},])", R"([{"title":"甲",}])", "[] x",
      "[\"\xC3\x28\"]", "[\"\xC0\x80\"]", "[\"\xED\xA0\x80\"]", "[\"\xF4\x90\x80\x80\"]", "[\"\xF5\x80\x80\x80\"]",
      "[\"\x80\"]", "[\"\xE4\xB8\"]", "[\"a\x01\"]", R"(["a\x"])", "[tru]", R"(["a" "b"])", R"([{"a" "b"}])",
      R"(["\ud800"])", R"(["\ud800\u0041"])", R"(["\udc00"])", R"(["\u12G4"])", R"(["\u12"])", "[01]", "[-]", "[-a]",
      "[1.]", "[1e]", "[+1]", "[0x1]",
      "[1e999]", "[/* c */]", "", "[", "[" + std::string(70, '['),
      // Valid, but no list of poems.
      R"({"title":"甲"})", R"("甲")", "3", "true"};
  size_t quick = 0;
  for (const std::string& text : cases) {
    EventLog fast, slow;
    if (QuickJson(text).Send(fast)) {
      ++quick;
      EXPECT_TRUE(poetry::Json::sax_parse(text, &slow)) << text;
      EXPECT_EQ(fast.log, slow.log) << text;
    } else {
      EXPECT_TRUE(fast.log.empty()) << text;
    }
    WriteFile(file, text);
    Collection c;
    std::string error;
    const bool read = ReadChinesePoetry(dir.path(), true, c, &error);
    const poetry::Json doc = poetry::Json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_array()) {
      EXPECT_FALSE(read) << text;
      EXPECT_EQ(error, file + (doc.is_discarded() ? ": not valid JSON" : ": not a list of poems")) << text;
      continue;
    }
    ASSERT_TRUE(read) << text << ": " << error;
    std::vector<Item> expected;
    for (const poetry::Json& x : doc) {
      poetry::Poem p;
      p.title = poetry::Text(x, "title");
      p.author = poetry::Text(x, "author");
      p.body = poetry::Texts(x, "paragraphs");
      for (const std::string& n : poetry::Texts(x, "notes"))
        if (n.find_first_not_of(" \t\r\n") != std::string::npos) p.notes.push_back(n);
      p.inlineNotes = true;
      expected.push_back(poetry::PoemItem(p));
    }
    std::vector<Item> items;
    for (Category& cat : c.categories)
      for (Book& b : cat.books)
        for (Volume& v : b.volumes)
          if (b.name == "元曲") {
            ASSERT_TRUE(LoadItems(v, &error)) << error;
            items.insert(items.end(), v.items.begin(), v.items.end());
          }
    EXPECT_EQ(Flat(items), Flat(expected)) << text;
  }
  EXPECT_EQ(quick, 12u);  // the valid texts but for fractions, long numbers, a byte-order mark and deep nesting
}

// The books in simplified characters are converted with one OpenCC converter:
// each text comes back to its own book, a traditional book between them is
// left alone, the figures name the converted books, and line breaks and
// private-use characters pass through unchanged.
TEST(Builder, SimplifiedBooksConvertedInOneRun) {
  if (!CanConvertToTraditional()) GTEST_SKIP() << "OpenCC not installed";
  CharTable st, ts;
  for (const char* pair : {"头頭", "发發", "风風", "诗詩", "书書"}) {
    const std::vector<uint32_t> cps = CodePointsOf(pair);
    st[cps[0]] = {cps[1]};
  }
  const auto only = SimplifiedOnly(st, ts);
  auto book = [](const std::string& name, const std::vector<std::string>& volumes) {
    Book b{name, name + ".json", {}};
    for (const std::string& text : volumes) {
      b.volumes.push_back(Volume{"卷", "v", {}});
      b.volumes.back().items.emplace_back().paras.push_back(MakePara(ParaKind::Body, text));
    }
    return b;
  };
  Collection c;
  c.categories.push_back(Category{"部", {book("诗书", {"头发风。", "《诗》云：风。"})}});
  c.categories.push_back(Category{"部二", {book("春曉", {"春眠不覺曉。"}), book("风集", {"头风诗。"})}});
  TempFolder work;
  std::vector<BookScript> books;
  std::vector<std::string> notes;
  std::string error;
  Collection converted = c;
  ASSERT_TRUE(ConvertSimplifiedBooks(converted, only, true, work.Path(), books, notes, &error)) << error;
  auto text = [&](size_t cat, size_t b, size_t v) {
    return converted.categories[cat].books[b].volumes[v].items[0].paras[0].runs[0].text;
  };
  EXPECT_EQ(text(0, 0, 0), "頭髮風。");
  EXPECT_EQ(text(0, 0, 1), "《詩》云：風。");
  EXPECT_EQ(text(1, 0, 0), "春眠不覺曉。");
  EXPECT_EQ(text(1, 1, 0), "頭風詩。");
  EXPECT_EQ(converted.categories[1].books[1].name, "風集");
  ASSERT_EQ(books.size(), 3u);
  EXPECT_TRUE(books[0].converted && books[2].converted && !books[1].converted);
  EXPECT_EQ(books[0].book, "詩書");
  EXPECT_EQ(books[2].book, "風集");
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_TRUE(notes[0].starts_with("诗书: ") && notes[1].starts_with("风集: ")) << notes[0] << " / " << notes[1];

  std::string& odd = c.categories[1].books[1].volumes[0].items[0].paras[0].runs[0].text;
  odd = "头\xEE\x80\x80发\r\n风\r诗\n";
  books.clear();
  notes.clear();
  ASSERT_TRUE(ConvertSimplifiedBooks(c, only, true, work.Path(), books, notes, &error)) << error;
  EXPECT_EQ(odd, "頭\xEE\x80\x80發\r\n風\r詩\n");
}

TEST(Builder, ChinesePoetryPackageMissing) {
  TempDir dir;
  BuildOptions o;
  o.out = dir.File("out");
  o.poetryDir = dir.File("nothing");
  o.progress = false;
  BuildReport report;
  std::string error;
  EXPECT_FALSE(BuildDataSet(o, report, &error));
  EXPECT_NE(error.find("not the chinese-poetry package"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(dir.File("out")));
}

}  // namespace
