// The scholar tools in the real reader window (browser engine offscreen): the
// menus and commands, the citation copy, the dock, and a concordance line
// opening its hit page in the reading view.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDockWidget>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QWebEnginePage>

#include "frame_fixture.h"
#include "panel/concordance.h"
#include "panel/htmlctrl.h"
#include "panel/leftform.h"
#include "panel/scholar.h"
#include "panel/sortlistctrl.h"
#include "panel/statistics.h"
#include "scholar/citation.h"
#include "shell/citationdlg.h"
#include "shell/commands.h"
#include "shell/scholar_commands.h"

using namespace tenseki::shelltest;

namespace {

class ScholarWindowTest : public MainFrameTest {
 protected:
  CLeftForm* Panel() { return frame->m_pLeftForm; }
  bool Enabled(int id) {
    QCoreApplication::processEvents();
    frame->UpdateCommandUI();
    return frame->IsCommandEnabled(id);
  }
  void Search(int slot, const QString& keyword) {
    Panel()->m_treeContents->SelectItem(Panel()->m_treeContents->FindSlot(slot));
    QCoreApplication::processEvents();
    qobject_cast<CHtmlCtrl*>(Panel()->Control(IDC_KEYWORD))->setText(keyword);
    Panel()->OnSearch();
  }
  // Waits for the reading view to show address (path and fragment) and selects all of it.
  void SelectAllOf(const QString& path) {
    ASSERT_TRUE(WaitFor([&] { return frame->m_pBookView->url().toLocalFile() == path; }));
    QSignalSpy loaded(frame->m_pBookView, &QWebEngineView::loadFinished);
    if (frame->m_pBookView->page()->selectedText().isEmpty()) loaded.wait(3000);
    frame->m_pBookView->SelectAll();
    ASSERT_TRUE(WaitFor([&] { return !frame->m_pBookView->page()->selectedText().isEmpty(); }));
  }
  QString CopyCitation() {
    QApplication::clipboard()->clear();
    EXPECT_TRUE(frame->RunCommand(ID_EDIT_COPY_CITATION));
    return QApplication::clipboard()->text();
  }
};

TEST_F(ScholarWindowTest, MenusAndCommands) {
  // The reader's menus keep their places; the 研究 menu stands before ヘルプ.
  QStringList titles;
  for (QAction* a : frame->menuBar()->actions()) titles << a->text();
  EXPECT_EQ(titles.first(), QStringLiteral("ファイル(&F)"));
  EXPECT_EQ(titles.last(), QStringLiteral("ヘルプ(&H)"));
  EXPECT_EQ(titles.indexOf(QStringLiteral("研究(&R)")), titles.size() - 2);
  QMenu* edit = frame->menuBar()->actions()[1]->menu();
  QStringList items;
  for (QAction* a : edit->actions()) items << a->text();
  EXPECT_EQ(items.mid(0, 2), QStringList({"コピー(&C)", "すべて選択(&A)"}));
  EXPECT_TRUE(items.contains(QStringLiteral("出典付きでコピー(&R)")));
  // New commands: numbers no other command has, their own texts, no keys.
  const std::pair<int, const char*> commands[] = {
      {ID_SCHOLAR_CONCORDANCE, "用例一覧(&K)..."},        {ID_SCHOLAR_STATISTICS, "検索の統計(&T)"},
      {ID_SCHOLAR_QUERY_RUN, "検索した字形(&V)"},         {ID_SCHOLAR_EXPORT_ROWS, "検索結果を書き出す(&E)..."},
      {ID_SCHOLAR_EXPORT_CONCORDANCE, "用例一覧を書き出す(&X)..."}, {ID_EDIT_COPY_CITATION, "出典付きでコピー(&R)"},
      {ID_EDIT_CITATION_FORMAT, "引用の書式(&M)..."}};
  for (const auto& [id, text] : commands) {
    ASSERT_NE(frame->Action(id), nullptr) << id;
    EXPECT_EQ(frame->Action(id)->text(), QString::fromUtf8(text)) << id;
    EXPECT_EQ(frame->Action(id)->data().toInt(), id);
    EXPECT_TRUE(frame->Action(id)->shortcuts().isEmpty()) << id;
    int menuItems = 0;
    for (QAction* a : frame->findChildren<QAction*>())
      menuItems += a->data().toInt() == id && !a->text().isEmpty();
    EXPECT_EQ(menuItems, 1) << "command number " << id << " is used more than once";
  }
  // Nothing to look at before a search or a page.
  EXPECT_FALSE(Enabled(ID_SCHOLAR_CONCORDANCE));
  EXPECT_FALSE(Enabled(ID_SCHOLAR_EXPORT_ROWS));
  EXPECT_FALSE(Enabled(ID_EDIT_COPY_CITATION));
  Search(kCategory1, QStringLiteral("學"));
  EXPECT_TRUE(Enabled(ID_SCHOLAR_CONCORDANCE));
  EXPECT_TRUE(Enabled(ID_SCHOLAR_EXPORT_ROWS));

  // The statistics command shows the dock at its tab and, chosen again, hides it.
  QDockWidget* dock = frame->m_pScholarDock;
  ASSERT_NE(dock, nullptr);
  EXPECT_FALSE(dock->isVisible());
  frame->RunCommand(ID_SCHOLAR_STATISTICS);
  EXPECT_TRUE(dock->isVisible());
  frame->UpdateCommandUI();
  EXPECT_TRUE(frame->Action(ID_SCHOLAR_STATISTICS)->isChecked());
  auto* stats = static_cast<CStatisticsView*>(static_cast<QTabWidget*>(dock->widget())->widget(0));
  ASSERT_EQ(stats->Tree()->topLevelItemCount(), 1);
  EXPECT_EQ(stats->Tree()->topLevelItem(0)->text(0), QStringLiteral("經部"));
  // The forms tab counts once it is shown.
  QSignalSpy ready(frame->m_pScholar, &CScholar::QueryRunReady);
  frame->RunCommand(ID_SCHOLAR_QUERY_RUN);
  ASSERT_TRUE(!ready.isEmpty() || ready.wait(15000));
  auto* forms = static_cast<CQueryRunView*>(static_cast<QTabWidget*>(dock->widget())->widget(1));
  EXPECT_EQ(forms->Tree()->topLevelItem(0)->text(0), QStringLiteral("「學」"));
  frame->RunCommand(ID_SCHOLAR_QUERY_RUN);
  EXPECT_FALSE(dock->isVisible());
}

TEST_F(ScholarWindowTest, CitationCopyAddsTheSourceWithinTheLimit) {
  MessageLog log;
  // A plain page from the contents tree: volume 學而第一, page 1.
  Panel()->m_treeContents->SelectItem(Panel()->m_treeContents->FindSlot(kVolume1));
  SelectAllOf(Panel()->m_strPageFile);
  const QString selection = frame->m_pBookView->page()->selectedText();
  EXPECT_EQ(CopyCitation(), selection + QStringLiteral("\n（『論語』學而第一、1頁）"));

  // A hit page chosen in the result list: the hit's volume and page.
  Search(kCategory2, QStringLiteral("帝"));
  int row = -1;
  for (int r = 0; r < Panel()->m_listResults->RowCount(); ++r)
    if (Panel()->m_listResults->RowRecord(r) == 7) row = r;  // 夏本紀, page 6
  ASSERT_GE(row, 0);
  Panel()->m_listResults->setCurrentItem(Panel()->m_listResults->topLevelItem(row));
  SelectAllOf(Panel()->m_strHitFile);
  EXPECT_TRUE(CopyCitation().endsWith(QStringLiteral("（『史記』夏本紀、6頁）")));

  // The user's format, set in the dialog; kept in the profile.
  {
    CCitationFormatDlg dialog(frame);
    dialog.Editor()->setPlainText(QStringLiteral("{category}/{book}/{volume}/{page}: {text}"));
    EXPECT_TRUE(dialog.Preview()->text().startsWith(QStringLiteral("集部/全唐詩/第六冊/185: 空山")));
    // The two composed forms, offered beside free editing.
    dialog.WesternPreset()->click();
    EXPECT_EQ(dialog.Preview()->text(),
              QStringLiteral("空山新雨後，天氣晚來秋。\n王維, \"山居秋暝,\" in 全唐詩, 卷一百二十六."));
    dialog.JapanesePreset()->click();
    EXPECT_TRUE(dialog.Preview()->text().endsWith(QStringLiteral("\n王維「山居秋暝」（『全唐詩』卷一百二十六）")));
    dialog.Editor()->setPlainText(QStringLiteral("{category}/{book}/{volume}/{page}: {text}"));
    dialog.accept();
  }
  EXPECT_EQ(ProfileValue(QStringLiteral("Citation/Format")), QStringLiteral("{category}/{book}/{volume}/{page}: {text}"));
  EXPECT_TRUE(CopyCitation().startsWith(QStringLiteral("史部/史記/夏本紀/6: ")));
  tenseki::shell::SetCitationFormat(QString());

  // The same 300-character rule as the copy (a cut text ends with "…"); a page
  // outside the data set has no source.
  OpenPage(QString(400, QChar(0x5B78)));
  frame->m_pBookView->SelectAll();
  ASSERT_TRUE(WaitFor([&] { return frame->m_pBookView->page()->selectedText().size() >= 400; }));
  EXPECT_EQ(CopyCitation(), QString(299, QChar(0x5B78)) + QStringLiteral("…"));
  EXPECT_FALSE(frame->m_pBookView->NoticeText().isEmpty()) << "the window says the copy was cut";

  // Nothing selected: a message, and the clipboard is left alone.
  QApplication::clipboard()->setText(QStringLiteral("before"));
  frame->m_pBookView->page()->triggerAction(QWebEnginePage::Unselect);
  ASSERT_TRUE(WaitFor([&] { return frame->m_pBookView->page()->selectedText().isEmpty(); }));
  frame->RunCommand(ID_EDIT_COPY_CITATION);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
  EXPECT_EQ(log.texts.last(), QStringLiteral("引用する本文を選択して下さい。"));
}

TEST_F(ScholarWindowTest, ConcordanceLineOpensItsHitInTheReadingView) {
  Search(kCategory1, QStringLiteral("學"));
  frame->RunCommand(ID_SCHOLAR_CONCORDANCE);
  CConcordanceWnd* wnd = frame->m_pScholar->Concordance();
  ASSERT_NE(wnd, nullptr);
  ASSERT_TRUE(WaitFor([&] { return !wnd->IsLoading(); }));
  // Record 1 (學而第一, page 2) holds 學 three times, in its marked cell.
  int line = -1;
  for (size_t i = 0; i < wnd->Lines().size(); ++i)
    if (wnd->Lines()[i].record == 1 && wnd->Lines()[i].occ.anchor == 1) line = int(i);
  ASSERT_GE(line, 0);
  wnd->OpenLine(line);
  ASSERT_TRUE(WaitFor([&] { return frame->m_pBookView->url().fragment() == QStringLiteral("0001"); }));
  EXPECT_EQ(frame->m_pBookView->url().toLocalFile(), Panel()->m_strHitFile);
  // The hit commands go on from there.
  EXPECT_TRUE(Enabled(ID_PREV_HIT));
  EXPECT_TRUE(frame->RunCommand(ID_NEXT_HIT));
  ASSERT_TRUE(WaitFor([&] { return frame->m_pBookView->url().fragment() == QStringLiteral("0002"); }));
  wnd->close();
}

}  // namespace
