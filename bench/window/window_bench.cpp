// Times the reader's window as a user feels it: from the event (a click, a
// command) to the rows shown or the page loaded in the web view, wall and CPU
// time of this process (the web view's renderer is a process of its own; its
// time shows in the wall figure only).
//   tenseki-window-bench --data DIR [--runs N] [QUERY...]
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "core/catalogue.h"
#include "panel/contentstree.h"
#include "panel/leftform.h"
#include "panel/sortlistctrl.h"
#include "shell/book.h"
#include "shell/bookview.h"
#include "shell/commands.h"
#include "shell/mainfrm.h"

namespace {

double CpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Sample {
  double wall = 0, cpu = 0;
};

struct Figures {
  std::vector<double> wall, cpu;
  void Add(Sample s) {
    wall.push_back(s.wall);
    cpu.push_back(s.cpu);
  }
  static double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }
  static double Max(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
  }
};

// Runs `action` and waits until `done` holds or, when `load` is set, the web
// view reports a load finished (a jump within the page shown may report only a
// changed address); then lets pending events (painting) run.
Sample Time(CMainFrame* frame, const std::function<void()>& action, bool load,
            const std::function<bool()>& done = {}) {
  QSignalSpy loaded(frame->m_pBookView, &QWebEngineView::loadFinished);
  QSignalSpy moved(frame->m_pBookView, &QWebEngineView::urlChanged);
  const QUrl before = frame->m_pBookView->url();
  QElapsedTimer wall;
  const double cpu0 = CpuMs();
  wall.start();
  action();
  if (load) {
    for (int i = 0; i < 30000 && loaded.isEmpty(); ++i) {
      if (!moved.isEmpty()) {  // a jump within the same document reports no load
        const QUrl now = moved.last().at(0).toUrl();
        if (now.adjusted(QUrl::RemoveFragment) == before.adjusted(QUrl::RemoveFragment)) break;
      }
      QTest::qWait(1);
    }
  } else if (done) {
    for (int i = 0; i < 3000 && !done(); ++i) QTest::qWait(1);
  }
  QCoreApplication::processEvents();
  return {wall.nsecsElapsed() / 1e6, CpuMs() - cpu0};
}

void Print(const char* what, const Figures& f) {
  std::printf("%-28s %10.1f %10.1f %10.1f %10.1f %6zu\n", what, Figures::Median(f.wall),
              Figures::Median(f.cpu), Figures::Max(f.wall), Figures::Max(f.cpu), f.wall.size());
}

}  // namespace

int main(int argc, char** argv) {
  QElapsedTimer startWall;
  startWall.start();
  const double startCpu = CpuMs();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tenseki-window-bench"));

  QString data;
  int runs = 5;
  QStringList queries;
  const QStringList args = app.arguments().mid(1);
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--data") && i + 1 < args.size())
      data = args[++i];
    else if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
      runs = std::max(1, args[++i].toInt());
    else
      queries << args[i];
  }
  if (data.isEmpty()) {
    std::fprintf(stderr, "usage: tenseki-window-bench --data DIR [--runs N] [QUERY...]\n");
    return 2;
  }
  if (queries.isEmpty())
    queries = {QStringLiteral("明月"), QStringLiteral("春風"), QStringLiteral("之"),
               QStringLiteral("白雲 千里"), QStringLiteral("天*地"), QStringLiteral("気"),
               QStringLiteral("山 水"), QStringLiteral("不知")};

  // Where start-up time goes: the application object, the window built (data
  // set, catalogue, tree, web view), shown, and its first page loaded.
  std::vector<std::pair<const char*, Sample>> phases;
  auto phase = [&](const char* what) {
    phases.push_back({what, {startWall.nsecsElapsed() / 1e6, CpuMs() - startCpu}});
  };
  phase("application object");
  CBookApp reader;
  CommandLine cl;
  cl.splash = false;
  cl.dataFolder = data;
  if (!reader.InitInstance(cl)) return 1;
  phase("window built");
  CMainFrame* frame = reader.MainFrame();
  if (!QTest::qWaitForWindowExposed(frame)) std::fprintf(stderr, "the window was not exposed\n");
  phase("window shown");
  for (int i = 0; i < 30000 && frame->m_pBookView->url().isEmpty(); i += 5) QTest::qWait(5);
  QCoreApplication::processEvents();
  phase("first page loaded");
  const double startMs = startWall.nsecsElapsed() / 1e6, startCpuMs = CpuMs() - startCpu;
  CLeftForm* panel = frame->m_pLeftForm;
  if (!panel) {
    std::fprintf(stderr, "the reader has no panel\n");
    return 1;
  }
  std::printf("data set: %s, %u records\n", qPrintable(data), panel->m_index.Store().GetRecordCount());
  std::printf("%-28s %10s %10s %10s %10s %6s\n", "step", "wall ms", "cpu ms", "max wall", "max cpu",
              "runs");
  std::printf("%-28s %10.1f %10.1f\n", "start -> window usable", startMs, startCpuMs);
  for (const auto& [what, at] : phases)
    std::printf("  %-26s %10.1f %10.1f   (from the start)\n", what, at.wall, at.cpu);

  auto* field = qobject_cast<QLineEdit*>(panel->Control(IDC_KEYWORD));
  if (!field) field = panel->m_editKeyword;
  Figures searchAll, rowAll, nextPage, nextHit, volume;
  std::printf("\nsearch -> rows shown, per query (median of %d)\n", runs);
  for (const QString& q : queries) {
    Figures search;
    for (int r = 0; r < runs; ++r) {
      field->setText(q);
      Sample s = Time(frame, [&] { QTest::mouseClick(panel->m_btnSearch, Qt::LeftButton); }, false,
                      [&] { return panel->m_listResults->RowCount() > 0; });
      search.Add(s);
      searchAll.Add(s);
    }
    char label[64];
    std::snprintf(label, sizeof label, "  %s (%d rows)", qPrintable(q), panel->m_listResults->RowCount());
    Print(label, search);
    const int rows = panel->m_listResults->RowCount();
    if (rows == 0) continue;
    // Result rows: the first few, each a hit page composed, written and loaded.
    for (int r = 0; r < std::min(rows, runs); ++r)
      rowAll.Add(Time(frame, [&] {
        panel->m_listResults->setCurrentItem(panel->m_listResults->topLevelItem(r));
      }, true));
    // On the last row's page: the next hit, a jump within the page shown.
    for (int r = 0; r < runs && frame->IsCommandEnabled(ID_NEXT_HIT); ++r)
      nextHit.Add(Time(frame, [&] { frame->RunCommand(ID_NEXT_HIT); }, true));
  }
  // Reading: volumes of at least runs + 1 pages, chosen in the contents tree,
  // then paged through and left for the next volume.
  Figures openVolume;
  int volumes = 0;
  for (int slot = 1; slot < panel->m_nNextEntry && volumes < runs; ++slot) {
    const CatalogueEntry& e = panel->m_catalogue[size_t(slot)];
    if (e.level != 3 || e.docNo <= runs) continue;
    QTreeWidgetItem* item = panel->m_treeContents->FindSlot(slot);
    if (!item) continue;
    ++volumes;
    slot += 50;  // volumes spread over the collection
    openVolume.Add(Time(frame, [&] { panel->m_treeContents->SelectItem(item); }, true));
    for (int r = 0; r < runs && frame->IsCommandEnabled(ID_NEXT_PAGE); ++r)
      nextPage.Add(Time(frame, [&] { frame->RunCommand(ID_NEXT_PAGE); }, true));
    if (frame->IsCommandEnabled(ID_NEXT_VOLUME))
      volume.Add(Time(frame, [&] { frame->RunCommand(ID_NEXT_VOLUME); }, true));
  }
  std::printf("\nall queries\n");
  Print("search -> rows shown", searchAll);
  Print("row -> hit page loaded", rowAll);
  Print("next hit (same page)", nextHit);
  Print("volume chosen -> page loaded", openVolume);
  Print("next page -> page loaded", nextPage);
  Print("next volume -> page loaded", volume);
  reader.ExitInstance();
  return 0;
}
