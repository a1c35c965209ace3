// Takes screenshots of the real reader window (run under an X server by
// scripts/screenshots.sh): splash, contents, search with a marked hit page,
// the context menu, the toolbar, the 表示 menu, print preview and the About box,
// on the data set in DATA_DIR (the default collection) or a three-page fixture.
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QListWidget>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QToolBar>
#include <QToolTip>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <functional>
#include <vector>

#include "panel/htmlctrl.h"
#include "panel/leftform.h"
#include "panel/sortlistctrl.h"
#include "reader_data.h"
#include "shell/book.h"
#include "shell/bookview.h"
#include "shell/commands.h"
#include "shell/mainfrm.h"
#include "shell/scrolltoolbar.h"
#include "shell/splash.h"
#include "support/screens.h"

namespace {
QString g_out;
void Shot(const QString& name, const QRect& area = {}) { tenseki::test::Shot(g_out, name, area); }
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  g_out = tenseki::test::OutputFolder(argc, argv, 1, "shell_screens OUTDIR [DATA_DIR [KEYWORD]]");
  if (g_out.isEmpty()) return 2;
  QTemporaryDir temp;
  const bool fixture = argc <= 2;
  const QString data = fixture ? temp.path() : QString::fromLocal8Bit(argv[2]);
  if (fixture && !tenseki::shelltest::WriteReaderDataSet(data)) return 1;
  const QString keyword = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("學");

  CBookApp theApp;
  CMainFrame* frame = tenseki::test::StartReader(theApp, data, /*splash=*/true);
  if (!frame) return 1;
  CLeftForm* panel = frame->m_pLeftForm;

  std::vector<std::pair<int, std::function<void()>>> steps = {
      {4500, [] { Shot("splash.png"); }},
      {100, [&] {
         CSplashWnd::HideSplash();
         // The fixture's whole tree; a collection's first volume (the same slot)
         // with the categories and books above it.
         QTreeWidgetItem* volume = panel->m_treeContents->FindSlot(tenseki::shelltest::kVolume1);
         if (fixture) panel->m_treeContents->expandAll();
         for (QTreeWidgetItem* up = volume ? volume->parent() : nullptr; up; up = up->parent())
           up->setExpanded(true);
         panel->m_treeContents->SelectItem(volume);
       }},
      {1500, [&] { frame->RunCommand(ID_NEXT_PAGE); }},
      {1500, [] { Shot("contents.png"); }},
      {100, [&] {
         QRect bar = frame->m_wndToolBar->geometry();
         Shot("toolbar.png", QRect(frame->mapToGlobal(bar.topLeft()), bar.size()));
       }},
      {100, [&] {
         QPoint inView = frame->m_pBookView->mapToGlobal(QPoint(200, 160));
         QCursor::setPos(inView);
         frame->m_pBookView->SelectAll();
       }},
      {600, [&] { frame->m_pBookView->ShowContextMenu(); }},
      {800, [] { Shot("context-menu.png"); }},
      {100, [&] {
         if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
         panel->m_tabPanel->setCurrentIndex(1);
         panel->m_htmlInput->setText(keyword);
         panel->OnSearch();
       }},
      {800, [&] { panel->m_listResults->setCurrentItem(panel->m_listResults->topLevelItem(0)); }},
      {1500, [&] { frame->RunCommand(ID_NEXT_HIT); }},
      {1500, [] { Shot("search.png"); }},
      // The 表示 menu open, with its keys beside the items.
      {100, [&] {
         QMenuBar* bar = frame->menuBar();
         bar->setActiveAction(bar->actions().at(2));
       }},
      {800, [] { Shot("menu-view.png"); }},
      {100, [&] {
         if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
       }},
      // Print preview of the hit page (its dialog runs its own event loop; the
      // steps after it go on inside that loop).
      {300, [&] { frame->RunCommand(ID_PRINT_SETUP); }},
      // Qt's own dialog speaks Japanese: show one of its buttons' tooltips.
      {9000, [] {
         auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
         QToolBar* bar = preview ? preview->findChild<QToolBar*>() : nullptr;
         if (!bar || bar->actions().isEmpty()) return;
         QAction* action = bar->actions().last();
         if (QWidget* button = bar->widgetForAction(action))
           QToolTip::showText(button->mapToGlobal(QPoint(0, button->height())), action->toolTip(), button);
       }},
      {1000, [] { Shot("print-preview.png"); }},
      {100, [] {
         if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
       }},
      {100, [&] {
         auto* about = new CAboutDlg(frame);
         about->setAttribute(Qt::WA_DeleteOnClose);
         about->show();
       }},
      {1000, [] { Shot("about.png"); }},
      {100, [&] { QApplication::closeAllWindows(); }},
  };
  int rc = tenseki::test::RunSteps(steps);
  theApp.ExitInstance();
  return rc;
}
