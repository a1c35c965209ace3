// Screenshots of the search options and view options in the real reader window on
// a collection (run under an X server by scripts/screenshots.sh --only scholar-view): the
// search tab with exclusion and near-by set and a hit page with its marks, a 論語
// page in its stored, traditional and Japanese forms, punctuation hidden, and the
// saved-searches window.
//   scholar_view_screens OUTDIR DATA_DIR
#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

#include "panel/htmlctrl.h"
#include "panel/leftform.h"
#include "panel/sortlistctrl.h"
#include "shell/bookview.h"
#include "shell/readeraids.h"
#include "shell/savedsearchdlg.h"
#include "shell/st_splitterwnd.h"
#include "shell/viewoptions.h"
#include "support/screens.h"

namespace {
using tenseki::test::Wait;
QString g_out;

void Shot(const QString& name, const QRect& area = {}) { tenseki::test::Shot(g_out, name, area); }
QRect Frame(QWidget* w) { return w->frameGeometry(); }
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  g_out = tenseki::test::OutputFolder(argc, argv, 2, "scholar_view_screens OUTDIR DATA_DIR");
  if (g_out.isEmpty()) return 2;

  CBookApp theApp;
  CMainFrame* frame = tenseki::test::StartReader(theApp, QString::fromLocal8Bit(argv[2]));
  if (!frame) return 1;
  CLeftForm* panel = frame->m_pLeftForm;
  tenseki::shell::CReaderAids* aids = frame->m_pReaderAids;
  frame->setGeometry(0, 0, 1400, 900);
  frame->m_wndSplitter->setSizes({380, 1020});
  Wait(1500);

  // 子 near 學 (within 3) in 論語, leaving out the pages that hold 孝.
  panel->m_treeContents->SelectItem(panel->m_treeContents->FindSlot(2));
  panel->m_tabPanel->setCurrentIndex(1);
  panel->m_radNear->setChecked(true);
  panel->m_spinNear->setValue(3);
  panel->ControlAs<QLineEdit>(IDC_EXCLUDE)->setText(QStringLiteral("孝"));
  panel->m_htmlInput->setText(QStringLiteral("子 學"));
  panel->OnSearch();
  Wait(500);
  panel->m_listResults->setCurrentItem(panel->m_listResults->topLevelItem(0));
  Wait(2500);
  Shot("scholar-near-exclude.png", Frame(frame));

  // A 論語 page in each form, and without punctuation.
  panel->m_tabPanel->setCurrentIndex(0);
  panel->m_treeContents->SelectItem(panel->m_treeContents->FindSlot(3));
  Wait(2000);
  const QRect page(frame->m_pBookView->mapToGlobal(QPoint(0, 0)), QSize(frame->m_pBookView->width(), 520));
  const std::pair<int, const char*> views[] = {
      {tenseki::shell::ID_VIEW_FORM_STORED, "view-forms-stored.png"},
      {tenseki::shell::ID_VIEW_FORM_TRADITIONAL, "view-forms-traditional.png"},
      {tenseki::shell::ID_VIEW_FORM_JAPANESE, "view-forms-japanese.png"},
      {tenseki::shell::ID_VIEW_PUNCTUATION, "view-punctuation-off.png"},
  };
  for (const auto& [command, name] : views) {
    frame->RunCommand(command);
    Wait(2000);
    Shot(name, page);
  }
  frame->RunCommand(tenseki::shell::ID_VIEW_PUNCTUATION);
  frame->RunCommand(tenseki::shell::ID_VIEW_FORM_STORED);

  // The saved-searches window with two searches.
  tenseki::shell::CSavedSearchDlg::SetHooksForTesting(
      {[](const QString&) { return QStringLiteral("論語 子と學 近接"); }, {}, {}});
  frame->RunCommand(tenseki::shell::ID_SEARCH_SAVE);
  panel->ControlAs<QRadioButton>(IDC_AND)->setChecked(true);
  panel->ControlAs<QLineEdit>(IDC_EXCLUDE)->clear();
  panel->m_treeContents->SelectItem(panel->m_treeContents->FindSlot(42));
  panel->m_htmlInput->setText(QStringLiteral("關關"));
  panel->OnSearch();
  tenseki::shell::CSavedSearchDlg::SetHooksForTesting(
      {[](const QString&) { return QStringLiteral("詩經 關關"); }, {}, {}});
  frame->RunCommand(tenseki::shell::ID_SEARCH_SAVE);
  tenseki::shell::CSavedSearchDlg::SetHooksForTesting({});
  aids->ShowSavedSearches();
  tenseki::shell::CSavedSearchDlg* list = aids->SavedSearchList();
  list->move(300, 250);
  list->List()->setCurrentItem(list->List()->topLevelItem(0));
  Wait(1000);
  Shot("scholar-saved-searches.png", Frame(list));

  QApplication::closeAllWindows();
  theApp.ExitInstance();
  return 0;
}
