// Start-up state and the placement of the controls on both tabs.
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "panel/htmlctrl.h"
#include "panel/sortlistctrl.h"
#include "panel/tooltipresourcebutton.h"
#include "panel_fixture.h"
#include "platform/qt/platform.h"

namespace tenseki::test {
namespace {

// Checks how the panel starts and where it places its controls on both tabs, over a collection of
// one category, one book and one volume that SetUp writes before any test builds its panel with
// MakePanel. FreshStart reads the initial texts, check states, column headers and range label. The
// two geometry tests resize the panel to several sizes and compare each control's rectangle with
// formulas in the width W and height H. The last two tests move or show controls by hand, or feed
// page counts in, and check that repaint and the paging row restore the layout. VisibleIds reduces
// a tab's visible controls to one sorted list of ids for comparison.
class LayoutTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    VolumeSpec xue{"學而第一", {"學而時習之"}};
    // The collection is written before any panel exists. Every test's panel therefore sees a
    // three-level catalogue: category, book, and a volume of one page.
    BuildCollection(data, {{"經部", {{"論語", {xue}}}}});
  }
  QStringList VisibleIds(CLeftForm& panel) {
    QStringList ids;
    // Only the panel's direct children with a non-empty object name are collected. Sorting makes
    // the list independent of child order.
    for (QWidget* w : panel.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (w->isVisible() && !w->objectName().isEmpty()) ids << w->objectName();
    ids.sort();
    return ids;
  }
};

TEST_F(LayoutTest, FreshStart) {
  auto panel = MakePanel();
  EXPECT_TRUE(messages.isEmpty());
  // Index 0 is the contents tab and index 1 the search tab. A fresh panel opens on the contents
  // tab.
  EXPECT_EQ(panel->m_tabPanel->count(), 2);
  EXPECT_EQ(panel->m_tabPanel->tabText(0), QStringLiteral("目録"));
  EXPECT_EQ(panel->m_tabPanel->tabText(1), QStringLiteral("検索"));
  EXPECT_EQ(panel->m_tabPanel->currentIndex(), 0);
  EXPECT_TRUE(panel->ControlAs<QRadioButton>(IDC_AND)->isChecked());
  EXPECT_TRUE(panel->m_radScope[0]->isChecked());
  EXPECT_TRUE(panel->m_chkVariants->isChecked());
  EXPECT_EQ(panel->m_chkVariants->text(), QStringLiteral("簡繁・中日等の異体字の関連"));
  // Before anything is chosen in the tree, the range label reads 全て, drawn in red as the next
  // check shows.
  EXPECT_EQ(panel->ControlAs<QLabel>(IDC_SCOPE_PATH)->text(), QStringLiteral("全て"));
  EXPECT_EQ(panel->ControlAs<QLabel>(IDC_SCOPE_PATH)->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  // kWholeCollection as the scope entry means a search made before any choice covers every record;
  // SearchBeforeAnyChoiceCoversTheWholeCollection relies on this.
  EXPECT_EQ(panel->m_nScopeEntry, kWholeCollection);
  EXPECT_EQ(Text(panel->Control(IDC_SUMMARY)), QStringLiteral("検索集計："));
  EXPECT_EQ(host.caption, platform::ProductTitle());

  QTreeWidgetItem* header = panel->m_listResults->headerItem();
  const char* titles[] = {"類別", "書名", "巻", "頁"};
  // Widths in pixels for the category, book, volume and page columns, in the same order as the
  // titles above.
  const int widths[] = {45, 80, 60, 60};
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(header->text(c), QString::fromUtf8(titles[c]));
    EXPECT_EQ(panel->m_listResults->columnWidth(c), widths[c]);
  }
  // Object names are the numeric control ids written as text. An empty expected text, as for 1045,
  // only checks that the control exists.
  const char* texts[][2] = {{"1019", "and"},  {"1020", "or"},   {"1042", "全文"},
                            {"1043", "正文"}, {"1044", "注釈"}, {"1045", ""},
                            {"1061", "簡繁・中日等の異体字の関連"}};
  for (auto& t : texts) {
    QWidget* w = panel->findChild<QWidget*>(QString::fromLatin1(t[0]));
    ASSERT_NE(w, nullptr) << t[0];
    if (*t[1]) {
      EXPECT_EQ(Text(w), QString::fromUtf8(t[1])) << t[0];
    }
  }
  // The keyword field took over the placeholder's id.
  EXPECT_NE(qobject_cast<CHtmlCtrl*>(panel->Control(IDC_KEYWORD)), nullptr);
}

// On the contents tab only ids 1009 and 1010 are visible, whatever the size. At 300x700 the tab
// widget is 299x699 at the origin, and the tree sits at (5,26) as 290x670, leaving 5 pixels on
// each side and 4 at the bottom.
TEST_F(LayoutTest, ContentsTabShowsOnlyTabsAndTree) {
  for (QSize size : {QSize(300, 700), QSize(180, 300)}) {
    auto panel = MakePanel(size.width(), size.height());
    const int W = size.width(), H = size.height();
    EXPECT_EQ(VisibleIds(*panel), QStringList({"1009", "1010"}));
    EXPECT_EQ(panel->m_tabPanel->geometry(), QRect(0, 0, W - 1, H - 1));
    EXPECT_EQ(panel->m_treeContents->geometry(), QRect(5, 26, W - 10, H - 30));
  }
}

// Three sizes are tried so that each rectangle is checked as a formula of W and H, not as one
// fixed number. For example, the field 1041 is W-60 wide, so at 300 it is 240 wide and ends at
// 245, and the 45-wide 1011 starts at W-50 = 250.
TEST_F(LayoutTest, SearchTabPlacesEveryControl) {
  for (QSize size : {QSize(300, 700), QSize(420, 560), QSize(260, 420)}) {
    auto panel = MakePanel(size.width(), size.height());
    // The placements below hold only for the search tab, so the tab is switched before anything is
    // read.
    panel->m_tabPanel->setCurrentIndex(1);
    const int W = size.width(), H = size.height();
    SCOPED_TRACE(testing::Message() << W << "x" << H);
    EXPECT_EQ(VisibleIds(*panel),
              QStringList({"1004", "1007", "1010", "1011", "1019", "1020", "1022", "1030", "1033",
                           "1035", "1041", "1042", "1043", "1044", "1045", "1061", "1062", "1063",
                           "1064", "1065", "1066", "1067", "1068"}));
    struct Place {
      int id;
      QRect rect;
    };
    // Width-dependent controls keep fixed left and top edges and stretch with W. Only 1007 also
    // grows with H: at 700 it runs from 297 to 696, a height of 399.
    const Place places[] = {
        {1010, {0, 0, W - 1, H - 1}},    {1004, {5, 28, W - 10, 15}},
        {1041, {5, 45, W - 60, 25}},     {1011, {W - 50, 45, 45, 25}},
        {1063, {5, 76, 62, 20}},         {1064, {70, 75, W - 125, 22}},
        {1062, {4, 102, W - 8, 1}},      {1061, {5, 107, W - 15, 15}},
        {1067, {5, 127, 140, 15}},       {1068, {150, 127, W - 160, 15}},
        {1022, {5, 147, W - 10, 40}},    {1019, {10, 162, 50, 20}},
        {1020, {65, 162, 50, 20}},       {1065, {120, 162, 55, 20}},
        {1066, {178, 160, 62, 22}},      {1045, {5, 192, W - 10, 40}},
        {1042, {10, 207, 60, 20}},       {1043, {97, 207, 60, 20}},
        {1044, {189, 207, 60, 20}},      {1033, {5, 237, W - 10, 40}},
        {1035, {10, 252, W - 30, 20}},   {1030, {5, 282, W - 15, 15}},
        {1007, {5, 297, W - 10, H - 301}},
    };
    for (const Place& p : places)
      EXPECT_EQ(panel->Control(p.id)->geometry(), p.rect) << p.id;
    EXPECT_EQ(Text(panel->ControlAs<QLabel>(IDC_PROMPT)), QStringLiteral("キーワードを入力して下さい。"));
    EXPECT_EQ(Text(panel->m_btnSearch), QStringLiteral("検索"));

    // Back on the contents tab the keyword field hides with its text.
    static_cast<QLineEdit*>(panel->Control(IDC_KEYWORD))->setText(QStringLiteral("學而"));
    // Leaving the search tab hides the keyword field without clearing it; returning shows 學而
    // again.
    panel->m_tabPanel->setCurrentIndex(0);
    EXPECT_FALSE(panel->Control(IDC_KEYWORD)->isVisible());
    panel->m_tabPanel->setCurrentIndex(1);
    EXPECT_EQ(Text(panel->Control(IDC_KEYWORD)), QStringLiteral("學而"));
  }
}

// A repaint re-runs the layout for the current tab. It also undoes changes made by hand: a moved
// search button and a contents tree shown while the search tab is current.
TEST_F(LayoutTest, RepaintPutsMovedControlsBack) {
  auto panel = MakePanel();
  panel->m_tabPanel->setCurrentIndex(1);
  panel->m_btnSearch->setGeometry(100, 300, 10, 10);
  panel->m_treeContents->show();
  panel->repaint();
  // (250,45,45,25) is the rectangle of 1011 at W = 300, namely W-50, 45, 45, 25.
  EXPECT_EQ(panel->m_btnSearch->geometry(), QRect(250, 45, 45, 25));
  EXPECT_FALSE(panel->m_treeContents->isVisible());
}

// The paging row stays hidden until a search produces list pages; the loop below sets the page
// fields directly instead.
TEST_F(LayoutTest, PagingRowAppearsWithListPages) {
  auto panel = MakePanel(300, 700);
  panel->m_tabPanel->setCurrentIndex(1);
  for (int id : {IDC_PREV_PAGE, IDC_NEXT_PAGE, IDC_PAGE_EDIT, IDC_PAGE_COUNT})
    EXPECT_FALSE(panel->Control(id)->isVisible()) << id;

  struct Case {
    int pages, current;
    bool prevEnabled, nextEnabled, readOnly;
  };
  // With one page, both buttons are disabled and the page field is read-only. With three pages,
  // previous is disabled only on page 1 and next only on page 3.
  for (Case c : {Case{1, 1, false, false, true}, Case{3, 1, false, true, false},
                 Case{3, 2, true, true, false}, Case{3, 3, true, false, false}}) {
    SCOPED_TRACE(testing::Message() << c.current << "/" << c.pages);
    panel->m_nListPages = c.pages;
    panel->m_nCurListPage = c.current;
    // The fields were set directly, so the counter and button states are refreshed first, and the
    // result area is then laid out again with the row.
    panel->UpdatePageCounter();
    panel->ArrangeResultArea();
    // The row is 34 high and sits 3 above the bottom edge: y = 700 - 34 - 3 = 663.
    const int y = 700 - 34 - 3;
    // The 139-wide group of field and counter is centred, then shifted past the field: (300 - 139)
    // / 2 = 80 in integer division, plus 37 gives x = 117.
    const int x = (300 - 139) / 2 + 37;
    EXPECT_EQ(panel->ControlAs<CToolTipResourceButton>(IDC_PREV_PAGE)->geometry(), QRect(5, y, 32, 32));
    EXPECT_EQ(panel->ControlAs<CToolTipResourceButton>(IDC_NEXT_PAGE)->geometry(), QRect(300 - 32 - 5, y, 32, 32));
    EXPECT_EQ(panel->ControlAs<QLineEdit>(IDC_PAGE_EDIT)->geometry(), QRect(x, y + 6, 35, 20));
    EXPECT_EQ(panel->Control(IDC_PAGE_COUNT)->geometry(), QRect(x + 37, y + 8, 30, 24));
    // With the paging row shown, the result list loses the row's 34 pixels: 700 - 297 - 4 - 34 =
    // 365 high.
    EXPECT_EQ(panel->m_listResults->geometry(), QRect(5, 297, 290, 700 - 297 - 4 - 34));
    EXPECT_EQ(panel->ControlAs<CToolTipResourceButton>(IDC_PREV_PAGE)->isEnabled(), c.prevEnabled);
    EXPECT_EQ(panel->ControlAs<CToolTipResourceButton>(IDC_NEXT_PAGE)->isEnabled(), c.nextEnabled);
    EXPECT_EQ(panel->ControlAs<QLineEdit>(IDC_PAGE_EDIT)->isReadOnly(), c.readOnly);
    EXPECT_EQ(panel->ControlAs<QLineEdit>(IDC_PAGE_EDIT)->text(), QString::number(c.current));
    EXPECT_EQ(Text(panel->Control(IDC_PAGE_COUNT)), QStringLiteral("/%1").arg(c.pages));
    EXPECT_EQ(panel->ControlAs<CToolTipResourceButton>(IDC_PREV_PAGE)->toolTip(), QStringLiteral("検索結果の前の頁"));
    EXPECT_EQ(panel->ControlAs<CToolTipResourceButton>(IDC_NEXT_PAGE)->toolTip(), QStringLiteral("検索結果の次の頁"));
    // The previous button shows frame 0 when enabled and frame 3 when disabled.
    EXPECT_EQ(panel->ControlAs<CToolTipResourceButton>(IDC_PREV_PAGE)->CurrentFrame(), c.prevEnabled ? 0 : 3);
  }
  // The contents tab hides the paging row.
  panel->m_tabPanel->setCurrentIndex(0);
  for (int id : {IDC_PREV_PAGE, IDC_NEXT_PAGE, IDC_PAGE_EDIT, IDC_PAGE_COUNT})
    EXPECT_FALSE(panel->Control(id)->isVisible()) << id;
}

}  // namespace
}  // namespace tenseki::test
