// tenseki-cli over small data sets: command output, help and version, and one
// clear line for every error.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "builder/opencc.h"
#include "builder/variants.h"
#include "core/catalogue.h"
#include "core/codeconverter.h"
#include "core/filelist.h"
#include "core/index.h"
#include "support.h"

namespace fs = std::filesystem;
using namespace tenseki;
using namespace tenseki::test;
using Json = nlohmann::json;

namespace {

// Two books; 學 and 学 form a variant group.
class CliTest : public CliDataSetTest {
 protected:
  // Builds three pages over the variant group. Record 0 holds 學 in its title, its text and its
  // note, which is three hits. Record 1 holds no 學. Record 2 holds 学 in its second title and three
  // times in 学学学, which is four hits.
  void SetUp() override {
    Build({{"1 經部/1 論語/1 學而.txt", "# 學而\n子曰學而時習之{注學}\n"},
           {"1 經部/1 論語/2 為政.txt", "子曰為政以德\n"},
           {"2 集部/1 詩集/卷一.txt", "# 春\n春眠不覺曉\n\n# 学\n学学学\n"}},
          {{0x5B78, 0x5B66}});
  }
};

// Each row reads category, book, volume, page, record and count. With variants, 學 gives record 0
// with 3 hits and record 2 with 4 hits (its 学s), so the summary is 2 pages and 3 + 4 = 7
// occurrences.
TEST_F(CliTest, SearchRowsSummaryAndRange) {
  CliResult r = Run({"search", "學"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Rows sorted by page; 學 finds 学 through its variant group.
  EXPECT_EQ(r.out,
            "經部\t論語\t學而\t1\t0\t3\n"
            "集部\t詩集\t卷一\t1\t2\t4\n"
            "# pages 2 occurrences 7\n");
  // Without the variant group, 学 no longer counts as 學, so record 2 drops out and only record 0's
  // three hits remain.
  EXPECT_EQ(Run({"search", "--no-variants", "學"}).out, "經部\t論語\t學而\t1\t0\t3\n# pages 1 occurrences 3\n");
  // The notes scope sees only the note 注學 on record 0, so the count falls from 3 to 1.
  EXPECT_EQ(Run({"search", "--scope", "notes", "學"}).out, "經部\t論語\t學而\t1\t0\t1\n# pages 1 occurrences 1\n");
  EXPECT_EQ(Run({"search", "--scope", "main", "--no-variants", "学学"}).out,
            "集部\t詩集\t卷一\t1\t2\t3\n# pages 1 occurrences 3\n");
  // --range: a book's slot keeps its hits only, labelled from the range.
  EXPECT_EQ(Run({"search", "--range", "2", "子曰"}).out,
            "經部\t論語\t學而\t1\t0\t1\n經部\t論語\t為政\t1\t1\t1\n# pages 2 occurrences 2\n");
  // Slot 6 is 詩集 in the catalogue listed below, covering record 2 only. That page holds no 子曰, so
  // the search yields zero pages rather than an error. Slot 2, 論語, covers records 0..1, which hold
  // one 子曰 each.
  EXPECT_EQ(Run({"search", "--range", "6", "子曰"}).out, "# pages 0 occurrences 0\n");
  // and / or
  EXPECT_EQ(Run({"search", "--raw", "子曰", "德"}).out, "1\t2\n# records 1 occurrences 2\n");
  // With --or, a record needs only one keyword. Record 1 holds both 德 and 子曰 (count 2), and record
  // 0 holds 子曰 alone (count 1), giving 3 occurrences. The raw rows list record 1 first.
  EXPECT_EQ(Run({"search", "--raw", "--or", "德", "子曰"}).out, "1\t2\n0\t1\n# records 2 occurrences 3\n");
}

// A range slot is searched as the window searches it: a slot whose numbers
// repeat an earlier node's is that node's range, and a node below a volume is
// labelled by its ancestors.
TEST_F(CliTest, RangeSlotsOfOddCataloguesLabelAsTheWindowDoes) {
  // One catalogue node as passed to MakeEntry: its display name, tree level, and the two numbers
  // that pick its records.
  struct Row {
    const char* name;
    int32_t level, docID, docNo;
  };
  // The slots number 1..10 in this order. 別本 repeats 為政's numbers (2, 1), 為政異本 does too, and 章
  // sits at level 4 beneath 為政異本.
  const Row rows[] = {{"經部", 1, 1, 2}, {"論語", 2, 1, 2}, {"學而", 3, 1, 1}, {"為政", 3, 2, 1},
                      {"別本", 2, 2, 1}, {"為政異本", 3, 2, 1}, {"章", 4, 2, 1},
                      {"集部", 1, 3, 1}, {"詩集", 2, 3, 1}, {"卷一", 3, 3, 1}};
  std::vector<CatalogueEntry> entries;
  for (const Row& r : rows) {
    CatalogueEntry e{};
    // ASSERT stops the test at the first entry MakeEntry refuses, so a bad row cannot leave a
    // short catalogue.
    ASSERT_TRUE(MakeEntry(Utf8ToUtf16(r.name), r.level, r.docID, r.docNo, 1, e));
    entries.push_back(e);
  }
  std::string error;
  // Writes over the kvr.dir that Build put in the folder, so the CLI runs below see this catalogue
  // and not the built one.
  ASSERT_TRUE(WriteCatalogue(folder + "/kvr.dir", entries, &error)) << error;
  // Slot 4 is 為政 itself. Slot 6 (為政異本) shares 為政's numbers, so it is searched and labelled as slot
  // 4. Slot 7 (章) is labelled by its ancestors 經部, 別本 and 為政異本.
  const std::pair<const char*, const char*> cases[] = {
      {"4", "經部\t論語\t為政\t1\t1\t1\n# pages 1 occurrences 1\n"},
      {"6", "經部\t論語\t為政\t1\t1\t1\n# pages 1 occurrences 1\n"},  // the first node of its numbers
      {"7", "經部\t別本\t為政異本\t1\t1\t1\n# pages 1 occurrences 1\n"},
  };
  // 子曰 occurs once in record 1, so every case expects that single hit under a different label.
  for (const auto& [slot, out] : cases) EXPECT_EQ(Run({"search", "--range", slot, "子曰"}).out, out) << slot;
}

TEST_F(CliTest, SearchJson) {
  // The two keywords are joined with a space in "query". On record 2, 春 appears in the title 春 and
  // in 春眠, and 眠 appears once, which makes 3 occurrences on 1 page.
  Json j = Json::parse(Run({"search", "--json", "春", "眠"}).out);
  EXPECT_EQ(j["query"], "春 眠");
  EXPECT_EQ(j["pages"], 1);
  EXPECT_EQ(j["occurrences"], 3);
  ASSERT_EQ(j["hits"].size(), 1u);
  EXPECT_EQ(j["hits"][0], Json::parse(R"({"record":2,"count":3,"category":"集部","book":"詩集","volume":"卷一","page":1})"));
  // The raw JSON form gives two parallel arrays, records and counts, in the same order as the raw
  // text rows.
  EXPECT_EQ(Json::parse(Run({"search", "--json", "--raw", "--or", "德", "子曰"}).out),
            Json::parse(R"({"records":[1,0],"counts":[2,1]})"));
}

TEST_F(CliTest, RenderPageTextInfoCatalogue) {
  // The page command must print record 0's bytes exactly as the store returns them, so the
  // expected value is read straight from CFileList.
  CliResult page = Run({"page", "--record", "0"});
  ASSERT_EQ(page.status, 0);
  CFileList store;
  ASSERT_TRUE(store.Open(folder, "Index"));
  ByteString stored;
  ASSERT_TRUE(store.ReadRecordEntry(0, nullptr, &stored));
  EXPECT_EQ(page.out, Str(stored));

  // render writes the highlighted page to stdout and its anchor count to stderr. Each hit gets a
  // numbered anchor, starting at 0000.
  CliResult render = Run({"render", "--record", "0", "學"});
  ASSERT_EQ(render.status, 0) << render.err;
  EXPECT_EQ(render.err, "anchors: 3\n");  // title, text and note
  EXPECT_NE(render.out.find("<a name=\"0000\"></a><b style='color:red;background:#D9D9D9;'>學</b>"), std::string::npos);
  // The main scope leaves out the note's hit, so record 0's three anchors drop to two.
  EXPECT_EQ(Run({"render", "--record", "0", "--scope", "main", "學"}).err, "anchors: 2\n");

  std::vector<std::string> lines;
  // text prints one JSON line per record, so three records give three lines. Record 0's "notes"
  // field holds the note's text without its braces.
  std::istringstream text(Run({"text"}).out);
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(Json::parse(lines[0])["notes"], "注學");

  // The 7 catalogue entries are 2 categories, 2 books and 3 volumes, matching the listing below.
  Json info = Json::parse(Run({"info", "--json"}).out);
  EXPECT_EQ(info["records"], 3);
  EXPECT_EQ(info["variant_groups"], 1);
  EXPECT_EQ(info["catalogue"]["entries"], 7);
  EXPECT_GT(info["indexes"]["whole"]["slots_used"].get<int>(), 10);

  // Each level indents two more spaces and shows the slot number, the name and a record range.
  // Only volumes also show a page range.
  EXPECT_EQ(Run({"catalogue"}).out,
            "1\t經部\trecords 0..1\n"
            "  2\t論語\trecords 0..1\n"
            "    3\t學而\trecords 0..0\tpages 1..1\n"
            "    4\t為政\trecords 1..1\tpages 1..1\n"
            "5\t集部\trecords 2..2\n"
            "  6\t詩集\trecords 2..2\n"
            "    7\t卷一\trecords 2..2\tpages 1..1\n");
  Json tree = Json::parse(Run({"catalogue", "--json"}).out);
  // tree[1] is 集部; its first child is 詩集, and that node's first child is 卷一.
  EXPECT_EQ(tree[1]["children"][0]["children"][0]["name"], "卷一");
  // verify exits 0 on the intact data set; the damaged copies below make it exit 1.
  EXPECT_EQ(Run({"verify"}).status, 0);
}

// Every error: non-zero status, exactly one line on stderr, nothing half-printed.
TEST_F(CliTest, ErrorsAreOneLine) {
  // Status 2 marks a command line that cannot be used. Status 1 marks a failure found while
  // reading the data or the query, such as a query that finds nothing valid to search.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  // A path inside the temporary directory that nothing creates, so every open of it fails.
  const std::string missing = dir.File("nowhere");
  std::vector<Case> cases = {
      {{}, 2, "no command given"},
      {{"frobnicate"}, 2, "unknown command \"frobnicate\""},
      {{"search", "--bogus", "學"}, 2, "unknown option --bogus for search"},
      {{"search", "--data"}, 2, "--data needs a value"},
      {{"search", "--data", folder}, 2, "search needs at least one keyword"},
      {{"search", "--data", folder, "--scope", "all", "學"}, 2, "--scope is whole, main or notes"},
      {{"search", "--data", folder, "--variants", "--no-variants", "學"}, 2, "exclude each other"},
      {{"search", "--data", folder, "abc"}, 1, "invalid query \"abc\""},
      {{"search", "--data", folder, "學", "1"}, 1, "invalid query"},
      // Bytes that are not UTF-8 (stray, truncated, overlong, a surrogate) are
      // refused, not searched as U+FFFD.
      {{"search", "--data", folder, "\xFF\xFE"}, 1, "keyword 1 is not valid UTF-8"},
      {{"search", "--data", folder, "學", "\xE5\xAD"}, 1, "keyword 2 is not valid UTF-8"},
      {{"search", "--data", folder, "\xC0\xAF"}, 1, "keyword 1 is not valid UTF-8"},
      {{"search", "--data", folder, "--or", "\xED\xA0\x80"}, 1, "keyword 1 is not valid UTF-8"},
      {{"render", "--data", folder, "--record", "0", "\xFF"}, 1, "keyword 1 is not valid UTF-8"},
      {{"search", "--data", folder, "--range", "99", "學"}, 1, "--range 99 is not a catalogue slot (1..7)"},
      {{"search", "--data", folder, "--range", "x", "學"}, 2, "--range needs a number"},
      {{"search", "--data", missing, "學"}, 1, "cannot open the data set in"},
      {{"render", "--data", folder, "學"}, 2, "render needs --record N"},
      {{"render", "--data", folder, "--record", "3", "學"}, 1, "record 3 is not in the data set (records 0..2)"},
      {{"page", "--data", folder, "--record", "-1"}, 2, "--record needs a number"},
      {{"page", "--data", missing, "--record", "0"}, 1, "cannot open the book store"},
      {{"text", "--data", folder, "--record", "4294967295"}, 1, "record 4294967295 is not in the data set"},
      {{"catalogue", "--data", missing}, 1, "kvr.dir: missing"},
      {{"build", "--out", dir.File("x")}, 2, "either --chinese-poetry DIR or --folder DIR"},
      {{"build", "--out", dir.File("x"), "--folder", dir.File("texts"), "--page-size", "5"}, 2, "--page-size must be"},
      {{"build", "--out", folder + "/..", "--folder", dir.File("texts"), "--quiet"}, 1, "which is no data-set file"},
  };
  // Cli runs the arguments as given, which is why each case names its own --data.
  for (const Case& c : cases) {
    CliResult r = Cli(c.args);
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    EXPECT_EQ(r.status, c.status) << shown << r.err;
    // rfind(prefix, 0) == 0 tests that stderr starts with the program's prefix.
    EXPECT_EQ(r.err.rfind("tenseki-cli: ", 0), 0u) << shown << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << shown << r.err;
    // Exactly one newline in total means one error line, with nothing printed before it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << shown << r.err;
    EXPECT_EQ(r.out, "") << shown;
  }
}

// Each command's own help exits 0 and starts stdout with its usage line.
TEST_F(CliTest, HelpForEveryCommand) {
  for (const char* command : {"build", "search", "render", "page", "text", "info", "catalogue", "verify"}) {
    CliResult r = Cli({command, "--help"});
    EXPECT_EQ(r.status, 0) << command;
    EXPECT_EQ(r.out.rfind(std::string("Usage: tenseki-cli ") + command, 0), 0u) << r.out;
  }
  // Top-level help must mention verify, the last command in the list above.
  CliResult r = Cli({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("verify"), std::string::npos);
  // "--" ends the options: a keyword that looks like an option is no help request.
  EXPECT_EQ(Cli({"search", "--data", folder, "--", "--help"}).status, 1);
}

// Damaged data sets: the reading commands and verify report them; none crashes.
TEST_F(CliTest, CorruptDataSets) {
  // Opening in|out overwrites bytes in place without truncating, so the file keeps its length and
  // only the given bytes change.
  auto patch = [](const std::string& path, uint64_t offset, const std::string& bytes) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  // damage mutates a copied data set; problem is the text verify must print on stdout.
  struct Case {
    const char* what;
    std::function<void(const std::string&)> damage;
    const char* problem;
  };
  std::vector<Case> cases = {
      {"postings overwritten", [&](const std::string& d) { patch(d + "/Index-idx.m", 0, std::string(4096, '\xFF')); },
       "Index-idx.h: slot"},
      {"content truncated", [](const std::string& d) { fs::resize_file(d + "/Index-fl.cnt", 10); },
       "lies outside the content file"},
      {"header truncated", [](const std::string& d) { fs::resize_file(d + "/Index_desc-idx.h", 1000); },
       "Index_desc-idx.h: shorter than its 1,400,000 bytes"},
      {"catalogue range", [&](const std::string& d) { patch(d + "/kvr.dir", 208, std::string("\x09\0\0\0", 4)); },
       "kvr.dir entry 1: records 0..8 are not in the store"},
      // Catalogue names: every one must be text the contents tree can show.
      {"name zeroed", [&](const std::string& d) { patch(d + "/kvr.dir", 0, std::string(200, '\0')); },
       "kvr.dir entry 1: empty name"},
      {"name with a control character", [&](const std::string& d) { patch(d + "/kvr.dir", 216 + 2, std::string("\x09\0", 2)); },
       "kvr.dir entry 2: name holds a control character (U+0009)"},
      {"name with a lone surrogate", [&](const std::string& d) { patch(d + "/kvr.dir", 216 * 3, std::string("\x00\xDC", 2)); },
       "kvr.dir entry 4: name is not valid UTF-16 (unpaired U+DC00)"},
      {"name of random bytes", [&](const std::string& d) {
         // A fixed seed and multiplier give the same 198 bytes on every run. The shift keeps
         // higher bits of the state, and the char cast keeps the low 8 of those.
         std::string noise;
         for (uint32_t i = 0, x = 12345; i < 198; ++i) noise += static_cast<char>((x = x * 1103515245 + 12345) >> 16);
         // 198 noise bytes plus two zero bytes cover the same 200 bytes as the "name zeroed" case.
         patch(d + "/kvr.dir", 0, noise + std::string(2, '\0'));  // terminated: only its units show the damage
       },
       "kvr.dir entry 1: name is not valid UTF-16"},
      {"page number", [&](const std::string& d) { patch(d + "/Index-fl.h", 268 + 5, "9"); },  // "3\\0001.htm" -> "3\\0009.htm"
       "should carry page 1"},
      // A record name is written on one line whatever it holds.
      {"line break in a name", [&](const std::string& d) { patch(d + "/Index-fl.h", 268 + 5, "\n"); },
       "record 0 \"3\\000\\n.htm\" should carry page 1"},
      {"text changed", [&](const std::string& d) {
         // Change 時 (E6 99 82) on a stored page: the index no longer matches it.
         std::string cnt = ReadFile(d + "/Index-fl.cnt"), shi = "\xE6\x99\x82";
         // The store's content bytes are compared in their XORed form, so the needle for 時 is
         // XORed the same way before it is searched for.
         for (char& b : shi) b = static_cast<char>(b ^ TENSEKI_SCRAMBLE_KEY);
         size_t at = cnt.find(shi);
         ASSERT_NE(at, std::string::npos);
         // Flipping bit 0 of the XORed byte flips the same bit of the plain byte. The page's 時
         // thus becomes another character while the index still lists 時.
         patch(d + "/Index-fl.cnt", at + 2, std::string(1, static_cast<char>(cnt[at + 2] ^ 1)));
       },
       "index does not match the page's text"},
  };
  // Each case damages a fresh copy, so the shared folder and the other cases stay intact.
  for (const Case& c : cases) {
    TempDir copy;
    for (const auto& e : fs::directory_iterator(folder)) fs::copy(e.path(), copy.File(e.path().filename().string()));
    c.damage(copy.path());
    // verify reports on stdout and must both name the problem and say FAILED.
    CliResult v = Cli({"verify", "--data", copy.path()});
    EXPECT_EQ(v.status, 1) << c.what;
    EXPECT_NE(v.out.find(c.problem), std::string::npos) << c.what << "\n" << v.out;
    EXPECT_NE(v.out.find("FAILED"), std::string::npos) << c.what;
    // Every reading command is run against each damage. The only demands are that it exits and
    // that any error is one line.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"search", "學"}, {"search", "--or", "子", "春"}, {"render", "--record", "0", "學"},
                                               {"text"}, {"info"}, {"catalogue"}}) {
      std::vector<std::string> a = args;
      // --data is appended after the keywords, so options must be accepted wherever they fall.
      a.insert(a.end(), {"--data", copy.path()});
      CliResult r = Cli(a);  // succeeds or fails with one line; never crashes
      if (r.status != 0) {
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << " " << args[0] << r.err;
      }
    }
  }
}

// A FIFO in place of a data file (which would block an open until a writer
// came) or a huge sparse file: every command ends with an error naming the
// file and why, or works on without it where it is optional; verify reads
// none of them whole.
TEST_F(CliTest, UnusableDataFiles) {
  // Removes the file first, because mkfifo fails on an existing path. Mode 0600 keeps the pipe
  // private.
  const auto fifo = [](const std::string& path) {
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
  };
  // 3 << 30 is 3221225472 bytes, the size quoted in the expected messages. resize_file grows the
  // file without writing data.
  const auto huge = [](const std::string& path) { fs::resize_file(path, 3ull << 30); };  // sparse
  const auto copyData = [&](const TempDir& copy) {
    for (const auto& e : fs::directory_iterator(folder)) fs::copy(e.path(), copy.File(e.path().filename().string()));
  };
  // message is compared against stdout for verify and against stderr for every other command.
  struct Case {
    const char* file;
    std::function<void(const std::string&)> replace;
    std::vector<std::string> args;
    int status;
    const char* message;  // on stderr, or on stdout for verify
  };
  const std::vector<Case> cases = {
      {"Index-fl.h", fifo, {"search", "學"}, 1, "Index-fl.h: book store cannot be opened (not a regular file"},
      {"Index-fl.h", fifo, {"page", "--record", "0"}, 1, "Index-fl.h: not a regular file"},
      {"Index-fl.h", fifo, {"verify"}, 1, "Index-fl.h: not a regular file"},
      {"Index-fl.h", huge, {"verify"}, 1, "Index-fl.h: 3221225472 bytes, more than a directory of 4,194,304"},
      {"Index-fl.cnt", fifo, {"text"}, 1, "Index-fl.cnt: not a regular file"},
      {"Index-fl.cnt", fifo, {"verify"}, 1, "Index-fl.cnt: not a regular file"},
      {"Index-fl.cnt", fifo, {"render", "--record", "0", "學"}, 1, "Index-fl.cnt: book store cannot be opened (not a"},
      {"Index-idx.h", fifo, {"search", "學"}, 1, "Index-idx.h: cannot be opened (not a regular file"},
      {"Index-idx.m", fifo, {"search", "學"}, 1, "Index-idx.m: cannot be opened or mapped (not a regular file"},
      {"Index-idx.h", fifo, {"verify"}, 1, "Index-idx.h: not a regular file"},
      {"Index-idx.m", fifo, {"verify"}, 1, "Index-idx.m: not a regular file"},
      // A header past what the store's text can fill is refused unread.
      {"Index-idx.h", huge, {"verify"}, 1, "Index-idx.h: a block chain of 804956368 blocks, more than the store's"},
      {"Index_desc-idx.h", huge, {"verify"}, 1, "Index_desc-idx.h: a block chain of 804956368 blocks"},
      {"Index-idx.m", huge, {"verify"}, 1, "Index-idx.m: 3221225472 bytes for"},
      {"kvr.dir", fifo, {"catalogue"}, 1, "kvr.dir: not a regular file"},
      {"kvr.dir", fifo, {"verify"}, 1, "kvr.dir: not a regular file"},
      {"kvr.dir", huge, {"catalogue"}, 1, "kvr.dir: more than 9,999 entries"},
      // Without its variant file the index still opens: 學 no longer finds 学.
      {"yitizi.txt", fifo, {"search", "--raw", "學"}, 0, ""},
      {"yitizi.txt", fifo, {"verify"}, 1, "yitizi.txt: not a regular file"},
      {"yitizi.txt", huge, {"search", "--raw", "學"}, 0, ""},
      {"yitizi.txt", huge, {"verify"}, 1, "yitizi.txt: larger than 16777216 bytes; no variant groups loaded"},
  };
  // Each case starts from a full copy, so only the one replaced file differs from the built data
  // set.
  for (const Case& c : cases) {
    TempDir copy;
    copyData(copy);
    c.replace(copy.File(c.file));
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--data", copy.path()});
    CliResult r = Cli(args);
    const std::string what = std::string(c.file) + " " + args[0];
    EXPECT_EQ(r.status, c.status) << what << "\n" << r.out << r.err;
    EXPECT_NE((args[0] == "verify" ? r.out : r.err).find(c.message), std::string::npos) << what << "\n" << r.out << r.err;
    // A failure must still be one error line. A success happens only in the yitizi.txt search
    // cases, which must match the raw output checked below.
    if (r.status != 0) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what << r.err;
    } else {
      // With no variant groups loaded, 學 finds only record 0's three hits, and record 2's 学 is
      // lost.
      EXPECT_EQ(r.out, "0\t3\n# records 1 occurrences 3\n") << what;
    }
  }
  // The library opens the index without the refused variant file and says why.
  TempDir copy;
  copyData(copy);
  huge(copy.File("yitizi.txt"));
  CIndex index;
  ASSERT_TRUE(index.Open(copy.path(), "Index", INDEX_WHOLE)) << index.LastError();
  EXPECT_TRUE(index.VariantGroups().empty());
  EXPECT_NE(index.LastError().find("yitizi.txt: larger than"), std::string::npos) << index.LastError();
  // Reopening the same CIndex on the intact folder leaves no error and loads its one group.
  ASSERT_TRUE(index.Open(folder, "Index", INDEX_WHOLE));
  EXPECT_EQ(index.LastError(), "");
  EXPECT_EQ(index.VariantGroups().size(), 1u);
}

// The executable itself: version, exit status and one error line.
TEST(CliProgram, VersionAndExitStatus) {
  // Runs the built program through the shell with 2>&1, so output holds stdout and stderr
  // together. If popen fails, the read loop is skipped and pclose is not called. If the program
  // did not exit normally, the result is -1.
  auto run = [](const std::string& args, std::string& output) {
    std::string command = std::string(TENSEKI_CLI_PATH) + " " + args + " 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    char buf[4096];
    output.clear();
    for (size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) output.append(buf, n);
    int status = p ? ::pclose(p) : -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string output;
  EXPECT_EQ(run("--version", output), 0);
  // --version prints the program name and the configured version as a single line.
  EXPECT_EQ(output, std::string("tenseki-cli ") + TENSEKI_VERSION + "\n");
  TempDir dir;
  // An empty directory is no data set: the program exits 1, and the single line starts with the
  // prefix and the directory.
  EXPECT_EQ(run("search --data " + dir.path() + " 學", output), 1);
  EXPECT_EQ(output.rfind("tenseki-cli: cannot open the data set in " + dir.path(), 0), 0u) << output;
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1);

  // A damaged OpenCC table fails the build with its name; OpenCC's own error
  // unwinds through the program (which carries its own C++ runtime) and is caught.
  if (!builder::HaveLibOpencc() || !fs::exists("/usr/share/opencc/STCharacters.ocd2")) return;
  const std::string tables = dir.File("opencc");
  fs::create_directories(tables);
  // Copies every .ocd2 table so that only STCharacters.ocd2 differs from the installed set.
  for (const auto& entry : fs::directory_iterator("/usr/share/opencc"))
    if (entry.path().extension() == ".ocd2") fs::copy_file(entry.path(), tables + "/" + entry.path().filename().string());
  // Overwrites the copy with a short string that is no complete table.
  WriteFile(tables + "/STCharacters.ocd2", "OPENCC_MARISA_0.2.5 and then nothing a table holds");
  WriteTree(dir.File("texts"), {{"1 集部/1 唐詩/卷一.txt", "# 春曉\n春眠不覺曉。\n"}});
  // The build must exit 1 with a single line that names the damaged table.
  EXPECT_EQ(run("build --quiet --folder " + dir.File("texts") + " --out " + dir.File("out") + " --opencc " + tables,
                output),
            1);
  EXPECT_NE(output.find("STCharacters.ocd2: cannot be read"), std::string::npos) << output;
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
}

}  // namespace

// A folder built as the README shows, with nothing but --folder and --out: the
// installed variant data gives it groups, and a book in simplified characters
// is converted (and named), so 長安 finds 长安's page and 気 finds 氣's.
TEST(CliBuild, FolderGetsVariantsAndOneScriptByDefault) {
  builder::VariantSources installed = builder::FindInstalledVariantData();
  // The test needs both data sources plus conversion, and skips otherwise.
  if (installed.unihanVariants.empty() || installed.openccDir.empty() || !builder::CanConvertToTraditional())
    GTEST_SKIP() << "Unihan or OpenCC data not installed";
  TempDir dir;
  // 唐詩 is in traditional characters and 宋词 in simplified ones; both hold 長安 (or 长安).
  WriteTree(dir.File("texts"), {{"1 集部/1 唐詩/卷一.txt", "# 長安\n長安一片月，萬戶擣衣聲。\n秋風吹不盡，總是玉關情。\n"},
           {"1 集部/2 宋词/卷一.txt", "# 长相思\n长安道，风吹气清。\n白云飞去，人说长安好。\n"}});
  // The build's stderr must name the variant source and the simplified book, and must say that it
  // was converted.
  CliResult built = Cli({"build", "--folder", dir.File("texts"), "--out", dir.File("out"), "--quiet"});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_NE(built.err.find("variant data: Unihan"), std::string::npos) << built.err;
  EXPECT_NE(built.err.find("宋词: "), std::string::npos) << built.err;
  EXPECT_NE(built.err.find("converted to traditional characters"), std::string::npos) << built.err;
  // Returns the "pages" count from the JSON output, with variant matching on or off.
  auto pages = [&](const std::string& keyword, bool variants) {
    CliResult r = Cli({"search", "--data", dir.File("out"), "--json", variants ? "--variants" : "--no-variants", keyword});
    EXPECT_EQ(r.status, 0) << r.err;
    return Json::parse(r.out)["pages"].get<int>();
  };
  EXPECT_EQ(pages("長安", false), 2);  // the simplified book now reads 長安
  EXPECT_EQ(pages("长安", true), 2);
  // 気 reaches 氣 only through the variant groups, and 氣 exists only in 宋词's converted 气.
  EXPECT_EQ(pages("気", true), 1);
  EXPECT_EQ(pages("白雲", false), 1);  // 白云 (cloud) became 白雲
  // 雲 occurs only in 宋词's converted 白云, so a single page matches.
  EXPECT_EQ(pages("雲", true), 1);
  // With --keep-script and --no-variants, no yitizi.txt is written and 宋词 stays simplified, so 长安
  // matches only that page.
  CliResult kept = Cli({"build", "--folder", dir.File("texts"), "--out", dir.File("kept"), "--quiet", "--keep-script",
                        "--no-variants"});
  ASSERT_EQ(kept.status, 0) << kept.err;
  EXPECT_NE(kept.err.find("--keep-script"), std::string::npos) << kept.err;
  EXPECT_FALSE(fs::exists(dir.File("kept/yitizi.txt")));
  CliResult r = Cli({"search", "--data", dir.File("kept"), "--json", "长安"});
  EXPECT_EQ(Json::parse(r.out)["pages"].get<int>(), 1);
}

// --progress: a line per stage and per whole percentage on stdout, in order,
// each stage's percentages rising, before the closing "Built" line.
TEST(CliBuild, ProgressLinesNameEachStage) {
  TempDir dir;
  // One short book keeps the build quick. --no-variants keeps the run independent of installed
  // data, yet the variant stage is still listed.
  WriteTree(dir.File("texts"), {{"1 集部/1 唐詩/卷一.txt", "# 春曉\n春眠不覺曉，處處聞啼鳥。\n"}});
  CliResult built = Cli({"build", "--folder", dir.File("texts"), "--out", dir.File("out"), "--quiet", "--progress",
                         "--no-variants"});
  ASSERT_EQ(built.status, 0) << built.err;
  std::vector<std::string> stages;
  int last = -1;
  std::istringstream lines(built.out);
  std::string line, closing;
  // A stage line resets last, so each stage's percentages start afresh. Percent lines must rise
  // strictly and stay at or below 100. Any other line is taken as the closing line, and the last
  // one wins.
  while (std::getline(lines, line)) {
    if (line.rfind("stage\t", 0) == 0) {
      stages.push_back(line.substr(6));
      last = -1;
    } else if (line.rfind("percent\t", 0) == 0) {
      const int percent = std::stoi(line.substr(8));
      EXPECT_GT(percent, last) << line;
      EXPECT_LE(percent, 100) << line;
      last = percent;
    } else {
      closing = line;
    }
  }
  // The exact stage names and their order are part of the output.
  EXPECT_EQ(stages, (std::vector<std::string>{"reading variant data", "reading the texts", "laying out and indexing pages",
                                              "indexing character pairs", "writing the pair files",
                                              "writing the catalogue", "replacing the output folder"}));
  EXPECT_EQ(closing.rfind("Built ", 0), 0u) << built.out;
}
