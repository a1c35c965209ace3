// Screenshots of the reading aids in the real window (run under an X server by
// scripts/screenshots.sh --only reader): a page and a hit page in vertical text, the dark
// theme, the bookmark list, the character information and the search history; the
// welcome page, the find bar, the readings of two characters and the settings.
//   reader_screens OUTDIR [DATA_DIR [KEYWORD]]
// Without DATA_DIR the small reader data set is written to a temporary folder.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QDir>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <cstdio>
#include <functional>
#include <vector>

#include "panel/contentstree.h"
#include "panel/history.h"
#include "panel/htmlctrl.h"
#include "panel/leftform.h"
#include "panel/sortlistctrl.h"
#include "reader_data.h"
#include "shell/book.h"
#include "shell/bookview.h"
#include "shell/commands.h"
#include "shell/mainfrm.h"
#include "shell/readeraids.h"
#include "shell/findbar.h"
#include "shell/preferencesdlg.h"
#include "shell/readercommands.h"
#include "support/screens.h"

using tenseki::shell::CReaderAids;
using tenseki::shell::ReadingStyle;

namespace {
QString g_out;
// With a window, only its frame is captured. Otherwise an empty rectangle leaves the area to
// tenseki::test::Shot.
void Shot(const QString& name, QWidget* window = nullptr) {
  tenseki::test::Shot(g_out, name, window ? window->frameGeometry() : QRect());
}

// The row of the list page shown with the most occurrences on its page.
QTreeWidgetItem* RichestRow(CLeftForm* panel) {
  // bestCount starts at -1, so a row whose count is 0 can still be chosen. It is null only when
  // the list is empty.
  QTreeWidgetItem* best = nullptr;
  int bestCount = -1;
  for (int i = 0; i < panel->m_listResults->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = panel->m_listResults->topLevelItem(i);
    // Each listed row keeps its record number under Qt::UserRole and is matched against every
    // result row. The strict comparison keeps the first-listed row on a tie.
    const int record = item->data(0, Qt::UserRole).toInt();
    for (const SearchNodeTag& row : panel->m_vecResults)
      if (int(row.record) == record && int(row.count) > bestCount) {
        best = item;
        bestCount = int(row.count);
      }
  }
  return best;
}
}  // namespace

int main(int argc, char** argv) {
  // Qt WebEngine requires this attribute to be set before the QApplication is built.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  g_out = tenseki::test::OutputFolder(argc, argv, 1, "reader_screens OUTDIR [DATA_DIR [KEYWORD]]");
  // OutputFolder gives an empty path on bad arguments. Exit code 2 marks a usage error, and 1
  // marks a failed setup.
  if (g_out.isEmpty()) return 2;
  // temp lives until main returns, so the written data set stays on disk for every step.
  QTemporaryDir temp;
  QString data = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path();
  // The data set is written only when DATA_DIR was not given.
  if (argc <= 2 && !tenseki::shelltest::WriteReaderDataSet(data)) return 1;
  const QString keyword = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("學");

  CBookApp theApp;
  CMainFrame* frame = tenseki::test::StartReader(theApp, data);
  if (!frame) return 1;
  CLeftForm* panel = frame->m_pLeftForm;
  CReaderAids* aids = frame->m_pReaderAids;
  int hitRecord = -1;

  // The steps run in order through RunSteps and share frame, panel, aids and hitRecord by
  // reference. Each step relies on what earlier ones left: the chosen search range, the selected
  // hit, the current page, and the open dialogs.
  std::vector<std::pair<int, std::function<void()>>> steps = {
      {2500, [] { Shot("reader-welcome.png"); }},
      {100,
       [&] {
         // A fresh ReadingStyle keeps every default except vertical text.
         ReadingStyle s;
         s.vertical = true;
         aids->SetStyle(s);
         // The top-level node with the most hit pages is the search range.
         CContentsTree* tree = panel->m_treeContents;
         QTreeWidgetItem* best = nullptr;
         size_t most = 0;
         // Runs one search per top-level node and keeps the node with the most result rows. Ties
         // keep the earlier node, and with no hits at all the last node stays selected.
         for (int i = 0; i < tree->topLevelItemCount(); ++i) {
           tree->SelectItem(tree->topLevelItem(i));
           panel->m_htmlInput->setText(keyword);
           panel->OnSearch();
           if (panel->m_vecResults.size() > most) {
             most = panel->m_vecResults.size();
             best = tree->topLevelItem(i);
           }
         }
         if (best) tree->SelectItem(best);
         // The search is repeated after selecting the best node, so the result list reflects that
         // range rather than the last one tried.
         panel->m_tabPanel->setCurrentIndex(1);
         panel->m_htmlInput->setText(keyword);
         panel->OnSearch();
       }},
      {1000,
       [&] {
         // With no results, nothing is selected and hitRecord stays -1.
         if (QTreeWidgetItem* row = RichestRow(panel)) {
           hitRecord = row->data(0, Qt::UserRole).toInt();
           panel->m_listResults->setCurrentItem(row);
         }
       }},
      {2000, [&] { frame->RunCommand(ID_NEXT_HIT); }},
      {1500, [] { Shot("reader-vertical-hits.png"); }},
      {100,
       [&] {
         // Copying the current style keeps vertical text; only the theme changes.
         ReadingStyle s = aids->Styler()->Style();
         s.dark = true;
         aids->SetStyle(s);
       }},
      {1500, [] { Shot("reader-vertical-dark.png"); }},
      {100,
       [&] {
         ReadingStyle s = aids->Styler()->Style();
         s.dark = false;
         aids->SetStyle(s);
         // The page after the hit page, as a plain page; both get bookmarks.
         auto at = aids->CurrentPosition();
         // Slot 0 means no page is shown. When there is no next page, GoTo fails and the current
         // page is kept.
         if (at.slot != 0 && !aids->GoTo(at.slot, at.page + 1)) aids->GoTo(at.slot, at.page);
       }},
      {1500,
       [&] {
         auto at = aids->CurrentPosition();
         const QString path = aids->VolumePath(at.slot);
         aids->Bookmarks().Add(tenseki::shell::MakeBookmark(
             at.slot, at.page, path, QStringLiteral("月の詩をあとで読み返す")));
         // The second bookmark points one page back, so the list shows two entries.
         aids->Bookmarks().Add(tenseki::shell::MakeBookmark(
             at.slot, at.page - 1, path, QStringLiteral("注の読み方を確かめる")));
         Shot("reader-vertical-page.png");
         aids->ShowBookmarkList();
       }},
      {1000, [&] { Shot("reader-bookmarks.png", aids->BookmarkList()); }},
      {100,
       [&] {
         aids->BookmarkList()->close();
         // Walks the page's text nodes and selects the first character in U+4E00..U+9FFF, giving
         // the character-information window a selection to report.
         frame->m_pBookView->page()->runJavaScript(QStringLiteral(
             "(function(){var r=document.createRange();var "
             "w=document.createTreeWalker(document.body,"
             "NodeFilter.SHOW_TEXT);var n;while((n=w.nextNode())){var "
             "i=n.data.search(/[\\u4e00-\\u9fff]/);"
             "if(i>=0){r.setStart(n,i);r.setEnd(n,i+1);var s=getSelection();s.removeAllRanges();"
             "s.addRange(r);return;}}})()"));
       }},
      {800, [&] { aids->ShowCharacterInfo(); }},
      {1000, [&] { Shot("reader-charinfo.png", aids->CharInfo()); }},
      {100,
       [&] {
         // The field and the shown character are set together, so the window displays the
         // keyword's readings.
         aids->CharInfo()->Field()->setText(keyword);
         aids->CharInfo()->ShowCharacter(keyword);
       }},
      {800, [&] { Shot("reader-charinfo-readings.png", aids->CharInfo()); }},
      {100,
       [&] {
         aids->CharInfo()->close();
         frame->RunCommand(ID_FIND_IN_PAGE);
         // Only the first character is typed, so the find bar has one character to match.
         aids->FindBar()->Field()->setText(keyword.left(1));
       }},
      {1200, [] { Shot("reader-findbar.png"); }},
      {100,
       [&] {
         aids->FindBar()->Close();
         // The dialog deletes itself when closed. Its object name lets the next step find it,
         // since this pointer is local.
         auto* settings = new tenseki::shell::CPreferencesDlg(aids->Styler()->Style(), frame);
         settings->setAttribute(Qt::WA_DeleteOnClose);
         settings->setObjectName(QStringLiteral("screenSettings"));
         settings->show();
       }},
      {1000,
       [&] {
         auto* settings = frame->findChild<QWidget*>(QStringLiteral("screenSettings"));
         Shot("reader-preferences.png", settings);
         // findChild may return null. Shot then falls back to an empty rectangle.
         if (settings) settings->close();
       }},
      {100,
       [&] {
         // Two more searches with other options, for the history.
         panel->ControlAs<QRadioButton>(IDC_OR)->setChecked(true);
         // Each OnSearch records an entry, so the history gains an OR search, then a notes-scope
         // AND search without variants.
         panel->m_htmlInput->setText(QStringLiteral("秋風 落葉"));
         panel->OnSearch();
         panel->m_radScope[2]->setChecked(true);
         panel->OnScopeNotes();
         panel->ControlAs<QRadioButton>(IDC_AND)->setChecked(true);
         panel->m_chkVariants->setChecked(false);
         panel->m_htmlInput->setText(QStringLiteral("一作"));
         panel->OnSearch();
         panel->m_htmlInput->clear();
         aids->History()->ShowAll();
       }},
      {1000, [&] { Shot("reader-history.png"); }},
      {100, [&] { QApplication::closeAllWindows(); }},
  };
  int rc = tenseki::test::RunSteps(steps);
  // ExitInstance runs before returning, whatever RunSteps reported.
  theApp.ExitInstance();
  (void)hitRecord;
  return rc;
}
