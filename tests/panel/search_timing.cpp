// Times searches through the panel, in-process: the query, the result rows
// and the first list page, as a user waits for them after pressing 検索.
//   panel_search_timing [--data DIR | --synthetic PAGES] [--range SLOT] [QUERY...]
// Without --data a synthetic collection of classical-Chinese-like text is
// built once into the build folder (character frequencies of real texts:
// 之 about 4 %, 也 1.6 %).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <random>

#include "core/catalogue.h"
#include "core/codeconverter.h"
#include "core/writer.h"
#include "panel/leftform.h"
#include "panel/readerhost.h"
#include "panel_fixture.h"
#include "panel/sortlistctrl.h"
#include "platform/qt/platform.h"

namespace {

// Builds a synthetic data set of about PAGES pages into the folder, writing the page records and
// then the catalogue listing; it prints the error and returns false if either write fails.
bool BuildSynthetic(const std::string& folder, int pages) {
  // A fixed seed makes every build with the same page count produce the same text.
  std::mt19937 rng(20240601);
  // The most frequent characters of classical prose, then a long tail.
  const char32_t top[] = {U'之', U'不', U'也', U'而', U'以', U'其', U'人', U'子', U'者', U'曰'};
  const double topShare[] = {0.040, 0.020, 0.016, 0.016, 0.015, 0.014, 0.012, 0.011, 0.010, 0.010};
  std::vector<char32_t> chars(std::begin(top), std::end(top));
  std::vector<double> weights(std::begin(topShare), std::end(topShare));
  // The share left for the tail is 1 minus the ten top shares, 1 − 0.164 = 0.836.
  double rest = 1.0;
  for (double w : topShare) rest -= w;
  std::vector<double> tail;
  double sum = 0;
  // Adds tail characters until there are 6000 in all (10 top plus 5990 tail); r still advances
  // when a character is skipped as a duplicate.
  for (int r = 1; chars.size() < 6000; ++r) {
    // Steps through CJK code points from 0x4E00 by 7919, modulo 20000, so neighbouring ranks land
    // far apart.
    char32_t c = 0x4E00 + char32_t((r * 7919) % 20000);
    if (std::find(chars.begin(), chars.end(), c) != chars.end()) continue;
    chars.push_back(c);
    // Tail weights fall off as 1/(r+8), so rank 1 gets 1/9.
    tail.push_back(1.0 / (r + 8));
    sum += tail.back();
  }
  // Scales the tail so its weights add up to exactly the remaining share.
  for (double t : tail) weights.push_back(rest * t / sum);
  std::discrete_distribution<int> pick(weights.begin(), weights.end());
  std::uniform_int_distribution<int> length(20, 120);

  const int categories = 4, books = 40, volumes = 50;
  // Pages are spread evenly over 4 × 40 × 50 = 8000 volumes, rounded down and at least 1: the
  // default 390000 gives 48 per volume, 384000 pages.
  const int perVolume = std::max(1, pages / (categories * books * volumes));
  std::vector<tenseki::PageRecord> records;
  std::vector<CatalogueEntry> entries;
  int volumeNumber = 0;
  for (int c = 0; c < categories; ++c) {
    CatalogueEntry e;
    // Levels 1, 2 and 3 are category, book and volume; each entry starts at the next record to be
    // pushed (one-based) and counts every page beneath it.
    tenseki::MakeEntry(u"部" + std::u16string(1, char16_t(u'甲' + c)), 1,
                       int32_t(records.size()) + 1, books * volumes * perVolume, 1, e);
    entries.push_back(e);
    for (int b = 0; b < books; ++b) {
      tenseki::MakeEntry(u"書" + tenseki::Utf8ToUtf16(std::to_string(b + 1)), 2,
                         int32_t(records.size()) + 1, volumes * perVolume, 1, e);
      entries.push_back(e);
      for (int v = 0; v < volumes; ++v) {
        ++volumeNumber;
        tenseki::MakeEntry(u"巻" + tenseki::Utf8ToUtf16(std::to_string(v + 1)), 3,
                           int32_t(records.size()) + 1, perVolume, 1, e);
        entries.push_back(e);
        for (int p = 1; p <= perVolume; ++p) {
          std::string text;
          for (int n = length(rng); n > 0; --n) tenseki::AppendUtf8(text, chars[pick(rng)]);
          std::string html = "<html><head><title>t</title></head><body><table><tr><TD>";
          // Odd pages put the text in the second cell and even pages in the first, so both table
          // layouts are searched.
          html += p % 2 ? "" : text;
          html += "</TD><TD>";
          html += p % 2 ? text : "";
          html += "</TD></tr></table></body></html>";
          char name[32];
          // Record names are the running volume number, a backslash and the four-digit page, e.g.
          // 3\0007.htm.
          std::snprintf(name, sizeof name, "%d\\%04d.htm", volumeNumber, p);
          records.push_back({name, ByteString(html.begin(), html.end())});
        }
      }
    }
  }
  std::string error;
  // The catalogue is written only after the data set was written.
  if (!tenseki::WriteDataSet(folder, records, {}, &error) ||
      !tenseki::WriteCatalogue(folder + "/kvr.dir", entries, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Runs without a display unless a platform was chosen in the environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QString data;
  int synthetic = 390000;
  int range = 1;
  QStringList queries;
  QStringList args = app.arguments().mid(1);
  // A flag missing its value, or any other word, becomes a query; a non-numeric value reads as 0.
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--data") && i + 1 < args.size())
      data = args[++i];
    else if (args[i] == QLatin1String("--synthetic") && i + 1 < args.size())
      synthetic = args[++i].toInt();
    else if (args[i] == QLatin1String("--range") && i + 1 < args.size())
      range = args[++i].toInt();
    else
      queries << args[i];
  }
  if (data.isEmpty()) {
    // The folder name carries the page count, so data sets of different sizes are built and reused
    // side by side.
    data = QCoreApplication::applicationDirPath() + QStringLiteral("/../synthetic-%1").arg(synthetic);
    // An existing kvr.dir means the set was already built, and it is reused.
    if (!QFileInfo::exists(data + QStringLiteral("/kvr.dir"))) {
      QDir().mkpath(data);
      QElapsedTimer build;
      build.start();
      std::fprintf(stderr, "building %d synthetic pages into %s ...\n", synthetic, qPrintable(data));
      if (!BuildSynthetic(QFile::encodeName(data).toStdString(), synthetic)) return 1;
      std::fprintf(stderr, "built in %.1f s\n", build.elapsed() / 1000.0);
    }
  }
  if (queries.isEmpty())
    queries = {QStringLiteral("之"), QStringLiteral("之*也"), QStringLiteral("不 之"),
               QStringLiteral("而?之"), QStringLiteral("其人")};

  tenseki::platform::SetDataFolder(data);
  tenseki::platform::InstallCoreMessageHandler();
  tenseki::test::FakeHost host;
  CLeftForm panel(&host);
  panel.OnInitialUpdate();
  panel.resize(300, 720);
  panel.show();
  QApplication::processEvents();
  std::printf("data set: %s, %u records, %d catalogue entries, range slot %d\n", qPrintable(data),
              panel.m_index.Store().GetRecordCount(), panel.m_nNextEntry - 1, range);
  // The range slot is truncated to 16 bits and applies to every search below.
  panel.m_nScopeEntry = static_cast<uint16_t>(range);
  auto* field = static_cast<QLineEdit*>(panel.Control(IDC_KEYWORD));

  std::printf("%-10s %10s %10s %12s %12s %12s %12s\n", "query", "pages", "query ms", "panel ms",
              "first list", "rows shown", "hit page ms");
  for (const QString& q : queries) {
    std::vector<double> core, total;
    // Five runs per query; after sorting, element 2 is the median.
    for (int run = 0; run < 5; ++run) {
      std::u16string buffer = q.toStdU16String();
      QElapsedTimer t;
      t.start();
      // Times the index search alone, then the whole panel search, which reads the query from the
      // keyword field.
      panel.m_index.AndSearch(buffer, true, true);
      core.push_back(t.nsecsElapsed() / 1e6);
      field->setText(q);
      t.restart();
      panel.OnSearch();
      total.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(core.begin(), core.end());
    std::sort(total.begin(), total.end());
    QElapsedTimer t;
    t.start();
    // The first list page is timed once, after the last run.
    panel.ShowListPage();
    double list = t.nsecsElapsed() / 1e6;
    // The hit page of the first row: rendering, marking and writing its file.
    double page = 0;
    if (panel.m_listResults->RowCount() > 0) {
      t.restart();
      // Selecting the first row is what shows its hit page, so this is timed as that page.
      panel.m_listResults->setCurrentItem(panel.m_listResults->topLevelItem(0));
      page = t.nsecsElapsed() / 1e6;
    }
    std::printf("%-10s %10zu %10.1f %12.1f %12.1f %12d %12.1f\n", qPrintable(q),
                panel.m_vecResults.size(), core[2], total[2], list, panel.m_listResults->RowCount(),
                page);
  }
  return 0;
}
