/*
 * Writes a small reader data set to disk: eight HTML pages across four volumes and a catalogue of
 * eight entries over them. WriteReaderDataSet builds each page with Page and names it with Name,
 * then passes pages and nodes to WriteTestDataSet with no variant groups. WriteTestDataSet creates
 * the folder, converts each node to a catalogue entry through MakeEntry, and writes the pages
 * before kvr.dir. The first failure stops the run, and its reason goes to *error.
 */
#include "reader_data.h"

#include <QDir>
#include <QFile>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/writer.h"

namespace tenseki::shelltest {

namespace {
// Puts the text and its note in two cells of one table row and returns the page as raw UTF-8
// bytes.
ByteString Page(const std::string& title, const std::string& text, const std::string& note) {
  std::string s = "<html><head><meta charset=\"utf-8\"><title>" + title +
                  "</title></head><body background=\"../Back.gif\"><table><tr><TD>" + text +
                  "</TD><TD>" + note + "</TD></tr></table></body></html>";
  return ByteString(s.begin(), s.end());
}
// Names restart in each volume, so Name(1) appears three times. Page 5 gives "1\5.htm".
std::string Name(int page) { return "1\\" + std::to_string(page) + ".htm"; }
}  // namespace

bool WriteReaderDataSet(const QString& folder, QString* error) {
  const std::vector<PageRecord> pages = {
      {Name(1), Page("論語 學而第一", "子曰學而時習之不亦說乎有朋自遠方來不亦樂乎", "馬曰子者男子之通稱")},
      {Name(2), Page("論語 學而第一", "學則不固主忠信無友不如己者過則勿憚改學者學也", "鄭曰主親也")},
      {Name(3), Page("論語 學而第一", "曾子曰吾日三省吾身為人謀而不忠乎", "馬曰弟子曾參")},
      {Name(1), Page("論語 為政第二", "子曰為政以德譬如北辰居其所而眾星共之", "包曰德者無為")},
      {Name(2), Page("論語 為政第二", "子曰詩三百一言以蔽之曰思無邪", "孔曰篇之大數")},
      {Name(1), Page("史記 五帝本紀", "黃帝者少典之子姓公孫名曰軒轅", "集解徐廣曰號有熊")},
      {Name(5), Page("史記 夏本紀", "夏禹名曰文命禹之父曰鯀", "索隱系本鯀取有辛氏女")},
      {Name(6), Page("史記 夏本紀", "當帝堯之時鴻水滔天浩浩懷山襄陵", "正義滔漫也")},
  };
  // Records are counted from 1 in the order of pages. So {"論語", 2, 1, 5, 1} covers records 1 to 5.
  // "夏本紀" starts at record 7, covers 2 records, and its first page is numbered 5, matching
  // Name(5).
  const std::vector<CatalogueNode> nodes = {
      {u"經部", 1, 1, 5, 1}, {u"論語", 2, 1, 5, 1}, {u"學而第一", 3, 1, 3, 1},
      {u"為政第二", 3, 4, 2, 1}, {u"史部", 1, 6, 3, 1}, {u"史記", 2, 6, 3, 1},
      {u"五帝本紀", 3, 6, 1, 1}, {u"夏本紀", 3, 7, 2, 5},
  };
  return WriteTestDataSet(folder, pages, {}, nodes, error);
}

bool WriteTestDataSet(const QString& folder, const std::vector<PageRecord>& pages,
                      const std::vector<std::vector<uint32_t>>& groups,
                      const std::vector<CatalogueNode>& nodes, QString* error) {
  QDir().mkpath(folder);
  std::string why;
  // encodeName converts the folder path to the local file-name encoding, so non-ASCII paths
  // survive the std::string the writer takes.
  const std::string dir = QFile::encodeName(folder).toStdString();
  std::vector<CatalogueEntry> entries;
  for (const CatalogueNode& n : nodes) {
    CatalogueEntry e{};
    // first is narrowed to uint16_t, so page numbers above 65535 would wrap.
    MakeEntry(n.name, n.level, n.docID, n.docNo, uint16_t(n.first), e);
    entries.push_back(e);
  }
  // Both writers share why. The catalogue is only attempted when the data set was written.
  if (!WriteDataSet(dir, pages, groups, &why) || !WriteCatalogue(dir + "/kvr.dir", entries, &why)) {
    if (error) *error = QString::fromStdString(why);
    return false;
  }
  return true;
}

}  // namespace tenseki::shelltest
