/*
 * Writes synthetic data sets and reads back what a data set's indexes hold. SyntheticPages builds
 * HTML pages from a seeded mt19937, and WriteSyntheticDataSet stores them with WriteDataSet and
 * the variant groups, then writes a catalogue whose book sizes follow the same pages-per-book
 * formula. ExtractTexts reads each record through CFileList and ExtractIndexedText, and WriteTexts
 * and ReadTexts store those texts as one JSON object per line. QuerySet and NearQuerySet assemble
 * BenchQuery lists through MakeQuery, and the remaining functions summarise timings and measure
 * CPU time, memory and file sizes.
 */
#include "bench/common/benchdata.h"

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/catalogue.h"
#include "core/codeconverter.h"
#include "core/filelist.h"
#include "core/index.h"
#include "platform/os/file.h"

namespace tenseki::bench {

namespace {

// CodePointAt reports how many UTF-16 units it used: a surrogate pair gives 2, and `i += units -
// 1` plus the loop's ++i skips both.
std::vector<uint32_t> CodePoints(std::string_view utf8) {
  std::u16string s = Utf8ToUtf16(utf8);
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size(); ++i) {
    size_t units = 1;
    const uint32_t cp = CodePointAt(s, i, units);
    i += units - 1;
    out.push_back(cp);
  }
  return out;
}

// The inverse of CodePoints: one UTF-8 encoding per code point.
std::string Utf8(const std::vector<uint32_t>& cps) {
  std::string s;
  for (uint32_t cp : cps) AppendUtf8(s, cp);
  return s;
}

// Real lines of verse and prose; they give the phrase queries their hits.
const char* const kLines[] = {
    "床前明月光", "疑是地上霜", "舉頭望明月", "低頭思故鄉", "白日依山盡", "黃河入海流",
    "欲窮千里目", "更上一層樓", "春眠不覺曉", "處處聞啼鳥", "夜來風雨聲", "花落知多少",
    "兩個黃鸝鳴翠柳", "一行白鷺上青天", "窗含西嶺千秋雪", "門泊東吳萬里船",
    "春風得意馬蹄疾", "一日看盡長安花", "故人西辭黃鶴樓", "煙花三月下揚州",
    "孤帆遠影碧空盡", "唯見長江天際流", "明月松間照", "清泉石上流", "海上生明月",
    "天涯共此時", "春風又綠江南岸", "明月何時照我還", "春风得意马蹄疾", "明月光中故乡远",
    "學而時習之不亦說乎", "知之為知之不知為不知是知也", "大學之道在明明德",
    "人之初性本善", "天下之大本也", "春花秋月何時了", "往事知多少", "人生自古誰無死",
    "留取丹心照汗青", "獨在異鄉為異客", "每逢佳節倍思親", "故鄉今夜思千里",
};

// Common classical characters, most frequent first.
const char kCommon[] =
    "之不人一也而以其無為有者所於天子曰大中上下心日月山水風雲春秋花草君王國家是此可與生"
    "時自來見知得年行道長我何如今在相白青高明千里歸去後前東西南北夜雨雪寒秋江河海雲"
    "門書酒歌聲色光思愁別離鄉故客獨遠近深清新舊古老少多小萬事身名情意誰能未已乃則矣"
    "焉哉乎兮吾汝爾彼其若斯夫蓋故然且又亦皆共同何從由至及為於與非豈唯但猶尚須當應"
    "將欲使令教作成就開閉出入登臨望看聞言語笑哭飲食坐臥起立走飛鳥魚龍虎馬牛羊犬鶴"
    "松竹梅柳桃李菊蘭荷草木林樹枝葉根石玉金銀珠寶衣冠帶劍弓箭旗鼓琴瑟笛簫紅綠黃紫";

}  // namespace

// Built once on first use, as a function-local static. Each pair string becomes one group of its
// two code points.
const std::vector<std::vector<uint32_t>>& SyntheticGroups() {
  static const std::vector<std::vector<uint32_t>> groups = [] {
    const char* pairs[] = {"風风", "學学", "國国", "門门", "說说", "東东", "來来",
                           "時时", "鄉乡", "書书", "長长", "鳥鸟", "馬马", "見见"};
    std::vector<std::vector<uint32_t>> g;
    for (const char* p : pairs) g.push_back(CodePoints(p));
    return g;
  }();
  return groups;
}

std::vector<PageRecord> SyntheticPages(size_t count, uint32_t seed) {
  // Every random draw comes from this one generator in a fixed order, so the same count and seed
  // always give the same pages.
  std::mt19937 rng(seed);
  const std::vector<uint32_t> common = CodePoints(kCommon);
  std::vector<std::vector<uint32_t>> lines;
  for (const char* l : kLines) lines.push_back(CodePoints(l));
  // Zipf-like weights over the common characters.
  std::vector<double> weights(common.size());
  // Weight 1/(rank)^0.9: the first character gets 1, the second about 0.536, the tenth about
  // 0.126.
  for (size_t r = 0; r < common.size(); ++r) weights[r] = 1.0 / std::pow(double(r + 1), 0.9);
  std::discrete_distribution<size_t> pickCommon(weights.begin(), weights.end());
  // Uniform over U+4E00..U+9FA5, a range that also contains the common characters.
  std::uniform_int_distribution<uint32_t> tail(0x4E00, 0x9FA5);
  std::uniform_int_distribution<int> percent(0, 99);
  auto randomLine = [&](size_t len) {
    std::vector<uint32_t> l;
    for (size_t i = 0; i < len; ++i)
      l.push_back(percent(rng) < 80 ? common[pickCommon(rng)] : tail(rng));
    return l;
  };
  // At least 50 pages per book, and more when that would make over about 5000 books. For 20,000
  // pages the expression gives 4, so 50 is used; for 1,000,000 it gives 200, which makes 5000
  // books.
  const size_t perBook = std::max<size_t>(50, (count + 4999) / 5000);
  std::vector<PageRecord> pages;
  pages.reserve(count);
  for (size_t p = 0; p < count; ++p) {
    // Both numbers are 1-based: with 50 per book, p = 0..49 is book 1, and p = 50 is book 2, page
    // 1.
    const size_t book = p / perBook + 1, inBook = p % perBook + 1;
    std::string cell;
    // Gives 4 to 9 lines. Of the values 0..99, remainders 0..3 occur 17 times and 4..5 occur 16
    // times, so the shorter counts are slightly more frequent.
    const int nLines = 4 + percent(rng) % 6;
    // The width applies only to random lines; real lines keep their own length.
    const size_t width = percent(rng) < 50 ? 5 : 7;
    const bool annotated = percent(rng) < 25;
    for (int i = 0; i < nLines; ++i) {
      // About one line in five is a real line, chosen by `percent % lines.size()`.
      std::vector<uint32_t> line = percent(rng) < 20 ? lines[size_t(percent(rng)) % lines.size()]
                                                     : randomLine(width);
      cell += Utf8(line);
      // Odd-indexed lines end with "。<br>" and even-indexed ones with "，", so lines pair into
      // couplets.
      cell += i % 2 ? "。<br>" : "，";
      // An annotated page gets one small-font block right after its second line, holding a real
      // line or 6 to 15 random characters.
      if (annotated && i == 1) {
        cell += "<font size=-1 color=\"#993366\">";
        cell += Utf8(percent(rng) < 30 ? lines[size_t(percent(rng)) % lines.size()]
                                        : randomLine(6 + size_t(percent(rng) % 10)));
        cell += "</font>";
      }
    }
    // Book 3, page 7 becomes "3\0007.htm": the book number, a backslash, then the page number
    // padded to four digits.
    char name[40];
    std::snprintf(name, sizeof name, "%zu\\%04zu.htm", book, inBook);
    std::string html = "<html><head><title>";
    html += "卷" + std::to_string(book);
    html += "</title></head><body><table><tr><TD>";
    // Even pages carry the text in the first cell and odd pages in the second; the other cell
    // stays empty.
    html += inBook % 2 ? "" : cell;
    html += "</TD><TD>";
    html += inBook % 2 ? cell : "";
    html += "</TD></tr></table></body></html>";
    pages.push_back(PageRecord{name, ByteString(html.begin(), html.end())});
  }
  return pages;
}

bool WriteSyntheticDataSet(const std::string& folder, size_t count, uint32_t seed,
                           std::string* error) {
  std::vector<PageRecord> pages = SyntheticPages(count, seed);
  if (!WriteDataSet(folder, pages, SyntheticGroups(), error)) return false;
  // Catalogue: a category per 20 books, each book one volume.
  const size_t perBook = std::max<size_t>(50, (count + 4999) / 5000);
  std::vector<CatalogueEntry> entries;
  // Rounds up: 120 pages at 50 per book give 3 books, the last with 20 pages.
  const size_t books = (count + perBook - 1) / perBook;
  for (size_t b = 0; b < books; ++b) {
    const int32_t first = int32_t(b * perBook + 1);
    const int32_t n = int32_t(std::min(perBook, count - b * perBook));
    CatalogueEntry e;
    // Every 20th book opens a level-1 category covering up to 20 books, clipped at `count`. Each
    // book is then a level-2 entry with a single level-3 volume over the same pages. For 20,000
    // pages this gives 400 books in 20 categories of 1000 pages.
    if (b % 20 == 0) {
      const int32_t catPages = int32_t(std::min(perBook * 20, count - b * perBook));
      MakeEntry(u"類" + Utf8ToUtf16(std::to_string(b / 20 + 1)), 1, first, catPages, 1, e);
      entries.push_back(e);
    }
    MakeEntry(u"書" + Utf8ToUtf16(std::to_string(b + 1)), 2, first, n, 1, e);
    entries.push_back(e);
    MakeEntry(u"卷一", 3, first, n, 1, e);
    entries.push_back(e);
  }
  // The catalogue is written only after the pages and indexes were written.
  return WriteCatalogue(platform::JoinPath(folder, "kvr.dir"), entries, error);
}

// ---- Texts ------------------------------------------------------------------------

bool ExtractTexts(const std::string& folder, std::vector<PageText>& out, std::string* error) {
  // On a failed read, `out` keeps the texts of the records read before it.
  out.clear();
  CFileList store;
  if (!store.Open(folder, "Index")) {
    if (error) *error = folder + ": no book store (Index-fl.h, Index-fl.cnt)";
    return false;
  }
  const uint32_t n = store.GetRecordCount();
  out.reserve(n);
  std::string name;
  ByteString content;
  IndexedText t;
  for (uint32_t r = 0; r < n; ++r) {
    if (!store.ReadRecordEntry(r, &name, &content)) {
      if (error) *error = "record " + std::to_string(r) + " cannot be read";
      return false;
    }
    // `page` is reset for every record, so one record's number never carries over to the next.
    int32_t page = 0;
    PageNumberFromName(name.data(), name.size(), page);
    // `t` is reused for every record, and its three texts are converted to UTF-8 right away.
    ExtractIndexedText(content, page, t);
    out.push_back(PageText{r, page, Utf8(t.whole), Utf8(t.main), Utf8(t.notes)});
  }
  return true;
}

// Each page becomes one compact JSON object on its own line, in the order given.
bool WriteTexts(const std::string& path, const std::vector<PageText>& texts, std::string* error) {
  std::ofstream f(path, std::ios::binary);
  if (!f) {
    if (error) *error = path + ": cannot be created";
    return false;
  }
  for (const PageText& t : texts) {
    nlohmann::json j = {{"record", t.record}, {"page", t.page}, {"whole", t.whole},
                        {"main", t.main},     {"notes", t.notes}};
    f << j.dump() << '\n';
  }
  // The flush reports any earlier stream error as a failed write.
  if (!f.flush()) {
    if (error) *error = path + ": write failed";
    return false;
  }
  return true;
}

bool ReadTexts(const std::string& path, std::vector<PageText>& out, std::string* error) {
  out.clear();
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    if (error) *error = path + ": cannot be opened";
    return false;
  }
  std::string line;
  size_t lineNo = 0;
  // Empty lines are skipped but still counted, so the line number in an error matches the file.
  while (std::getline(f, line)) {
    ++lineNo;
    if (line.empty()) continue;
    try {
      nlohmann::json j = nlohmann::json::parse(line);
      PageText t;
      // `record` and `whole` must be present. `page`, `main` and `notes` fall back to 0 or an
      // empty string. The first bad line ends the read, leaving the lines parsed before it in
      // `out`.
      t.record = j.at("record").get<uint32_t>();
      t.page = j.value("page", 0);
      t.whole = j.at("whole").get<std::string>();
      t.main = j.value("main", std::string());
      t.notes = j.value("notes", std::string());
      out.push_back(std::move(t));
    } catch (const std::exception& e) {
      if (error) *error = path + ":" + std::to_string(lineNo) + ": " + e.what();
      return false;
    }
  }
  return true;
}

// ---- Query set ----------------------------------------------------------------------

BenchQuery MakeQuery(std::string id, std::string group, std::string text, Join join, bool variants,
                     int32_t kind) {
  BenchQuery q;
  q.id = std::move(id);
  q.group = std::move(group);
  q.text = std::move(text);
  q.join = join;
  q.variants = variants;
  q.kind = kind;
  return q;
}

const std::vector<BenchQuery>& QuerySet() {
  // Built once on first use. Entries that don't give them keep the defaults: an and join, no
  // variants, the whole index.
  static const std::vector<BenchQuery> q = {
      MakeQuery("freq-zhi", "1 char, frequent", "之"),
      MakeQuery("freq-bu", "1 char, frequent", "不"),
      MakeQuery("freq-ren", "1 char, frequent", "人"),
      MakeQuery("rare-tuo", "1 char, rare", "鼉"),
      MakeQuery("rare-qiu", "1 char, rare", "虯"),
      MakeQuery("p2-mingyue", "2-char phrase", "明月"),
      MakeQuery("p2-chunfeng", "2-char phrase", "春風"),
      MakeQuery("p2r-yaofa", "2-char phrase, rare", "藥發"),
      MakeQuery("p2r-chusang", "2-char phrase, rare", "初喪"),
      MakeQuery("p2r-dizhai", "2-char phrase, rare", "抵齋"),
      MakeQuery("p4-bairi", "4-char phrase", "白日依山"),
      MakeQuery("p4-chunmian", "4-char phrase", "春眠不覺"),
      MakeQuery("p7-liangge", "7-char phrase", "兩個黃鸝鳴翠柳"),
      MakeQuery("p7-chunfeng", "7-char phrase", "春風得意馬蹄疾"),
      MakeQuery("q-ming-guang", "? wildcard", "明?光"),
      MakeQuery("q-chun-hua", "? wildcard", "春?花?"),
      MakeQuery("s-zhi-ye", "* wildcard", "之*也"),
      MakeQuery("s-mingyue-guxiang", "* wildcard", "明月*故鄉"),
      MakeQuery("s-chun-qiu", "* wildcard", "春*秋"),
      MakeQuery("and-mingyue-guxiang", "and", "明月 故鄉", Join::And),
      MakeQuery("and-zhi-bu", "and", "之 不", Join::And),
      MakeQuery("or-zhi-bu", "or", "之 不", Join::Or),
      MakeQuery("or-mingyue-guxiang", "or", "明月 故鄉", Join::Or),
      MakeQuery("var-feng", "variants on", "風", Join::And, true),
      MakeQuery("var-chunfeng", "variants on", "春風得意", Join::And, true),
      MakeQuery("main-zhi", "scope main", "之", Join::And, false, INDEX_MAIN),
      MakeQuery("main-mingyue", "scope main", "明月", Join::And, false, INDEX_MAIN),
      MakeQuery("notes-zhi", "scope notes", "之", Join::And, false, INDEX_NOTES),
      MakeQuery("notes-mingyue", "scope notes", "明月", Join::And, false, INDEX_NOTES),
      MakeQuery("none-frequent", "no hit", "之不人之不人"),
      MakeQuery("none-rare", "no hit", "鼉鼉鼉"),
  };
  return q;
}

std::vector<BenchQuery> NearQuerySet(uint32_t distance) {
  // Builds a new list on each call. Ids get the distance appended, so distance 5 gives
  // "near-zhi-bu-5".
  std::vector<BenchQuery> q = {
      MakeQuery("near-zhi-bu", "near, frequent", "之 不"),
      MakeQuery("near-zhi-ye", "near, frequent", "之 也"),
      MakeQuery("near-ren-zhi", "near, frequent", "人 之"),
      MakeQuery("near-chun-qiu", "near, common", "春 秋"),
      MakeQuery("near-mingyue-guxiang", "near, phrases", "明月 故鄉"),
      MakeQuery("near-chunfeng-mingyue", "near, phrases", "春風 明月"),
      MakeQuery("near-tuo-zhi", "near, rare+freq", "鼉 之"),
      MakeQuery("near-ming-guang-yue", "near, wildcard", "明?光 月"),
      MakeQuery("near-var-feng-yue", "near, variants", "風 月", Join::And, true),
      MakeQuery("near-main-zhi-bu", "near, scope main", "之 不", Join::And, false, INDEX_MAIN),
  };
  for (BenchQuery& b : q) {
    b.id += "-" + std::to_string(distance);
    b.near = distance;
  }
  return q;
}

// ---- Timing and sizes ------------------------------------------------------------------

Summary Summarise(std::vector<double> s) {
  Summary r;
  r.runs = s.size();
  // No samples: every figure stays 0 and `runs` is 0.
  if (s.empty()) return r;
  std::sort(s.begin(), s.end());
  const size_t n = s.size();
  // For an even count the two middle values are averaged: {1,2,3,4} gives 2.5.
  r.median = n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
  // Nearest rank: for n = 150, ceil(148.5) = 149, so p99 is s[148]; for n = 1 it is s[0]. The
  // clamp keeps the index in range.
  size_t rank = size_t(std::ceil(0.99 * double(n)));
  r.p99 = s[std::min(n, std::max<size_t>(rank, 1)) - 1];
  r.min = s.front();
  r.max = s.back();
  return r;
}

double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1000 + double(ts.tv_nsec) / 1e6;
}

long PeakRssKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // On Linux ru_maxrss is already in KiB.
  return u.ru_maxrss;
}

uint64_t FileBytes(const std::string& folder, const std::vector<std::string>& names) {
  uint64_t total = 0;
  for (const std::string& n : names) {
    std::error_code ec;
    // A missing or unreadable file sets `ec` and adds nothing.
    auto size = std::filesystem::file_size(std::filesystem::path(folder) / n, ec);
    if (!ec) total += size;
  }
  return total;
}

uint64_t FolderBytes(const std::string& folder) {
  uint64_t total = 0;
  std::error_code ec;
  // Iteration stops at the first error and returns the total counted so far.
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec)) total += it->file_size(ec);
  }
  return total;
}

std::vector<std::string> IndexFileNames(int32_t kind) {
  // IndexSuffix(kind) distinguishes the three index kinds' files, and each kind has three files.
  const std::string base = "Index" + IndexSuffix(kind);
  return {base + "-idx.h", base + "-idx.m", base + "-idx.pairs"};
}

}  // namespace tenseki::bench
