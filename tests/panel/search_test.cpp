// Search requests, the result list with its paging, and hit pages, run
// through the real widgets.
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QSet>
#include <QTest>
#include <cstdlib>

#include "panel/htmlctrl.h"
#include "panel/sortlistctrl.h"
#include "panel/tooltipresourcebutton.h"
#include "panel_fixture.h"
#include "platform/qt/platform.h"
#include "render/htmlmodel.h"

namespace tenseki::test {
namespace {

// Runs searches through the panel's real widgets over a two-category collection in which 學 and 学
// are joined as variants. It checks result rows, the summary, paging, hit pages and refused
// requests. SearchTest::SetUp builds the collection, opens the search tab and finds the keyword
// field. Search types a keyword and clicks the search button, Choose selects a tree slot as the
// range, and Rows flattens each row to category/book/volume/page. PagingTest searches a 250-page
// volume during set-up, so its tests start with three list pages. The closing PanelTest cases
// build their own data.
const std::string kNote = std::string(kAnnotationOpen) + "乙注" + kAnnotationClose;

class SearchTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    // Page 3 holds 甲 in the main text and 乙 only inside a note. The text-part test separates these
    // two.
    VolumeSpec xue{"學而第一", {"學而時習之", "不亦說乎學", "甲" + kNote}};
    VolumeSpec wei{"為政第二", {"為政以德", "學而不思則罔"}};
    VolumeSpec liang{"梁惠王上", {"孟子見梁惠王學"}};
    // This volume starts at page 7, so its rows show page 7.
    VolumeSpec benji{"本紀", {"五帝本紀學而", "夏本紀"}, 7};
    // Slots count catalogue entries from 1 in entry order: 1 is 經部, 2 論語, 3 學而第一 and 8 史記.
    BuildCollection(data,
                    {{"經部", {{"論語", {xue, wei}}, {"孟子", {liang}}}},
                     {"史部", {{"史記", {benji}}}}},
                    {{0x5B78, 0x5B66}});  // 學 and 学 are one character with variants
    panel = MakePanel(320, 700);
    panel->m_tabPanel->setCurrentIndex(1);
    field = qobject_cast<CHtmlCtrl*>(panel->Control(IDC_KEYWORD));
    ASSERT_NE(field, nullptr);
  }
  void Search(const QString& keyword) {
    field->setText(keyword);
    QTest::mouseClick(panel->m_btnSearch, Qt::LeftButton);
  }
  void Choose(int slot) { panel->m_treeContents->SelectItem(panel->m_treeContents->FindSlot(slot)); }
  QStringList Rows() {
    QStringList rows;
    for (int r = 0; r < panel->m_listResults->RowCount(); ++r)
      rows << QStringList({panel->m_listResults->Text(r, 0), panel->m_listResults->Text(r, 1),
                           panel->m_listResults->Text(r, 2), panel->m_listResults->Text(r, 3)})
                  .join(QLatin1Char('/'));
    return rows;
  }
  QString Summary() { return Text(panel->Control(IDC_SUMMARY)); }
  void SelectRow(int row) {
    panel->m_listResults->setCurrentItem(panel->m_listResults->topLevelItem(row));
  }

  std::unique_ptr<CLeftForm> panel;
  CHtmlCtrl* field = nullptr;
};

// 學而 stands in two pages of 經部: page 1 of 學而第一 and page 2 of 為政第二. Page 2 of 學而第一 ends in 學 alone,
// so it is not a hit.
TEST_F(SearchTest, SearchListsRowsAndOpensHitPages) {
  Choose(1);  // 經部
  Search(QStringLiteral("學而"));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
  EXPECT_EQ(Summary(), QStringLiteral("全部で 2 頁で、2 箇所でした。"));
  EXPECT_EQ(Rows(), QStringList({"經部/論語/學而第一/1", "經部/論語/為政第二/2"}));
  EXPECT_EQ(field->text(), QStringLiteral("學而"));  // the field keeps the keyword
  EXPECT_EQ(panel->m_nListPages, 1);
  EXPECT_TRUE(panel->ControlAs<CToolTipResourceButton>(IDC_PREV_PAGE)->isVisible());
  EXPECT_FALSE(panel->ControlAs<CToolTipResourceButton>(IDC_PREV_PAGE)->isEnabled());
  EXPECT_FALSE(panel->ControlAs<CToolTipResourceButton>(IDC_NEXT_PAGE)->isEnabled());

  // Rows open hit pages in the two files in turn, each at its first anchor.
  const QString one = PageFolder() + QStringLiteral("/windows1.html");
  const QString two = PageFolder() + QStringLiteral("/windows2.html");
  // Selecting rows 0, 1, 0 switches between windows1.html and windows2.html. Each selection
  // navigates the host once, to the first anchor #0000.
  for (int i = 0; i < 3; ++i) {
    SelectRow(i % 2);
    const QString& file = i % 2 == 0 ? one : two;
    ASSERT_EQ(host.navigations.size(), i + 1);
    EXPECT_EQ(host.navigations.last(), file + QStringLiteral("#0000"));
    EXPECT_EQ(panel->m_strHitFile, file);
    // Each of these pages holds the phrase once, so there is one hit and the current hit is 0.
    EXPECT_EQ(panel->m_nHitCount, 1);
    EXPECT_EQ(panel->m_nCurHit, 0);
    std::string html = ReadFile(file.toStdString());
    EXPECT_NE(html.find("<a name=\"0000\"></a>"), std::string::npos) << html;
    EXPECT_NE(html.find(kHighlightStart), std::string::npos);
  }
  // The reading position is left alone by hit pages.
  EXPECT_EQ(panel->CurrentEntry(), 0);
}

// 學 stands on five pages in all. Rows are listed by page number, so 梁惠王上 page 1 comes before 學而第一
// page 2.
TEST_F(SearchTest, RangeLevelDecidesLabelsAndHits) {
  struct Case {
    int slot;
    QStringList rows;
    const char* summary;
  };
  const Case cases[] = {
      {3, {"經部/論語/學而第一/1", "經部/論語/學而第一/2"}, "全部で 2 頁で、2 箇所でした。"},
      {2, {"經部/論語/學而第一/1", "經部/論語/學而第一/2", "經部/論語/為政第二/2"},
       "全部で 3 頁で、3 箇所でした。"},
      // A category labels each hit with the book that holds it.
      {1, {"經部/論語/學而第一/1", "經部/孟子/梁惠王上/1", "經部/論語/學而第一/2",
           "經部/論語/為政第二/2"},
       "全部で 4 頁で、4 箇所でした。"},
      {8, {"史部/史記/本紀/7"}, "全部で 1 頁で、1 箇所でした。"},
      // The whole collection: every category, each hit labelled from its category down.
      {kWholeCollection,
       {"經部/論語/學而第一/1", "經部/孟子/梁惠王上/1", "經部/論語/學而第一/2",
        "經部/論語/為政第二/2", "史部/史記/本紀/7"},
       "全部で 5 頁で、5 箇所でした。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    Choose(c.slot);
    Search(QStringLiteral("學"));
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(Summary(), QString::fromUtf8(c.summary));
  }
}

// With 'or', 說 (學而第一 page 2) and 德 (為政第二 page 1) give two rows. With 'and', no page holds both, so
// there are no rows and the paging row hides.
TEST_F(SearchTest, IdeographicAndOrdinarySpacesSearchAlike) {
  Choose(1);
  panel->ControlAs<QRadioButton>(IDC_OR)->setChecked(true);
  Search(QStringLiteral("說　德"));
  QStringList ideographic = Rows();
  EXPECT_EQ(panel->Query().keywords, QStringLiteral("說　德"));
  Search(QStringLiteral("說 德"));
  EXPECT_EQ(Rows(), ideographic);
  EXPECT_EQ(ideographic.size(), 2);
  EXPECT_EQ(panel->Query().keywords, QStringLiteral("說　德"));  // U+3000 after the query
  EXPECT_EQ(panel->Query().andOr, 1);

  panel->ControlAs<QRadioButton>(IDC_AND)->setChecked(true);
  Search(QStringLiteral("說 德"));
  EXPECT_EQ(Rows(), QStringList());
  EXPECT_EQ(Summary(), QStringLiteral("全部で 0 頁で、0 箇所でした。"));
  EXPECT_FALSE(panel->ControlAs<CToolTipResourceButton>(IDC_PREV_PAGE)->isVisible());
}

// Each refused request must leave the previous rows, summary and query as they were; only one
// message is expected.
TEST_F(SearchTest, RequestsThatCannotRunSaySoAndKeepThePreviousSearch) {
  Choose(1);
  Search(QStringLiteral("學而"));
  const QStringList rows = Rows();
  const QString summary = Summary();
  struct Case {
    QString keyword;
    const char* message;
  };
  const Case cases[] = {
      {QString(), "何かキーワードを入力して検索をして下さい。"},
      {QStringLiteral("　 "), "何かキーワードを入力して検索をして下さい。"},
      {QStringLiteral("學 abc"), nullptr},  // Latin letters: the query is refused
      {QStringLiteral("12"), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword.toStdString());
    messages.clear();
    Search(c.keyword);
    ASSERT_EQ(messages.size(), 1);
    if (c.message)
      EXPECT_EQ(messages[0], QString::fromUtf8(c.message));
    else
      EXPECT_TRUE(messages[0].contains(QStringLiteral("英字"))) << messages[0].toStdString();
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(Summary(), summary);
    EXPECT_EQ(panel->Query().keywords, QStringLiteral("學而"));  // hit pages still mark it
  }

  // No range chosen: the message, and the options are written back.
  messages.clear();
  // Scope entry 0 counts as no range chosen, and the search is refused with that message.
  panel->m_nScopeEntry = 0;
  panel->m_editKeyword->setText(QStringLiteral("x"));
  Search(QStringLiteral("學"));
  EXPECT_EQ(messages, QStringList({"検索範囲をまた指定していません。"}));
  EXPECT_EQ(panel->m_editKeyword->text(), QString());
  EXPECT_EQ(Rows(), rows);
}

// While an input-method composition is open, OnSearch does nothing: there is no message, and the
// summary keeps its initial text.
TEST_F(SearchTest, AnOpenCompositionEndsTheRequestSilently) {
  Choose(1);
  field->setText(QStringLiteral("學"));
  QInputMethodEvent composing(QStringLiteral("がく"), {});
  QApplication::sendEvent(field, &composing);
  panel->OnSearch();
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_EQ(Summary(), QStringLiteral("検索集計："));
}

// The radios choose full text (0), main text (1) or notes (2). 乙 exists only in the note on page
// 3, and 甲 only in that page's main text.
TEST_F(SearchTest, TextPartRadiosReopenTheIndexAndMarkLaterHitPages) {
  Choose(3);
  Search(QStringLiteral("乙"));
  EXPECT_EQ(Rows(), QStringList({"經部/論語/學而第一/3"}));

  QTest::mouseClick(panel->m_radScope[1], Qt::LeftButton);  // 正文
  EXPECT_EQ(panel->Query().scope, 1);
  EXPECT_EQ(Rows().size(), 1);  // earlier results stay
  Search(QStringLiteral("乙"));
  EXPECT_EQ(Rows(), QStringList());
  Search(QStringLiteral("甲"));
  EXPECT_EQ(Rows().size(), 1);

  QTest::mouseClick(panel->m_radScope[2], Qt::LeftButton);  // 注釈
  EXPECT_EQ(panel->Query().scope, 2);
  // The row was found with 甲 under the main text; under the notes scope, the hit page then has no
  // marks.
  SelectRow(0);  // 甲 stands in the main text: nothing to mark in the notes
  EXPECT_EQ(panel->m_nHitCount, 0);
  Search(QStringLiteral("乙"));
  EXPECT_EQ(Rows().size(), 1);
  SelectRow(0);
  EXPECT_EQ(panel->m_nHitCount, 1);

  QTest::mouseClick(panel->m_radScope[0], Qt::LeftButton);
  EXPECT_EQ(panel->Query().scope, 0);
  Search(QStringLiteral("甲"));
  EXPECT_EQ(Rows().size(), 1);
  EXPECT_TRUE(messages.isEmpty());
}

// The collection holds only 學而. 学而 therefore finds pages only while variants are joined.
TEST_F(SearchTest, VariantsCheckBoxJoinsVariantForms) {
  Choose(1);
  Search(QStringLiteral("学而"));
  EXPECT_EQ(Rows().size(), 2);
  SelectRow(0);
  EXPECT_EQ(panel->m_nHitCount, 1);  // the page's 學而 is marked
  panel->m_chkVariants->setChecked(false);
  Search(QStringLiteral("学而"));
  EXPECT_EQ(Rows().size(), 0);
  EXPECT_FALSE(panel->Query().variants);
}

// With no tree choice, the range stays the whole collection. 梁惠王上 holds 學 but not 學而, so three
// pages match.
TEST_F(SearchTest, SearchBeforeAnyChoiceCoversTheWholeCollection) {
  EXPECT_EQ(Text(panel->Control(IDC_SCOPE_PATH)), QStringLiteral("全て"));
  Search(QStringLiteral("學而"));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
  EXPECT_EQ(Rows(), QStringList({"經部/論語/學而第一/1", "經部/論語/為政第二/2", "史部/史記/本紀/7"}));
  // Every hit of the facade's list over all records is counted.
  const std::vector<uint32_t> records = panel->m_index.GetHitRecords();
  const std::vector<uint32_t> counts = panel->m_index.GetHitCounts();
  uint64_t occurrences = 0;
  for (uint32_t c : counts) occurrences += c;
  EXPECT_EQ(records.size(), 3u);
  EXPECT_EQ(Summary(), QStringLiteral("全部で %1 頁で、%2 箇所でした。").arg(records.size()).arg(occurrences));
}

// A volume of 250 pages that all hold 甲.
class PagingTest : public PanelTest {
 protected:
  // Even i gives 甲甲 and odd i gives 甲乙. So all 250 pages hold 甲, for 125×2 + 125 = 375
  // occurrences, and 乙 stands on 125 pages.
  void SetUp() override {
    PanelTest::SetUp();
    std::vector<std::string> texts;
    for (int i = 0; i < 250; ++i) texts.push_back(i % 2 ? "甲乙" : "甲甲");
    VolumeSpec volume{"巻", texts};
    BuildCollection(data, {{"類", {{"書", {volume}}}}});
    panel = MakePanel(300, 700);
    panel->m_tabPanel->setCurrentIndex(1);
    field = qobject_cast<CHtmlCtrl*>(panel->Control(IDC_KEYWORD));
    field->setText(QStringLiteral("甲"));
    // Return in the keyword field runs the search.
    QTest::keyClick(field, Qt::Key_Return);
  }
  QString FirstPage() { return panel->m_listResults->Text(0, 3); }
  void Type(const QString& text) {
    panel->ControlAs<QLineEdit>(IDC_PAGE_EDIT)->setText(text);
    // Losing focus is what applies the typed list page.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(panel->ControlAs<QLineEdit>(IDC_PAGE_EDIT), &out);
  }

  std::unique_ptr<CLeftForm> panel;
  CHtmlCtrl* field = nullptr;
};

TEST_F(PagingTest, ListPagesOfAHundredRows) {
  EXPECT_EQ(Text(panel->Control(IDC_SUMMARY)), QStringLiteral("全部で 250 頁で、375 箇所でした。"));
  // With 100 rows a list page, 250 hits make 3 list pages, the last holding 50.
  EXPECT_EQ(panel->m_nListPages, 3);
  EXPECT_EQ(panel->m_listResults->RowCount(), 100);
  EXPECT_EQ(FirstPage(), QStringLiteral("1"));
  EXPECT_EQ(Text(panel->Control(IDC_PAGE_COUNT)), QStringLiteral("/3"));
  EXPECT_FALSE(panel->ControlAs<CToolTipResourceButton>(IDC_PREV_PAGE)->isEnabled());
  EXPECT_TRUE(panel->ControlAs<CToolTipResourceButton>(IDC_NEXT_PAGE)->isEnabled());

  QTest::mouseClick(panel->ControlAs<CToolTipResourceButton>(IDC_NEXT_PAGE), Qt::LeftButton);
  EXPECT_EQ(panel->m_nCurListPage, 2);
  EXPECT_EQ(FirstPage(), QStringLiteral("101"));
  QTest::mouseClick(panel->ControlAs<CToolTipResourceButton>(IDC_PREV_PAGE), Qt::LeftButton);
  EXPECT_EQ(FirstPage(), QStringLiteral("1"));

  Type(QStringLiteral("3"));
  EXPECT_EQ(panel->m_nCurListPage, 3);
  EXPECT_EQ(panel->m_listResults->RowCount(), 50);
  EXPECT_EQ(FirstPage(), QStringLiteral("201"));
  EXPECT_FALSE(panel->ControlAs<CToolTipResourceButton>(IDC_NEXT_PAGE)->isEnabled());
  // Zero, negative, non-numeric, past-the-end and beyond-int entries are all rejected, and the
  // field goes back to 3.
  for (const char* bad : {"0", "-1", "abc", "4", "99999999999"}) {
    Type(QString::fromLatin1(bad));
    EXPECT_EQ(panel->ControlAs<QLineEdit>(IDC_PAGE_EDIT)->text(), QStringLiteral("3")) << bad;
    EXPECT_EQ(panel->m_nCurListPage, 3);
  }
}

TEST_F(PagingTest, EnterPagesTheListOutsideTheKeywordField) {
  // With two list pages or more, Enter applies the typed list page...
  panel->ControlAs<QLineEdit>(IDC_PAGE_EDIT)->setText(QStringLiteral("2"));
  QTest::keyClick(panel->ControlAs<QLineEdit>(IDC_PAGE_EDIT), Qt::Key_Return);
  EXPECT_EQ(panel->m_nCurListPage, 2);
  panel->ControlAs<QLineEdit>(IDC_PAGE_EDIT)->setText(QStringLiteral("3"));
  // Return in the result list also applies the typed page.
  QTest::keyClick(panel->m_listResults, Qt::Key_Return);
  EXPECT_EQ(panel->m_nCurListPage, 3);
  // ...but in the keyword field it searches again.
  field->setText(QStringLiteral("乙"));
  QTest::keyClick(field, Qt::Key_Return);
  // 乙 stands on 125 pages, giving two list pages; a new search goes back to page 1.
  EXPECT_EQ(Text(panel->Control(IDC_SUMMARY)), QStringLiteral("全部で 125 頁で、125 箇所でした。"));
  EXPECT_EQ(panel->m_nCurListPage, 1);
  EXPECT_EQ(panel->m_nListPages, 2);
}

TEST_F(PagingTest, PageHeaderSortKeepsAscendingPages) {
  // Clicking the page header still leaves pages in ascending order on the first list page.
  emit panel->m_listResults->header()->sectionClicked(3);
  EXPECT_EQ(FirstPage(), QStringLiteral("1"));
  EXPECT_EQ(panel->m_listResults->Text(99, 3), QStringLiteral("100"));
}

// The sample collection (scripts/build-collection.sh --sample): a fresh panel's
// first search counts every hit an index of its own finds over all records, and
// each category chosen afterwards lists its own share of them.
TEST_F(PanelTest, SampleCollectionFirstSearchCountsEveryHit) {
  // The sample folder comes from TENSEKI_SAMPLE_DIR if set, otherwise from the built-in path. The
  // test is skipped when that folder has no kvr.dir.
  const char* env = std::getenv("TENSEKI_SAMPLE_DIR");
  const QString folder = QString::fromLocal8Bit(env && *env ? env : TENSEKI_SAMPLE_DIR);
  if (!QFileInfo::exists(folder + QStringLiteral("/kvr.dir"))) GTEST_SKIP() << "no sample collection";
  platform::SetDataFolder(folder);
  CIndex index;
  ASSERT_TRUE(index.Open(QFile::encodeName(folder).toStdString(), "Index", INDEX_WHOLE));
  index.SetNoCrossBreaks(true);  // as the panel counts at start (句読点をまたがない)
  std::u16string query = u"明月";
  // A separate index gives the expected totals for the panel's first search over the whole
  // collection.
  index.AndSearch(query, true, true);
  const size_t pages = index.GetHitRecords().size();
  uint64_t occurrences = 0;
  for (uint32_t c : index.GetHitCounts()) occurrences += c;

  auto panel = MakePanel();
  EXPECT_EQ(Text(panel->Control(IDC_SCOPE_PATH)), QStringLiteral("全て"));
  qobject_cast<CHtmlCtrl*>(panel->Control(IDC_KEYWORD))->setText(QStringLiteral("明月"));
  panel->OnSearch();
  EXPECT_EQ(Text(panel->Control(IDC_SUMMARY)),
            QStringLiteral("全部で %1 頁で、%2 箇所でした。").arg(qulonglong(pages)).arg(occurrences));
  QSet<QString> categories;
  for (const SearchNodeTag& row : panel->m_vecResults) {
    EXPECT_FALSE(NodeText(row.category).isEmpty() || NodeText(row.book).isEmpty() ||
                 NodeText(row.volume).isEmpty())
        << row.record;
    categories.insert(NodeText(row.category));
  }
  EXPECT_GT(categories.size(), 1);

  CContentsTree* tree = panel->m_treeContents;
  size_t shares = 0;
  // Item 0 is the whole-collection node, so the loop starts at the first category. Each category
  // lists only its own hits, and their counts together make up the whole.
  for (QTreeWidgetItem* item = tree->topLevelItem(1); item; item = tree->NextSibling(item)) {
    tree->SelectItem(item);
    panel->OnSearch();
    for (const SearchNodeTag& row : panel->m_vecResults) EXPECT_EQ(NodeText(row.category), item->text(0));
    shares += panel->m_vecResults.size();
  }
  EXPECT_EQ(shares, pages);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
}

// A damaged index: the search shows what it found and says that more may be missing.
TEST_F(PanelTest, SearchInADamagedIndexSaysSo) {
  // Three records, with 甲 in the first and third, and an empty catalogue.
  BuildDataSet(data, {"甲", "乙", "甲"});
  WriteEntries(data.File("kvr.dir"), {});
  // Zeros where the lists were (an entry of no positions), and no pair file to
  // answer the search instead.
  const std::string postings = data.File("Index-idx.m");
  // The postings file is overwritten with zeros of the same size, and the pair file is removed, so
  // the search cannot find another source.
  WriteFile(postings, std::string(ReadFile(postings).size(), '\0'));
  std::remove(data.File("Index-idx.pairs").c_str());
  auto panel = MakePanel();
  panel->m_tabPanel->setCurrentIndex(1);
  static_cast<QLineEdit*>(panel->Control(IDC_KEYWORD))->setText(QStringLiteral("甲"));
  panel->OnSearch();
  ASSERT_EQ(messages.size(), 1) << messages.join('|').toStdString();
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("索引の一部が壊れている"))) << messages[0].toStdString();
}

// An empty catalogue gives an empty tree, yet the range is still the whole collection. Both 甲
// pages are listed, with no book node for their labels.
TEST_F(PanelTest, EmptyCatalogueSearchListsEveryHitUnlabelled) {
  BuildDataSet(data, {"甲", "乙", "甲"});
  WriteEntries(data.File("kvr.dir"), {});
  auto panel = MakePanel();
  // No node for the whole collection in an empty tree; it is still the range.
  EXPECT_EQ(panel->m_treeContents->topLevelItemCount(), 0);
  EXPECT_EQ(Text(panel->Control(IDC_SCOPE_PATH)), QStringLiteral("全て"));
  panel->m_tabPanel->setCurrentIndex(1);
  static_cast<QLineEdit*>(panel->Control(IDC_KEYWORD))->setText(QStringLiteral("甲"));
  panel->OnSearch();
  ASSERT_EQ(panel->m_vecResults.size(), 2u);
  EXPECT_EQ(panel->m_vecResults[0].book, nullptr);
  EXPECT_TRUE(messages.isEmpty());
}

}  // namespace
}  // namespace tenseki::test
