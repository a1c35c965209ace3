// Times the concordance of a search in-process, as a user meets it: the window
// opening, its first lines, the complete fill, the longest pause of the event
// loop while it fills, and re-sorting the full list.
//   scholar_concordance_timing --data DIR --range SLOT QUERY...
// Output: one line per query.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>

#include "panel/concordance.h"
#include "panel/htmlctrl.h"
#include "panel/leftform.h"
#include "panel/readerhost.h"
#include "panel/scholar.h"
#include "panel/sortlistctrl.h"
#include "platform/qt/platform.h"
#include "panel_fixture.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QString data;
  int range = 1;
  QStringList queries;
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == QStringLiteral("--data") && i + 1 < args.size()) data = args[++i];
    else if (args[i] == QStringLiteral("--range") && i + 1 < args.size()) range = args[++i].toInt();
    else queries << args[i];
  }
  if (data.isEmpty() || queries.isEmpty()) {
    std::fprintf(stderr, "usage: scholar_concordance_timing --data DIR [--range SLOT] QUERY...\n");
    return 2;
  }
  tenseki::platform::SetDataFolder(data);
  tenseki::platform::SetMessageBoxHook([](const QString& text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); });
  tenseki::test::FakeHost host;
  CLeftForm panel(&host);
  panel.OnInitialUpdate();
  panel.resize(400, 800);
  CScholar scholar(&panel, nullptr);
  scholar.Attach();

  std::printf("%-8s %7s %8s %10s %10s %11s %10s %12s %12s\n", "query", "pages", "lines", "search_ms",
              "open_ms", "first_ms", "full_ms", "max_pause_ms", "sort_left_ms");
  for (const QString& q : queries) {
    panel.m_treeContents->SelectItem(panel.m_treeContents->FindSlot(range));
    QCoreApplication::processEvents();
    static_cast<QLineEdit*>(panel.Control(IDC_KEYWORD))->setText(q);
    QElapsedTimer t;
    t.start();
    panel.OnSearch();
    const qint64 searchMs = t.elapsed();
    QCoreApplication::processEvents();

    // A 2 ms ticker: the longest gap between two ticks is the longest time the
    // window could not answer the user during the fill.
    qint64 last = 0, maxPause = 0;
    QElapsedTimer clock;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      const qint64 now = clock.elapsed();
      maxPause = std::max(maxPause, now - last);
      last = now;
    });
    t.restart();
    clock.start();
    ticker.start(2);
    CConcordanceWnd* wnd = scholar.OpenConcordance();
    const qint64 openMs = t.elapsed();
    if (!wnd) return 1;
    qint64 firstMs = -1;
    while (wnd->IsLoading()) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
      if (firstMs < 0 && !wnd->Lines().empty()) firstMs = t.elapsed();
    }
    const qint64 fullMs = t.elapsed();
    ticker.stop();
    if (firstMs < 0) firstMs = fullMs;
    t.restart();
    wnd->SetOrder(tenseki::scholar::ConcordanceOrder::Left);
    const qint64 sortMs = t.elapsed();
    wnd->SetOrder(tenseki::scholar::ConcordanceOrder::Collection);
    std::printf("%-8s %7zu %8zu %10lld %10lld %11lld %10lld %12lld %12lld\n", qPrintable(q), panel.m_vecResults.size(),
                wnd->Lines().size(), (long long)searchMs, (long long)openMs, (long long)firstMs, (long long)fullMs,
                (long long)maxPause, (long long)sortMs);
    std::fflush(stdout);
    wnd->close();
  }
  return 0;
}
