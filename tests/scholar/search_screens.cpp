// Screenshots of searching as a Japanese reader does, in the real reader window
// on a collection (run under an X server by scripts/screenshots.sh --only search): a
// fresh window's first search over the whole collection, a search typed in a
// Japanese form with the forms it searched, and the hit page of a long phrase.
//   search_screens OUTDIR DATA_DIR
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <cstdio>

#include "panel/htmlctrl.h"
#include "panel/leftform.h"
#include "panel/scholar.h"
#include "panel/sortlistctrl.h"
#include "shell/book.h"
#include "shell/mainfrm.h"
#include "shell/scholar_commands.h"
#include "shell/st_splitterwnd.h"
#include "support/screens.h"

namespace {
using tenseki::test::Wait;
using tenseki::test::WaitFor;
QString g_out;

void Shot(const QString& name, const QRect& area) { tenseki::test::Shot(g_out, name, area); }

// Searches the keyword as typed and shows the first row's hit page.
void Search(CLeftForm* panel, const QString& keyword) {
  panel->m_tabPanel->setCurrentIndex(1);
  panel->m_htmlInput->setText(keyword);
  panel->OnSearch();
  if (panel->m_listResults->topLevelItemCount() > 0)
    panel->m_listResults->setCurrentItem(panel->m_listResults->topLevelItem(0));
  Wait(3000);
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  g_out = tenseki::test::OutputFolder(argc, argv, 2, "search_screens OUTDIR DATA_DIR");
  if (g_out.isEmpty()) return 2;

  CBookApp theApp;
  CMainFrame* frame = tenseki::test::StartReader(theApp, QString::fromLocal8Bit(argv[2]));
  if (!frame) return 1;
  CLeftForm* panel = frame->m_pLeftForm;
  frame->setGeometry(0, 0, 1600, 1000);
  frame->m_wndSplitter->setSizes({420, 1180});
  Wait(1500);

  // A fresh window: the range is the whole collection.
  Search(panel, QStringLiteral("明月"));
  Shot("search-whole-collection.png", frame->frameGeometry());

  // 気 typed with a Japanese input method, and the forms it searched.
  bool forms = false;
  QObject::connect(frame->m_pScholar, &CScholar::QueryRunReady, [&] { forms = true; });
  frame->RunCommand(ID_SCHOLAR_QUERY_RUN);
  frame->resizeDocks({frame->m_pScholarDock}, {360}, Qt::Horizontal);
  Search(panel, QStringLiteral("気"));
  WaitFor([&] { return forms; });
  Wait(1000);
  Shot("search-japanese-form.png", frame->frameGeometry());
  frame->m_pScholarDock->close();

  // A long phrase: its hit page, every occurrence marked.
  Search(panel, QStringLiteral("春眠不覺曉處處聞啼鳥夜來風雨聲"));
  Shot("search-long-phrase.png", frame->frameGeometry());

  QApplication::closeAllWindows();
  theApp.ExitInstance();
  return 0;
}
