// Screenshots of the scholar tools in the real reader window on a collection
// (run under an X server by scripts/screenshots.sh --only scholar): the context column
// with the statistics beside the list, the statistics chart, the forms searched,
// the concordance, the 研究 menu, the citation format, a citation copied and a
// form unticked.
//   scholar_screens OUTDIR DATA_DIR [RANGE_SLOT QUERY]
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTreeWidgetItemIterator>
#include <QWebEnginePage>
#include <QDeadlineTimer>
#include <QDir>
#include <QDockWidget>
#include <QMenuBar>
#include <QProcess>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "panel/concordance.h"
#include "panel/htmlctrl.h"
#include "panel/leftform.h"
#include "panel/scholar.h"
#include "panel/sortlistctrl.h"
#include "panel/statistics.h"
#include "shell/book.h"
#include "shell/bookview.h"
#include "shell/citationdlg.h"
#include "shell/mainfrm.h"
#include "shell/scholar_commands.h"
#include "shell/splash.h"
#include "shell/st_splitterwnd.h"
#include "support/screens.h"

namespace {
using tenseki::test::Wait;
using tenseki::test::WaitFor;
QString g_out;

// TENSEKI_SHOTS (names joined by commas) takes only those screenshots.
bool Want(const QString& name) {
  const QString only = qEnvironmentVariable("TENSEKI_SHOTS");
  return only.isEmpty() || only.split(QLatin1Char(',')).contains(name);
}
void Shot(const QString& name, const QRect& area = {}) {
  if (Want(name)) tenseki::test::Shot(g_out, name, area);
}
QRect Frame(QWidget* w) { return w->frameGeometry(); }
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  g_out = tenseki::test::OutputFolder(argc, argv, 2, "scholar_screens OUTDIR DATA_DIR [RANGE_SLOT QUERY]");
  if (g_out.isEmpty()) return 2;
  const int range = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 94;
  const QString query = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("明月");

  CBookApp theApp;
  CMainFrame* frame = tenseki::test::StartReader(theApp, QString::fromLocal8Bit(argv[2]));
  if (!frame) return 1;
  CLeftForm* panel = frame->m_pLeftForm;
  CScholar* scholar = frame->m_pScholar;
  frame->setGeometry(0, 0, 1600, 1000);
  Wait(1500);

  // The search, its context column and the statistics beside the list.
  frame->m_wndSplitter->setSizes({560, 1040});
  panel->m_treeContents->SelectItem(panel->m_treeContents->FindSlot(range));
  panel->m_tabPanel->setCurrentIndex(1);
  panel->m_htmlInput->setText(query);
  frame->RunCommand(ID_SCHOLAR_STATISTICS);
  frame->resizeDocks({frame->m_pScholarDock}, {330}, Qt::Horizontal);
  bool contexts = false;
  QObject::connect(scholar, &CScholar::ListContextsReady, [&] { contexts = true; });
  const bool concordance = Want("scholar-concordance.png") || Want("scholar-concordance-opened.png");
  if (Want("scholar-results.png") || Want("scholar-results-pieces.png") || Want("scholar-statistics-chart.png") ||
      concordance) {
  panel->OnSearch();
  WaitFor([&] { return contexts; });
  panel->m_listResults->setColumnWidth(0, 50);
  panel->m_listResults->setColumnWidth(1, 60);
  panel->m_listResults->setColumnWidth(2, 110);
  panel->m_listResults->setColumnWidth(3, 45);
  panel->m_listResults->setColumnWidth(CScholar::kContextColumn, 260);
  panel->m_listResults->setCurrentItem(panel->m_listResults->topLevelItem(0));
  Wait(2000);
  Shot("scholar-results.png", Frame(frame));
  }

  // The same rows with the pieces their hits fall in: 作者 and 題名.
  frame->m_wndSplitter->setSizes({900, 700});
  panel->m_listResults->setColumnWidth(CScholar::kContextColumn, 190);
  panel->m_listResults->setColumnWidth(CSortListCtrl::kAuthorColumn, 70);
  panel->m_listResults->setColumnWidth(CSortListCtrl::kTitleColumn, 300);
  Wait(1500);
  Shot("scholar-results-pieces.png", Frame(frame));
  frame->m_wndSplitter->setSizes({560, 1040});

  // The statistics chart: occurrences per 10,000 characters in the range's
  // books, once the twins and authors are counted piece by piece.
  WaitFor([&] { return !scholar->StatisticsBusy(); });
  if (auto* tabs = qobject_cast<QTabWidget*>(frame->m_pScholarDock->widget()))
    if (auto* stats = qobject_cast<CStatisticsView*>(tabs->widget(0))) {
      frame->resizeDocks({frame->m_pScholarDock}, {620}, Qt::Horizontal);
      stats->Pages()->setCurrentIndex(CStatisticsView::PageNodeChart);
      Wait(1000);
      Shot("scholar-statistics-chart.png",
           QRect(frame->m_pScholarDock->mapToGlobal(QPoint(0, 0)), frame->m_pScholarDock->size()));
      stats->Pages()->setCurrentIndex(CStatisticsView::PageNodes);
      frame->resizeDocks({frame->m_pScholarDock}, {330}, Qt::Horizontal);
    }

  // The concordance, in left-context order, and a line opened in the reader.
  if (concordance) {
  CConcordanceWnd* wnd = scholar->OpenConcordance();
  wnd->setGeometry(180, 120, 1260, 760);
  WaitFor([&] { return !wnd->IsLoading(); });
  wnd->SetOrder(tenseki::scholar::ConcordanceOrder::Left);
  wnd->View()->selectRow(40);
  wnd->View()->scrollTo(wnd->View()->model()->index(30, 0), QAbstractItemView::PositionAtTop);
  Wait(800);
  Shot("scholar-concordance.png", Frame(wnd));
  wnd->OpenLine(40);
  wnd->close();
  Wait(2000);
  Shot("scholar-concordance-opened.png", Frame(frame));
  }

  // The forms searched, with their hits: 學而 in the first category, whose
  // books are written in both forms.
  bool forms = false;
  QObject::connect(scholar, &CScholar::QueryRunReady, [&] { forms = true; });
  panel->m_treeContents->SelectItem(panel->m_treeContents->FindSlot(1));
  panel->m_htmlInput->setText(QStringLiteral("學而"));
  frame->RunCommand(ID_SCHOLAR_QUERY_RUN);
  panel->OnSearch();
  WaitFor([&] { return forms; });
  Wait(800);
  Shot("scholar-forms.png", QRect(frame->m_pScholarDock->mapToGlobal(QPoint(0, 0)), frame->m_pScholarDock->size()));

  // The 研究 menu.
  for (QAction* a : frame->menuBar()->actions())
    if (a->text() == QStringLiteral("研究(&R)")) {
      frame->menuBar()->setActiveAction(a);
      break;
    }
  Wait(800);
  if (QApplication::activePopupWidget()) Shot("scholar-menu.png", Frame(frame).intersected(QRect(0, 0, 900, 400)));
  if (QWidget* popup = QApplication::activePopupWidget()) popup->close();

  // The citation format with its preview.
  auto* dialog = new CCitationFormatDlg(frame);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->move(500, 300);
  dialog->show();
  Wait(800);
  Shot("scholar-citation-format.png", Frame(dialog));
  dialog->close();

  // 雲 unticked under 云 and searched again: the forms and their hits.
  if (Want("scholar-forms-unticked.png")) {
    auto* view = static_cast<CQueryRunView*>(static_cast<QTabWidget*>(frame->m_pScholarDock->widget())->widget(1));
    panel->m_treeContents->SelectItem(panel->m_treeContents->FindSlot(range));
    panel->m_htmlInput->setText(QStringLiteral("云"));
    forms = false;
    panel->OnSearch();
    WaitFor([&] { return forms; });
    for (QTreeWidgetItemIterator it(view->Tree()); *it; ++it)
      if (CQueryRunView::FormOf(*it) == 0x96F2) (*it)->setCheckState(0, Qt::Unchecked);
    forms = false;
    panel->m_htmlInput->setText(QStringLiteral("云"));
    panel->OnSearch();
    WaitFor([&] { return forms; });
    Wait(800);
    Shot("scholar-forms-unticked.png", Frame(frame));
  }

  // A citation copied from 王維「山居秋暝」, shown as it lands in the clipboard.
  if (Want("scholar-citation.png")) {
    panel->m_treeContents->SelectItem(panel->m_treeContents->FindSlot(range));
    panel->m_htmlInput->setText(QStringLiteral("空山新雨後"));
    contexts = false;
    panel->OnSearch();
    WaitFor([&] { return contexts; });
    panel->m_listResults->setCurrentItem(panel->m_listResults->topLevelItem(0));
    Wait(2500);
    WaitFor([&] {
      frame->m_pBookView->page()->runJavaScript(
          QStringLiteral("window.getSelection().removeAllRanges(); window.find('空山新雨後');"));
      Wait(300);
      return !frame->m_pBookView->page()->selectedText().isEmpty();
    });
    frame->RunCommand(ID_EDIT_COPY_CITATION);
    auto* shown = new QPlainTextEdit(QApplication::clipboard()->text());
    shown->setWindowTitle(QStringLiteral("クリップボードの内容（出典付きでコピー）"));
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->setGeometry(700, 520, 640, 160);
    QFont font = shown->font();
    font.setPointSize(14);
    shown->setFont(font);
    shown->show();
    Wait(1000);
    Shot("scholar-citation.png", Frame(frame));
    shown->close();
  }

  QApplication::closeAllWindows();
  theApp.ExitInstance();
  return 0;
}
