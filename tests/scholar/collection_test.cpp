// Every scholar tool through the real window on the default collection (built by
// scripts/build-collection.sh; skipped when it is missing): the context column,
// the statistics and narrowing, the forms searched, a concordance of
// thousands of occurrences filled while the window stays live, both exports
// and the citation copy.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDockWidget>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <cstdlib>
#include <memory>

#include "panel/concordance.h"
#include "panel/htmlctrl.h"
#include "panel/kwicdelegate.h"
#include "panel/leftform.h"
#include "panel/scholar.h"
#include "panel/sortlistctrl.h"
#include "panel/statistics.h"
#include "scholar/pieces.h"
#include "shell/book.h"
#include "shell/bookview.h"
#include "shell/mainfrm.h"
#include "shell/scholar_commands.h"
#include "shell_test_support.h"

using namespace tenseki::shelltest;

namespace {

QString CollectionFolder() {
  const char* env = std::getenv("TENSEKI_COLLECTION_DIR");
  return QString::fromLocal8Bit(env ? env : TENSEKI_COLLECTION_DIR);
}

class ScholarCollectionTest : public ::testing::Test {
 protected:
  virtual QString Folder() const { return CollectionFolder(); }
  void SetUp() override {
    if (!QFile::exists(Folder() + "/kvr.dir")) GTEST_SKIP() << "no collection in " << Folder().toStdString();
    ClearProfile();
    CMainFrame::SetCompanionProgramForTesting(SandboxRoot() + "/no-companion");
    app = std::make_unique<CBookApp>();
    CommandLine cl;
    cl.splash = false;
    cl.dataFolder = Folder();
    ASSERT_TRUE(app->InitInstance(cl));
    frame = app->MainFrame();
    panel = frame->m_pLeftForm;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
  }
  void TearDown() override { app.reset(); }

  void Search(int slot, const QString& keyword) {
    panel->m_treeContents->SelectItem(panel->m_treeContents->FindSlot(slot));
    QCoreApplication::processEvents();
    qobject_cast<CHtmlCtrl*>(panel->Control(IDC_KEYWORD))->setText(keyword);
    panel->m_tabPanel->setCurrentIndex(1);
    QTest::mouseClick(panel->m_btnSearch, Qt::LeftButton);
  }
  QTabWidget* DockTabs() { return static_cast<QTabWidget*>(frame->m_pScholarDock->widget()); }

  std::unique_ptr<CBookApp> app;
  CMainFrame* frame = nullptr;
  CLeftForm* panel = nullptr;
};

constexpr int kTang = 94;      // 唐五代
constexpr int kQuanTang = 95;  // 全唐詩

TEST_F(ScholarCollectionTest, EveryToolOnTheDefaultCollection) {
  MessageLog log;
  QSignalSpy contexts(frame->m_pScholar, &CScholar::ListContextsReady);
  frame->RunCommand(ID_SCHOLAR_STATISTICS);
  Search(kTang, QStringLiteral("明月"));
  const size_t rows = panel->m_vecResults.size();
  ASSERT_GT(rows, 1000u);

  // 1. The context column: the rows shown first, the others as the list scrolls.
  ASSERT_TRUE(contexts.wait(20000));
  auto withContext = [&](int from, int to) {
    int n = 0;
    for (int r = from; r < to; ++r) {
      QTreeWidgetItem* item = panel->m_listResults->topLevelItem(r);
      if (item->data(CScholar::kContextColumn, KwicHitRole).toString() == QStringLiteral("明月")) ++n;
    }
    return n;
  };
  const int shown = panel->m_listResults->RowCount();
  EXPECT_GE(withContext(0, 10), 8);
  contexts.clear();
  panel->m_listResults->scrollToBottom();
  ASSERT_TRUE(contexts.wait(20000));
  EXPECT_GE(withContext(shown - 10, shown), 8);

  // 2. Statistics: the range and its books; a double click narrows to 全唐詩.
  auto* stats = static_cast<CStatisticsView*>(DockTabs()->widget(0));
  ASSERT_TRUE(frame->m_pScholarDock->isVisible());
  QTreeWidgetItem* top = stats->Tree()->topLevelItem(0);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->text(0), QStringLiteral("唐五代"));
  EXPECT_EQ(top->text(1).toULongLong(), rows);
  QTreeWidgetItem* book = stats->ItemForSlot(kQuanTang);
  ASSERT_NE(book, nullptr);
  const size_t bookPages = book->text(1).toULongLong();
  stats->Tree()->scrollToItem(book);
  const QPoint at = stats->Tree()->visualItemRect(book).center();
  QTest::mouseClick(stats->Tree()->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(stats->Tree()->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(panel->m_vecResults.size(), bookPages);
  EXPECT_EQ(panel->m_nScopeEntry, kQuanTang);
  frame->m_pScholar->RestoreRange();
  EXPECT_EQ(panel->m_vecResults.size(), rows);

  // 3. The forms searched: per-form hits add up to the keyword's.
  QSignalSpy forms(frame->m_pScholar, &CScholar::QueryRunReady);
  frame->RunCommand(ID_SCHOLAR_QUERY_RUN);
  ASSERT_TRUE(!forms.isEmpty() || forms.wait(30000));
  auto* formView = static_cast<CQueryRunView*>(DockTabs()->widget(1));
  QTreeWidgetItem* keyword = formView->Tree()->topLevelItem(0);
  ASSERT_NE(keyword, nullptr);
  EXPECT_EQ(keyword->text(0), QStringLiteral("「明月」"));
  QTreeWidgetItem* ming = keyword->child(0);
  qulonglong sum = 0;
  for (int i = 0; i < ming->childCount(); ++i) sum += ming->child(i)->text(2).toULongLong();
  if (ming->childCount() == 0) sum = ming->text(2).toULongLong();
  EXPECT_EQ(sum, keyword->text(2).toULongLong());

  // 4. The concordance of all of them, filled while the window keeps running.
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  tick.start(5);
  frame->RunCommand(ID_SCHOLAR_CONCORDANCE);
  CConcordanceWnd* wnd = frame->m_pScholar->Concordance();
  ASSERT_NE(wnd, nullptr);
  EXPECT_TRUE(wnd->isVisible());
  ASSERT_TRUE(WaitFor([&] { return !wnd->IsLoading(); }, 60000));
  tick.stop();
  EXPECT_GT(ticks, 0);  // the event loop ran during the fill
  EXPECT_GT(wnd->Lines().size(), rows);
  EXPECT_EQ(wnd->PagesDone(), rows);
  wnd->SetOrder(tenseki::scholar::ConcordanceOrder::Right);
  // A line opens its page in the reading view at its anchor.
  const tenseki::scholar::ConcordanceLine line = wnd->Lines()[10];
  QSignalSpy loaded(frame->m_pBookView, &QWebEngineView::loadFinished);
  wnd->OpenLine(10);
  const QString fragment = QString::asprintf("%04d", line.occ.anchor);
  ASSERT_TRUE(WaitFor([&] { return frame->m_pBookView->url().fragment() == fragment; }));
  EXPECT_EQ(panel->m_nHitRecord, int(line.record));

  // 5. Exports: the concordance and the rows.
  const QString dir = SandboxRoot() + "/tmp";
  ASSERT_TRUE(wnd->ExportTo(dir + "/concordance.tsv", tenseki::scholar::TableFormat::Tsv));
  ASSERT_TRUE(frame->m_pScholar->ExportRowsTo(dir + "/rows.csv", tenseki::scholar::TableFormat::Csv));
  QFile tsv(dir + "/concordance.tsv"), csv(dir + "/rows.csv");
  ASSERT_TRUE(tsv.open(QIODevice::ReadOnly));
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  EXPECT_EQ(size_t(tsv.readAll().count('\n')), wnd->Lines().size() + 1);
  EXPECT_EQ(size_t(csv.readAll().count("\r\n")), rows + 1);

  // 6. Citation copy from that hit page, back in the main window.
  const tenseki::scholar::HitRow row = wnd->Source().rows[line.row];
  wnd->close();
  frame->activateWindow();
  ASSERT_TRUE(WaitFor([&] { return !loaded.isEmpty(); }));
  // Right after a load the browser may not take the selection yet: ask again.
  ASSERT_TRUE(WaitFor([&] {
    frame->m_pBookView->SelectAll();
    return !frame->m_pBookView->page()->selectedText().isEmpty();
  }));
  QApplication::clipboard()->clear();
  ASSERT_TRUE(frame->RunCommand(ID_EDIT_COPY_CITATION));
  const QString citation = QApplication::clipboard()->text();
  // The whole page is selected: the source names its first piece.
  const tenseki::scholar::PieceLabel piece = tenseki::scholar::PieceAt(panel->Index(), line.record, 0);
  ASSERT_NE(piece.index, UINT32_MAX);
  const QString source = citation.section(QLatin1Char('\n'), -1);
  EXPECT_TRUE(source.startsWith(QString::fromStdString(piece.author))) << source.toStdString();
  EXPECT_TRUE(source.contains(QStringLiteral("『%1』").arg(QString::fromStdU16String(row.book)))) << source.toStdString();
  if (!piece.title.empty()) {
    EXPECT_TRUE(source.contains(QStringLiteral("「%1」").arg(QString::fromStdString(piece.title)))) << source.toStdString();
  }
  EXPECT_TRUE(log.texts.isEmpty()) << log.texts.join(' ').toStdString();
}

// The sample collection (scripts/build-collection.sh --sample): a citation
// copied from a poem names its author and title.
class ScholarSampleTest : public ScholarCollectionTest {
 protected:
  QString Folder() const override { return QStringLiteral(TENSEKI_SAMPLE_DIR); }
};

constexpr int kShuimo = 68;  // 水墨唐詩 in the sample collection

TEST_F(ScholarSampleTest, CitationCopyNamesThePoem) {
  MessageLog log;
  Search(kShuimo, QStringLiteral("空山"));
  int row = -1;
  for (int r = 0; r < panel->m_listResults->RowCount(); ++r)
    if (panel->m_listResults->RowRecord(r) == 426) row = r;  // 王維「鹿柴」
  ASSERT_GE(row, 0);
  QSignalSpy loaded(frame->m_pBookView, &QWebEngineView::loadFinished);
  panel->m_listResults->setCurrentItem(panel->m_listResults->topLevelItem(row));
  ASSERT_TRUE(WaitFor([&] { return frame->m_pBookView->url().toLocalFile() == panel->m_strHitFile; }));
  ASSERT_TRUE(!loaded.isEmpty() || loaded.wait(5000));
  // A line of the poem, selected as the user would.
  ASSERT_TRUE(WaitFor([&] {
    frame->m_pBookView->page()->runJavaScript(QStringLiteral("window.getSelection().removeAllRanges();"
                                                              "window.find('不見人');"));
    return !frame->m_pBookView->page()->selectedText().isEmpty();
  }));
  QApplication::clipboard()->clear();
  ASSERT_TRUE(frame->RunCommand(ID_EDIT_COPY_CITATION));
  const QString citation = QApplication::clipboard()->text();
  EXPECT_TRUE(citation.endsWith(QStringLiteral("\n王維「鹿柴」（『水墨唐詩』）"))) << citation.toStdString();
  EXPECT_TRUE(log.texts.isEmpty()) << log.texts.join(' ').toStdString();
}

}  // namespace
