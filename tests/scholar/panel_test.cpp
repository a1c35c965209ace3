// The scholar tools over the real panel, offscreen: the context column, the
// statistics with narrowing, the forms searched, the concordance (opening a hit
// page at its anchor) and the exports.
#include <algorithm>

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QLabel>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include "core/pieces.h"
#include "panel/barchart.h"
#include "panel/concordance.h"
#include "panel/htmlctrl.h"
#include "panel/kwicdelegate.h"
#include "panel/scholar.h"
#include "panel/sortlistctrl.h"
#include "panel/statistics.h"
#include "panel_fixture.h"
#include "render/htmlmodel.h"

namespace tenseki::test {
namespace {

const std::string kNote = std::string(kAnnotationOpen) + "學也" + kAnnotationClose;

// Slots: 1 經部, 2 論語, 3 學而第一, 4 為政第二, 5 孟子, 6 梁惠王上, 7 史部, 8 史記, 9 本紀.
// Records: 0..2 學而第一, 3..4 為政第二, 5 梁惠王上, 6..7 本紀.
class ScholarPanelTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    VolumeSpec xue{"學而第一", {"子曰學而時習之", "不亦說乎學學", "甲" + kNote}};
    VolumeSpec wei{"為政第二", {"為政以德", "学而不思則罔"}};
    VolumeSpec liang{"梁惠王上", {"孟子見梁惠王學"}};
    VolumeSpec benji{"本紀", {"五帝本紀學而", "夏本紀"}, 7};
    BuildCollection(data,
                    {{"經部", {{"論語", {xue, wei}}, {"孟子", {liang}}}},
                     {"史部", {{"史記", {benji}}}}},
                    {{0x5B78, 0x5B66}});
    BeforePanel();
    panel = MakePanel(520, 700);
    panel->m_tabPanel->setCurrentIndex(1);
    scholar = std::make_unique<CScholar>(panel.get(), nullptr);
    scholar->Attach();
  }
  virtual void BeforePanel() {}
  void TearDown() override {
    scholar.reset();
    panel.reset();
    PanelTest::TearDown();
  }
  void Search(int slot, const QString& keyword) {
    panel->m_treeContents->SelectItem(panel->m_treeContents->FindSlot(slot));
    qobject_cast<CHtmlCtrl*>(panel->Control(IDC_KEYWORD))->setText(keyword);
    QTest::mouseClick(panel->m_btnSearch, Qt::LeftButton);
  }
  QStringList Rows() const {
    QStringList rows;
    for (int r = 0; r < panel->m_listResults->RowCount(); ++r) {
      QStringList cells;
      for (int c = 0; c < 4; ++c) cells << panel->m_listResults->Text(r, c);
      rows << cells.join(QLatin1Char('/'));
    }
    return rows;
  }
  // The context column of the row showing record: "left[hit]right", or its text.
  QString Context(int record) const {
    for (int r = 0; r < panel->m_listResults->RowCount(); ++r) {
      if (panel->m_listResults->RowRecord(r) != record) continue;
      QTreeWidgetItem* item = panel->m_listResults->topLevelItem(r);
      if (!item->data(CScholar::kContextColumn, KwicHitRole).isValid()) return item->text(CScholar::kContextColumn);
      return item->data(CScholar::kContextColumn, KwicLeftRole).toString() + "[" +
             item->data(CScholar::kContextColumn, KwicHitRole).toString() + "]" +
             item->data(CScholar::kContextColumn, KwicRightRole).toString();
    }
    return QStringLiteral("(no row)");
  }
  bool WaitContexts(QSignalSpy& spy) { return !spy.isEmpty() || spy.wait(10000); }
  QString Summary() const { return Text(panel->Control(IDC_SUMMARY)); }

  std::unique_ptr<CLeftForm> panel;
  std::unique_ptr<CScholar> scholar;
};

TEST_F(ScholarPanelTest, ContextColumnShowsEachPagesFirstHit) {
  QSignalSpy ready(scholar.get(), &CScholar::ListContextsReady);
  Search(1, QStringLiteral("學"));
  ASSERT_TRUE(WaitContexts(ready));
  // The four columns keep their texts; the context is a fifth, author and title follow.
  QTreeWidgetItem* header = panel->m_listResults->headerItem();
  ASSERT_EQ(panel->m_listResults->columnCount(), 7);
  EXPECT_EQ(header->text(3), QStringLiteral("頁"));
  EXPECT_EQ(header->text(4), QStringLiteral("文脈"));
  EXPECT_EQ(header->text(5), QStringLiteral("作者"));
  EXPECT_EQ(header->text(6), QStringLiteral("題名"));
  EXPECT_EQ(Rows(), QStringList({"經部/論語/學而第一/1", "經部/孟子/梁惠王上/1", "經部/論語/學而第一/2",
                                 "經部/論語/為政第二/2", "經部/論語/學而第一/3"}));
  EXPECT_EQ(Context(0), QStringLiteral("子曰[學]而時習之"));
  EXPECT_EQ(Context(1), QStringLiteral("不亦說乎[學]學"));
  EXPECT_EQ(Context(2), QStringLiteral("甲〔[學]也〕"));
  EXPECT_EQ(Context(4), QStringLiteral("[学]而不思則罔"));
  // The 頁 header still sorts the rows shown; the contexts go with their rows.
  panel->m_listResults->header()->sectionClicked(3);
  EXPECT_EQ(Context(0), QStringLiteral("子曰[學]而時習之"));

  // Marking only the main text, the annotation's hit is no longer marked.
  ready.clear();
  panel->m_radScope[1]->click();
  panel->ShowListPage();
  ASSERT_TRUE(WaitContexts(ready));
  EXPECT_EQ(Context(2), QStringLiteral("―"));
  EXPECT_EQ(Context(0), QStringLiteral("子曰[學]而時習之"));
}

TEST_F(ScholarPanelTest, StatisticsNarrowTheRangeAndRestoreIt) {
  CStatisticsView stats;
  stats.resize(400, 400);
  stats.show();
  scholar->SetViews(&stats, nullptr);
  Search(1, QStringLiteral("學"));
  QTreeWidget* tree = stats.Tree();
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  QTreeWidgetItem* top = tree->topLevelItem(0);
  EXPECT_EQ(top->text(0), QStringLiteral("經部"));
  EXPECT_EQ(top->text(1), QStringLiteral("5"));
  EXPECT_EQ(top->text(2), QStringLiteral("6"));
  ASSERT_EQ(top->childCount(), 2);
  EXPECT_EQ(top->child(0)->text(0) + top->child(0)->text(1) + "/" + top->child(0)->text(2), QStringLiteral("論語4/5"));
  EXPECT_EQ(top->child(1)->text(0) + top->child(1)->text(1), QStringLiteral("孟子1"));

  // A double click on 為政第二 narrows the list and the range; no page opens.
  const int navigations = int(host.navigations.size());
  QTreeWidgetItem* volume = stats.ItemForSlot(4);
  ASSERT_NE(volume, nullptr);
  tree->scrollToItem(volume);
  const QPoint at = tree->visualItemRect(volume).center();
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(Rows(), QStringList({"經部/論語/為政第二/2"}));
  EXPECT_EQ(Summary(), QStringLiteral("全部で 1 頁で、1 箇所でした。"));
  EXPECT_EQ(panel->m_nScopeEntry, 4);
  EXPECT_EQ(Text(panel->Control(IDC_SCOPE_PATH)), QStringLiteral("經部\\論語\\為政第二"));
  EXPECT_EQ(int(host.navigations.size()), navigations);
  EXPECT_EQ(scholar->NarrowedSlot(), 4);
  // The statistics keep the search's own range, the chosen node in bold.
  volume = stats.ItemForSlot(4);
  EXPECT_TRUE(volume->font(0).bold());

  scholar->RestoreRange();
  EXPECT_EQ(Rows().size(), 5);
  EXPECT_EQ(panel->m_nScopeEntry, 1);
  EXPECT_EQ(Text(panel->Control(IDC_SCOPE_PATH)), QStringLiteral("經部"));

  // The next search runs in the range chosen last.
  scholar->NarrowTo(9);
  Search(9, QStringLiteral("學"));
  EXPECT_EQ(Rows(), QStringList({"史部/史記/本紀/7"}));
  EXPECT_EQ(stats.Tree()->topLevelItem(0)->text(0), QStringLiteral("本紀"));
}

TEST_F(ScholarPanelTest, TheWholeCollectionRangeNarrowsAndComesBack) {
  CStatisticsView stats;
  scholar->SetViews(&stats, nullptr);
  qobject_cast<CHtmlCtrl*>(panel->Control(IDC_KEYWORD))->setText(QStringLiteral("學"));
  QTest::mouseClick(panel->m_btnSearch, Qt::LeftButton);  // a fresh panel: the whole collection
  const QStringList whole = {"經部/論語/學而第一/1", "經部/孟子/梁惠王上/1", "經部/論語/學而第一/2",
                             "經部/論語/為政第二/2", "經部/論語/學而第一/3", "史部/史記/本紀/7"};
  EXPECT_EQ(Rows(), whole);
  EXPECT_EQ(Summary(), QStringLiteral("全部で 6 頁で、7 箇所でした。"));
  QTreeWidget* tree = stats.Tree();
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  QTreeWidgetItem* top = tree->topLevelItem(0);
  EXPECT_EQ(top->text(0) + top->text(1) + "/" + top->text(2), QStringLiteral("全て6/7"));
  ASSERT_EQ(top->childCount(), 2);
  EXPECT_EQ(top->child(1)->text(0), QStringLiteral("史部"));

  scholar->NarrowTo(7);
  EXPECT_EQ(Rows(), QStringList({"史部/史記/本紀/7"}));
  EXPECT_EQ(Text(panel->Control(IDC_SCOPE_PATH)), QStringLiteral("史部"));
  scholar->RestoreRange();
  EXPECT_EQ(Rows(), whole);
  EXPECT_EQ(panel->m_nScopeEntry, kWholeCollection);
  EXPECT_EQ(Text(panel->Control(IDC_SCOPE_PATH)), QStringLiteral("全て"));
  EXPECT_EQ(panel->m_treeContents->SelectedItem(), panel->m_treeContents->FindSlot(kWholeCollection));
  EXPECT_TRUE(host.navigations.isEmpty());
}

TEST_F(ScholarPanelTest, FormsSearchedWithTheirHits) {
  CQueryRunView view;
  scholar->SetViews(nullptr, &view);
  QSignalSpy ready(scholar.get(), &CScholar::QueryRunReady);
  Search(1, QStringLiteral("學而"));
  ASSERT_TRUE(!ready.isEmpty() || ready.wait(10000));
  QTreeWidget* tree = view.Tree();
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  QTreeWidgetItem* keyword = tree->topLevelItem(0);
  EXPECT_EQ(keyword->text(0), QStringLiteral("「學而」"));
  EXPECT_EQ(keyword->text(1), QStringLiteral("2"));  // 學而 on page 1, 学而 on 為政 2 (within 經部)
  QTreeWidgetItem* xue = keyword->child(0);
  EXPECT_EQ(xue->text(0), QStringLiteral("學 → 學・学"));
  ASSERT_EQ(xue->childCount(), 2);
  EXPECT_EQ(xue->child(0)->text(0) + xue->child(0)->text(2), QStringLiteral("學1"));
  EXPECT_EQ(xue->child(1)->text(0) + xue->child(1)->text(2), QStringLiteral("学1"));
  EXPECT_EQ(keyword->child(1)->text(0) + keyword->child(1)->text(2), QStringLiteral("而2"));
  EXPECT_TRUE(view.Head()->text().contains(QStringLiteral("異体字の関連：あり")));

  // Without variants each character is itself.
  panel->m_chkVariants->setChecked(false);
  ready.clear();
  Search(1, QStringLiteral("學而"));
  ASSERT_TRUE(!ready.isEmpty() || ready.wait(10000));
  EXPECT_EQ(view.Tree()->topLevelItem(0)->child(0)->text(0), QStringLiteral("學"));
  EXPECT_EQ(view.Tree()->topLevelItem(0)->text(2), QStringLiteral("1"));
  EXPECT_TRUE(view.Head()->text().contains(QStringLiteral("異体字の関連：なし")));

  // Shown again for the same search, the forms come back without counting anew.
  ready.clear();
  scholar->SetViews(nullptr, &view);
  EXPECT_EQ(ready.size(), 1);
  EXPECT_FALSE(scholar->QueryRunBusy());
  EXPECT_EQ(view.Tree()->topLevelItem(0)->text(2), QStringLiteral("1"));
}

// Unticking 学 under 學 and searching again leaves the page of 学 out; the
// list on display stays until then, and ticking it again brings it back.
TEST_F(ScholarPanelTest, UntickedFormIsLeftOutOfTheNextSearch) {
  CQueryRunView view;
  scholar->SetViews(nullptr, &view);
  QSignalSpy ready(scholar.get(), &CScholar::QueryRunReady);
  auto records = [this] {
    QList<int> out;
    for (int r = 0; r < panel->m_listResults->RowCount(); ++r) out << panel->m_listResults->RowRecord(r);
    std::sort(out.begin(), out.end());
    return out;
  };
  auto search = [&] {
    ready.clear();
    Search(1, QStringLiteral("學"));
    return !ready.isEmpty() || ready.wait(10000);
  };
  auto simplified = [&] { return view.Tree()->topLevelItem(0)->child(0)->child(1); };
  ASSERT_TRUE(search());
  EXPECT_EQ(records(), QList<int>({0, 1, 2, 4, 5}));
  ASSERT_EQ(simplified()->text(0), QStringLiteral("学"));
  EXPECT_EQ(simplified()->checkState(0), Qt::Checked);

  QSignalSpy ticked(&view, &CQueryRunView::FormsTicked);
  simplified()->setCheckState(0, Qt::Unchecked);
  ASSERT_EQ(ticked.size(), 1);
  EXPECT_EQ(ticked[0][0].value<std::vector<uint32_t>>(), std::vector<uint32_t>{0x5B66});
  EXPECT_EQ(records(), QList<int>({0, 1, 2, 4, 5}));  // until the next search
  ASSERT_TRUE(search());
  EXPECT_EQ(records(), QList<int>({0, 1, 2, 5}));
  EXPECT_EQ(simplified()->checkState(0), Qt::Unchecked);
  EXPECT_TRUE(view.Head()->text().contains(QStringLiteral("学 を除きました"))) << view.Head()->text().toStdString();
  EXPECT_EQ(view.Tree()->topLevelItem(0)->text(1), QStringLiteral("4"));

  simplified()->setCheckState(0, Qt::Checked);
  ASSERT_TRUE(search());
  EXPECT_EQ(records(), QList<int>({0, 1, 2, 4, 5}));
}

// A near-by search: the concordance lists, and its hit page marks, only the
// occurrences that took part (乎 at 3 with 學 at 4, not the 學 at 5).
TEST_F(ScholarPanelTest, NearBySearchConcordanceKeepsTheOccurrencesThatTookPart) {
  panel->m_radNear->setChecked(true);
  panel->m_spinNear->setValue(1);
  Search(1, QStringLiteral("乎 學"));
  ASSERT_EQ(panel->NearDistanceOfSearch(), 1);
  CConcordanceWnd* wnd = scholar->OpenConcordance();
  ASSERT_NE(wnd, nullptr);
  QSignalSpy done(wnd, &CConcordanceWnd::LoadFinished);
  if (wnd->IsLoading()) {
    ASSERT_TRUE(done.wait(10000));
  }
  QStringList lines;
  for (const auto& l : wnd->Lines())
    lines << QString::number(l.record) + ":" + QString::fromStdU16String(l.occ.hit) + "#" +
                 QString::number(l.occ.anchor);
  EXPECT_EQ(lines, QStringList({"1:乎#0", "1:學#1"}));
  QTableView* view = wnd->View();
  const QPoint at = view->visualRect(view->model()->index(1, CConcordanceModel::ColHit)).center();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(panel->m_nHitRecord, 1);
  EXPECT_EQ(panel->m_nCurHit, 1);
  EXPECT_EQ(panel->m_nHitCount, 2);
}

TEST_F(ScholarPanelTest, ConcordanceListsEveryOccurrenceAndOpensIt) {
  Search(1, QStringLiteral("學"));
  CConcordanceWnd* wnd = scholar->OpenConcordance();
  ASSERT_NE(wnd, nullptr);
  QSignalSpy done(wnd, &CConcordanceWnd::LoadFinished);
  if (wnd->IsLoading()) {
    ASSERT_TRUE(done.wait(10000));
  }
  auto lines = [&] {
    QStringList out;
    for (const auto& l : wnd->Lines())
      out << QString::number(l.record) + ":" + QString::fromStdU16String(l.occ.hit) + "#" +
                 QString::number(l.occ.anchor);
    return out;
  };
  EXPECT_EQ(lines(), QStringList({"0:學#0", "1:學#0", "1:學#1", "2:學#0", "4:学#0", "5:學#0"}));
  EXPECT_TRUE(wnd->Status()->text().startsWith(QStringLiteral("5 頁、6 箇所")));
  EXPECT_TRUE(wnd->ExportButton()->isEnabled());

  // Left context order: read outward from the hit.
  wnd->SetOrder(tenseki::scholar::ConcordanceOrder::Left);
  EXPECT_EQ(lines().first(), QStringLiteral("4:学#0"));  // nothing on its left

  // A double click on the second hit of record 1 opens its page at anchor 0001.
  wnd->SetOrder(tenseki::scholar::ConcordanceOrder::Collection);
  QTableView* view = wnd->View();
  view->scrollTo(view->model()->index(2, 0));
  const QPoint at = view->visualRect(view->model()->index(2, CConcordanceModel::ColHit)).center();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
  ASSERT_FALSE(host.navigations.isEmpty());
  EXPECT_TRUE(host.navigations.last().endsWith(QStringLiteral("#0001"))) << host.navigations.last().toStdString();
  EXPECT_EQ(panel->m_nHitRecord, 1);
  EXPECT_EQ(panel->m_nCurHit, 1);
  EXPECT_EQ(panel->m_nHitCount, 2);

  // Export in the order shown.
  const std::string path = temp.File("concordance.csv");
  ASSERT_TRUE(wnd->ExportTo(QString::fromStdString(path), tenseki::scholar::TableFormat::Csv));
  const std::string csv = ReadFile(path);
  // The data set names its pieces (here without author, title or locator): three more columns.
  EXPECT_EQ(csv.substr(0, csv.find("\r\n", csv.find("\r\n") + 2) + 2),
            "類別,書名,巻,頁,箇所数,アンカー,左文脈,検索語,右文脈,作者,題名,所在\r\n"
            "經部,論語,學而第一,1,1,0,子曰,學,而時習之,,,\r\n");
  // With a byte-order mark for spreadsheets that want one.
  ASSERT_TRUE(wnd->ExportTo(QString::fromStdString(path), tenseki::scholar::TableFormat::Csv, true));
  EXPECT_EQ(ReadFile(path).substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_FALSE(wnd->ExportTo(QString::fromStdString(temp.File("no/such/folder/x.csv")),
                             tenseki::scholar::TableFormat::Csv));
  EXPECT_TRUE(messages.last().startsWith(QStringLiteral("ファイルに書き出せませんでした。")));
  wnd->close();
}

TEST_F(ScholarPanelTest, ExportRowsWithTheirContext) {
  Search(3, QStringLiteral("學"));
  const std::string path = temp.File("rows.tsv");
  ASSERT_TRUE(scholar->ExportRowsTo(QString::fromStdString(path), tenseki::scholar::TableFormat::Tsv));
  EXPECT_EQ(ReadFile(path),
            "類別\t書名\t巻\t頁\t箇所数\t左文脈\t検索語\t右文脈\n"
            "經部\t論語\t學而第一\t1\t1\t子曰\t學\t而時習之\n"
            "經部\t論語\t學而第一\t2\t2\t不亦說乎\t學\t學\n"
            "經部\t論語\t學而第一\t3\t1\t甲〔\t學\t也〕\n");
}

TEST_F(ScholarPanelTest, WithoutASearchNothingOpens) {
  EXPECT_FALSE(scholar->HasSearch());
  EXPECT_EQ(scholar->OpenConcordance(), nullptr);
  EXPECT_EQ(messages.last(), QStringLiteral("先に検索をして下さい。"));
}


// The same collection with a pieces file: 學而第一's second page holds two
// pieces of two authors, and 梁惠王上's piece is a twin of the first.
class ScholarPiecesPanelTest : public ScholarPanelTest {
 protected:
  void BeforePanel() override {
    auto piece = [](uint32_t record, uint32_t start, uint32_t chars, uint32_t twin, const char* author) {
      PieceEntry e;
      e.record = record;
      e.start[INDEX_WHOLE] = e.start[INDEX_MAIN] = start;
      e.chars = chars;
      e.twin = twin;
      e.author = author;
      e.title = "題";
      return e;
    };
    std::string error;
    ASSERT_TRUE(WritePieceFile(data.File(kPiecesFileName), 8,
                               {piece(0, 0, 20, kNoPiece, "甲"), piece(1, 0, 10, kNoPiece, "乙"),
                                piece(1, 4, 5, kNoPiece, "丙"), piece(3, 0, 10, kNoPiece, "甲"),
                                piece(5, 0, 7, 0, "丁"), piece(6, 0, 8, kNoPiece, "")},
                               &error))
        << error;
  }
};

TEST_F(ScholarPiecesPanelTest, StatisticsShowCharactersRatesTwinsAndAuthors) {
  CStatisticsView stats;
  stats.resize(600, 400);
  stats.show();
  scholar->SetViews(&stats, nullptr);
  QSignalSpy ready(scholar.get(), &CScholar::StatisticsReady);
  Search(1, QStringLiteral("學"));
  // Page 2 of 學而第一 holds pieces of 乙 and 丙: its hits are divided in the background.
  EXPECT_TRUE(scholar->StatisticsBusy());
  ASSERT_TRUE(!ready.isEmpty() || ready.wait(10000));
  EXPECT_FALSE(scholar->StatisticsBusy());
  auto cells = [](QTreeWidgetItem* item, int count) {
    QStringList out;
    for (int c = 0; c < count; ++c) out << item->text(c);
    return out.join(QLatin1Char('|'));
  };
  QTreeWidget* tree = stats.Tree();
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  QTreeWidgetItem* top = tree->topLevelItem(0);
  // 梁惠王上's piece repeats the first one: 經部 counts it once, 孟子 counts it.
  EXPECT_EQ(cells(top, CStatisticsView::ColumnCount), QStringLiteral("經部|5|5|45|1111.11|100.0%|1"));
  EXPECT_TRUE(top->toolTip(0).contains(QStringLiteral("重複を除く")));
  ASSERT_EQ(top->childCount(), 2);
  EXPECT_EQ(cells(top->child(0), CStatisticsView::ColumnCount), QStringLiteral("論語|4|5|45|1111.11|100.0%|"));
  EXPECT_EQ(cells(top->child(1), CStatisticsView::ColumnCount), QStringLiteral("孟子|1|1|7|1428.57|20.0%|"));
  // The rate column sorts by number.
  tree->sortByColumn(CStatisticsView::ColRate, Qt::DescendingOrder);
  EXPECT_EQ(top->child(0)->text(0), QStringLiteral("孟子"));

  // Authors: 丙's two pages (one shared with 乙), 甲's two pieces; 丁's twin left out.
  QTreeWidget* authors = stats.Authors();
  ASSERT_EQ(authors->topLevelItemCount(), 2);
  EXPECT_EQ(cells(authors->topLevelItem(0), CStatisticsView::AuthorColumnCount), QStringLiteral("丙|3|5|6000.00|1"));
  EXPECT_EQ(cells(authors->topLevelItem(1), CStatisticsView::AuthorColumnCount), QStringLiteral("甲|2|30|666.67|2"));

  // The charts: the range's children, and the authors.
  const QVector<CBarChart::Bar>& bars = stats.NodeChart()->Bars();
  ASSERT_EQ(bars.size(), 2);
  EXPECT_EQ(bars[0].label + bars[0].text, QStringLiteral("論語1111.11（5 箇所／45 字）"));
  EXPECT_NEAR(bars[1].value, 1e4 / 7, 1e-6);
  ASSERT_EQ(stats.AuthorChart()->Bars().size(), 2);
  EXPECT_EQ(stats.AuthorChart()->Bars()[0].label, QStringLiteral("丙"));
  stats.Pages()->setCurrentIndex(CStatisticsView::PageNodeChart);
  EXPECT_FALSE(stats.NodeChart()->grab().isNull());

  // Narrowing keeps the search's statistics, with the division already made.
  ready.clear();
  scholar->NarrowTo(5);
  EXPECT_FALSE(ready.isEmpty());
  EXPECT_EQ(stats.Authors()->topLevelItem(0)->text(1), QStringLiteral("3"));
}

}  // namespace
}  // namespace tenseki::test
