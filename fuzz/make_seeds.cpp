// Writes the seed corpora of the fuzz targets into <folder>/<target>/, made
// from the sample data set with the library's own writers and, when a built
// collection is named, from its first pages, catalogue entries and variant
// groups (rewritten small with the same writers). Usage:
//   fuzz_make_seeds <folder> [collection folder]
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/filelist.h"
#include "core/index.h"
#include "core/pairs.h"
#include "core/slots.h"
#include "fuzz/support/fuzz_support.h"
#include "fuzz/support/sample.h"
#include "platform/os/file.h"

using namespace tenseki;
namespace fs = std::filesystem;

namespace {

// Seed folder taken from argv[1]; main sets it before the first Seed call, and every seed path is
// built under it.
std::string g_root;

// Writes the bytes as <root>/<target>/<name>, creating the target folder first, so a later seed
// with the same target and name replaces the earlier one.
void Seed(const std::string& target, const std::string& name, const std::string& bytes) {
  fs::create_directories(g_root + "/" + target);
  fuzz::WriteFileBytes(g_root + "/" + target + "/" + name, bytes);
}

// Any file the writers were expected to produce must exist: a failed read prints the name and ends
// the whole run with status 1.
std::string ReadIn(const std::string& folder, const std::string& name) {
  std::string s;
  if (!platform::ReadWholeFile(platform::JoinPath(folder, name), s)) {
    std::fprintf(stderr, "%s: cannot be read\n", name.c_str());
    std::exit(1);
  }
  return s;
}

// Copies the four bytes of v in host byte order, so the result is little-endian only on a
// little-endian host.
std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  std::memcpy(s.data(), &v, 4);
  return s;
}

std::string U16(const std::u16string& s) { return fuzz::BytesFromUtf16(s); }

// The index input format of index_fuzz.cpp from a written header and postings.
std::string IndexInput(const std::string& header, const std::string& postings,
                       const std::vector<std::string>& queries) {
  // Part 0 lists only the slots that have a list: for each slot whose first-record entry is not
  // kNoList, 12 bytes of slot, first record and last record, read from the header's first-record
  // and last-record tables.
  std::string slots;
  for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
    uint32_t first, last;
    std::memcpy(&first, header.data() + slot * 4ull, 4);
    std::memcpy(&last, header.data() + kLastRecordTableOffset + slot * 4ull, 4);
    if (first != kNoList) slots += Le32(slot) + Le32(first) + Le32(last);
  }
  std::string chunks;
  // The postings are cut into kBlockSize blocks and trailing zero bytes are dropped. Each chunk
  // carries a two-byte length, low byte first. For example, a block holding 10 bytes before its
  // zero padding becomes 0x0A 0x00 followed by those 10 bytes.
  for (size_t b = 0; b < postings.size(); b += kBlockSize) {
    std::string block = postings.substr(b, kBlockSize);
    while (!block.empty() && block.back() == '\0') block.pop_back();
    chunks.push_back(static_cast<char>(block.size() & 0xFF));
    chunks.push_back(static_cast<char>(block.size() >> 8));
    chunks += block;
  }
  // Parts in order: the slot triples, the header after its fixed tables, the chunks, and then each
  // query as a part of its own.
  std::vector<std::string> parts = {slots, header.substr(kHeaderTablesSize), chunks};
  parts.insert(parts.end(), queries.begin(), queries.end());
  return fuzz::JoinParts(parts);
}

// Seeds from the first pages of a built collection.
bool CollectionSeeds(const std::string& folder, const std::string& work) {
  // Returns false without writing seeds when the folder has no "Index" book store.
  CFileList store;
  if (!store.Open(folder, "Index")) {
    std::fprintf(stderr, "%s: no book store\n", folder.c_str());
    return false;
  }
  std::vector<PageRecord> pages;
  // Keeps at most six of the first readable records whose page is shorter than 3000 bytes.
  for (uint32_t r = 0; r < store.GetRecordCount() && pages.size() < 6; ++r) {
    PageRecord p;
    if (store.ReadRecordEntry(r, &p.name, &p.html) && p.html.size() < 3000) pages.push_back(std::move(p));
  }
  std::string yitizi;
  platform::ReadWholeFile(platform::JoinPath(folder, "yitizi.txt"), yitizi);
  size_t cut = 0;
  // The search starts one past the last newline found, so after 40 lines cut is the 40th newline
  // and the text is kept through it. A file with fewer lines ends at npos and is kept whole.
  for (int line = 0; line < 40 && cut != std::string::npos; ++line) cut = yitizi.find('\n', cut + 1);
  yitizi = yitizi.substr(0, cut == std::string::npos ? yitizi.size() : cut + 1);
  std::vector<std::vector<uint32_t>> groups;
  {
    CIndex parser;
    // The groups come from the trimmed variant file, loaded through a CIndex that reads it from
    // the work folder.
    fuzz::WriteFileBytes(work + "/yitizi.txt", yitizi);
    parser.LoadVariants(work);
    groups = parser.VariantGroups();
  }
  const std::string mini = work + "/collection";
  fs::create_directories(mini);
  std::string error;
  // With no pages, the error string may be empty and the message then shows nothing after the
  // colon.
  if (pages.empty() || !WriteDataSet(mini, pages, groups, &error)) {
    std::fprintf(stderr, "collection seeds: %s\n", error.c_str());
    return false;
  }
  // Directory file and content file as the two parts the store target splits.
  Seed("store", "collection", fuzz::JoinParts({ReadIn(mini, "Index-fl.h"), ReadIn(mini, "Index-fl.cnt")}));
  // Queries: the first two and three indexed characters of each page.
  std::vector<std::string> queries;
  int n = 0;
  for (const PageRecord& p : pages) {
    int32_t number = 0;
    PageNumberFromName(p.name.data(), p.name.size(), number);
    IndexedText text;
    ExtractIndexedText(p.html, number, text);
    std::u16string phrase;
    // The phrase is at most the page's first three indexed characters, as UTF-16.
    for (size_t i = 0; i < text.whole.size() && i < 3; ++i) AppendUtf16(phrase, text.whole[i]);
    if (phrase.empty()) continue;
    // Only the first two pages with a phrase supply index queries. Flag 0x06 sets count and
    // variants.
    if (queries.size() < 2) queries.push_back(std::string("\x06") + U16(phrase));
    const std::string page(p.html.begin(), p.html.end());
    // The page keyword is the phrase's first two UTF-16 units, given in UTF-8.
    const std::string kw = Utf16ToUtf8(phrase.substr(0, 2));
    // Flag byte 1 picks cell 1 and scope 0 in the page target; the full phrase follows as its
    // keyword list.
    Seed("page", "collection-" + std::to_string(n), fuzz::JoinParts({page, kw, std::string("\x01") + U16(phrase)}));
    Seed("variants", "collection-" + std::to_string(n), fuzz::JoinParts({yitizi, U16(phrase), page}));
    ++n;
  }
  Seed("index", "collection", IndexInput(ReadIn(mini, "Index-idx.h"), ReadIn(mini, "Index-idx.m"), queries));
  std::vector<CatalogueEntry> entries;
  // At most 12 entries are read, and the seed is their raw in-memory bytes.
  ReadCatalogue(platform::JoinPath(folder, "kvr.dir"), entries, 12);
  Seed("catalogue", "collection",
       std::string(reinterpret_cast<const char*>(entries.data()), entries.size() * sizeof(CatalogueEntry)));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Usage errors return 2; failures to build data return 1.
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: fuzz_make_seeds <folder> [collection folder]\n");
    return 2;
  }
  g_root = argv[1];
  // The full sample and a five-page mini set are both written into the scratch folder.
  const std::string work = fuzz::ScratchDir();
  const std::string full = work + "/full", mini = work + "/mini";
  fs::create_directories(full);
  fs::create_directories(mini);
  std::string error;
  if (!sample::WriteSampleDataSet(full, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // The sample without its three long pages: small inputs for most targets.
  std::vector<PageRecord> pages = sample::Pages(), small;
  for (size_t i : {0, 1, 2, 6, 7}) small.push_back(pages[i]);
  if (!WriteDataSet(mini, small, sample::Groups(), &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }

  // Book store.
  Seed("store", "mini", fuzz::JoinParts({ReadIn(mini, "Index-fl.h"), ReadIn(mini, "Index-fl.cnt")}));
  Seed("store", "full", fuzz::JoinParts({ReadIn(full, "Index-fl.h"), ReadIn(full, "Index-fl.cnt")}));
  {
    std::string dir = ReadIn(mini, "Index-fl.h");
    std::string bad = dir;
    uint32_t v = 0xFFFFFFFF;
    std::memcpy(&bad[kStoreHeaderSize + 32 + 4], &v, 4);  // record 0 size
    Seed("store", "size-past-content", fuzz::JoinParts({bad, ReadIn(mini, "Index-fl.cnt")}));
    // Directory bytes followed by a fragment shorter than one entry.
    Seed("store", "partial-entry", fuzz::JoinParts({dir + "1\\9.htm", ReadIn(mini, "Index-fl.cnt")}));
  }

  // Index: the mini and the full whole-text index, with queries.
  const std::vector<std::string> queries = {
      std::string("\x06") + U16(u"學 天"), std::string("\x07") + U16(u"一?三 學*之"),
      std::string("\x02") + U16(u"一一"), std::string("\x06") + U16(u"斈 \U00020000")};
  // 0x06 is count plus variants, 0x07 adds "or", and 0x02 is count alone.
  Seed("index", "mini", IndexInput(ReadIn(mini, "Index-idx.h"), ReadIn(mini, "Index-idx.m"), queries));
  Seed("index", "mini-notes",
       IndexInput(ReadIn(mini, "Index_desc-idx.h"), ReadIn(mini, "Index_desc-idx.m"), queries));
  Seed("index", "full", IndexInput(ReadIn(full, "Index-idx.h"), ReadIn(full, "Index-idx.m"), queries));

  // Pair file: the sample's, keeping everything, in the target's input form
  // (the entry counts, then the file after its fixed tables, up to the end of
  // its lists: a file of version 2), and once more with the neighbouring pairs
  // in the rare-pair table, its pairs (each with its first slot), running
  // offsets and lists as part 3 (version 3).
  for (const bool rare : {false, true}) {
    // The pair file is rewritten on each pass, the second time with the rare-pair table.
    if (!sample::WriteFullPairFile(full, &error, rare)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    const std::string file = ReadIn(full, "Index-idx.pairs");
    auto at32 = [&](size_t at) {
      uint32_t v;
      std::memcpy(&v, file.data() + at, 4);
      return v;
    };
    uint64_t lists;
    // Header fields at the offsets pairs_fuzz writes: 32 slot, 36 pair, 48 member and 64 two-apart
    // entries, 40 list bytes (64-bit), 72 rare pairs and 76 rare list bytes.
    std::memcpy(&lists, file.data() + 40, 8);
    const uint32_t s = at32(32), p = at32(36), m = at32(48), g = at32(64), r = at32(72), rl = at32(76);
    // The fixed tables, which pairs_fuzz takes from its own real file, are skipped. The body is
    // the member table, the three directories and the lists.
    const size_t tables = kPairHeaderSize + (kSlotCount + kMaxVariantGroups + 1) * 4ull;
    const size_t body = m * 4ull + (s + p + g) * uint64_t{kPairEntrySize} + lists;
    // The 16-byte count header goes in the S, P, G, M order that pairs_fuzz reads.
    const std::string input = Le32(s) + Le32(p) + Le32(g) + Le32(m) + file.substr(tables, body);
    if (!rare) {
      Seed("pairs", "sample", fuzz::JoinParts({input, std::string("\x06") + U16(u"學而 天?人")}));
      // Counts with no body at all, so the file's size cannot add up.
      Seed("pairs", "no-lists", fuzz::JoinParts({input.substr(0, 16), std::string("\x02") + U16(u"學而")}));
      continue;
    }
    // After the body come kVariantSlotBase+1 start offsets, then one word per rare pair.
    const size_t starts = tables + body, words = starts + (kVariantSlotBase + 1) * 4ull;
    std::string table = Le32(r);
    // For each pair i, a advances to the slot whose start range holds i. With starts 0, 0, 2, pair
    // 0 gets slot 1, pair 1 stays at slot 1, and pair 2 moves on to slot 2.
    for (uint32_t a = 0, i = 0; i < r; ++i) {
      while (at32(starts + 4 * (a + 1)) <= i) ++a;
      table += Le32(a) + Le32(at32(words + 4 * i));
    }
    table += file.substr(words + 4ull * r);  // the running offsets and the lists
    // Expected size: 4 for R, 8 per pair, 4 per kRareMark pairs rounded up, plus rl. With 17 pairs
    // and 16 pairs per offset, that is 4+136+8+rl.
    if (r == 0 || table.size() != 4 + 8ull * r + (r + kRareMark - 1) / kRareMark * 4 + rl) {
      std::fprintf(stderr, "rare-pair table: %u pairs, %zu bytes\n", r, table.size());
      return 1;
    }
    Seed("pairs", "rare", fuzz::JoinParts({input, std::string("\x06") + U16(u"學而 天?人"),
                                           std::string("\x02") + U16(u"而時"), table}));
  }
  // The file the other seeds read: every pair in the directory.
  if (!sample::WriteFullPairFile(full, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }

  // Catalogue.
  const std::string cat = ReadIn(full, "kvr.dir");
  Seed("catalogue", "sample", cat);
  Seed("catalogue", "partial-last", cat.substr(0, cat.size() - 100));
  Seed("catalogue", "empty", "");

  // Variant file with keywords and a page.
  const std::string yitizi = ReadIn(full, "yitizi.txt");
  const std::string page0(pages[0].html.begin(), pages[0].html.end());
  const std::string page2(pages[2].html.begin(), pages[2].html.end());
  Seed("variants", "sample", fuzz::JoinParts({yitizi, U16(u"學問　天*地"), page0}));
  Seed("variants", "pairs", fuzz::JoinParts({yitizi, U16(u"\U00020000 天? 学"), page2}));
  // Hand-made variant lines with CRLF endings, a blank line, empty fields and a 0x prefix.
  Seed("variants", "crlf", fuzz::JoinParts({"5B78,5B66\r\n\r\n,,6588,0x5929\r\n", U16(u"學 斈"), page0}));

  // Page model and marking.
  int n = 0;
  for (size_t i : {0, 1, 2, 6, 7}) {
    const std::string page(pages[i].html.begin(), pages[i].html.end());
    for (const char* kw : {"學", "學?時", "學*之", "天*人", "人人", "?", "*"}) {
      // Odd page indices (1 and 7) get flag 1 and so cell 1; the others get cell 0. Scope is 0 for
      // every page seed.
      const std::string flags(1, static_cast<char>(i & 1 ? 1 : 0));
      // Seven keywords for each of five pages gives seeds p0 to p34.
      Seed("page", "p" + std::to_string(n++), fuzz::JoinParts({page, kw, flags + U16(u"學 天　人")}));
    }
  }
  Seed("page", "nested", fuzz::JoinParts({"<title>T</title><TD>a<TD>b</TD>c</TD><TD>d<font size=-1 "
                                          "color=\"#993366\">e<font size=-1 color=\"#993366\">f</font>g</TD>",
                                          "e", std::string("\x03") + U16(u"e f")}));
  // The "<x<TD>" tag holds a second '<', which page_fuzz treats as a nested tag. The last part is
  // only the flag byte, with no keyword list.
  Seed("page", "open-tag", fuzz::JoinParts({"<title>A</title><TD>B<p>C<h4>D</TD><TD>E<x<TD>", "B*D", "\x01"}));

  // Queries over the sample.
  struct Q {
    // Flag bits as query_fuzz reads them: 1 "or", 2 count, 4 variants, bits 3-4 index kind, bits
    // 5-6 render scope. For example, 0x12 is count with kind 2, and 0x46 is count and variants
    // with scope 2. The length-3 string keeps its NUL.
    uint8_t flags;
    std::u16string text;
  } qs[] = {
      {0x06, u"學 天"},        {0x07, u"學 天"},        {0x02, u"一?三"},       {0x0A, u"學*也"},
      {0x12, u"天"},           {0x16, u"斈"},           {0x02, u"**學**之**"},   {0x02, u"?"},
      {0x02, u"*"},            {0x02, u"A"},            {0x06, u"\U00020000"},  {0x02, u"あい"},
      {0x02, u"人　人人"},     {0x03, u"＊ ？"},        {0x02, u"學\uFF1F時"},   {0x02, u"學問之道"},
      {0x26, u"天 地"},        {0x46, u"學"},           {0x02, std::u16string(u"學\0天", 3)},
      {0x02, u"\xD840 \xDC00"}, {0x02, u"學\xD800"},    {0x02, u"一二三"},
  };
  n = 0;
  // Each seed is the flag byte followed by the text's UTF-16 bytes.
  for (const Q& q : qs) Seed("query", "q" + std::to_string(n++), std::string(1, static_cast<char>(q.flags)) + U16(q.text));
  // Collection seeds are added only when a third argument is given. If they fail, the seeds
  // already written stay and the run returns 1.
  if (argc == 3 && !CollectionSeeds(argv[2], work)) return 1;
  std::printf("seeds written to %s\n", g_root.c_str());
  return 0;
}
