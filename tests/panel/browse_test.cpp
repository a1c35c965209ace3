// Browsing: choosing contents nodes, and the plain page files.
#include <QApplication>
#include <QDir>
#include <QFocusEvent>
#include <QTest>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

#include "core/filelist.h"
#include "panel_fixture.h"

namespace tenseki::test {
namespace {

// In tree order the slots are 經部 1, 論語 2, 學而第一 3 and 為政第二 4. The volume 學而第一 has three pages,
// numbered from 7.
class BrowseTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    VolumeSpec xue{"學而第一", {"學而時習之", "不亦說乎", "有朋自遠方來"}, 7};
    VolumeSpec wei{"為政第二", {"為政以德"}};
    BuildCollection(data, {{"經部", {{"論語", {xue, wei}}}}});
  }
};

TEST_F(BrowseTest, ChoosingAVolumeShowsItsFirstPage) {
  auto panel = MakePanel();
  // Slot 3 is the volume 學而第一.
  QTreeWidgetItem* volume = panel->m_treeContents->FindSlot(3);
  panel->m_treeContents->SelectItem(volume);

  EXPECT_EQ(panel->m_nScopeEntry, 3);
  EXPECT_EQ(panel->Query().rangePath, QStringLiteral("經部\\論語\\學而第一"));
  EXPECT_EQ(panel->ControlAs<QLabel>(IDC_SCOPE_PATH)->text(), panel->Query().rangePath);
  EXPECT_EQ(panel->CurrentEntry(), 3);
  EXPECT_EQ(panel->CurrentPage(), 7);
  ASSERT_EQ(host.navigations, QStringList({PageFile()}));
  EXPECT_EQ(ReadFile(PageFile().toStdString()), Record(0));
  EXPECT_EQ(host.sliderMin, 7);
  // The slider spans the volume's page numbers 7 through 9.
  EXPECT_EQ(host.sliderMax, 9);
  EXPECT_EQ(host.sliderPos, 7);
  EXPECT_EQ(host.label, "1/3") << "the first of the volume's three pages, numbered from 7";
  EXPECT_TRUE(messages.isEmpty());

  // The window's page commands call ShowPage with a page of the volume.
  panel->ShowPage(3, 0, 9);
  EXPECT_EQ(ReadFile(PageFile().toStdString()), Record(2));
  panel->ShowPage(3, 1, 9);  // the first page, whatever the page argument
  EXPECT_EQ(ReadFile(PageFile().toStdString()), Record(0));
}

TEST_F(BrowseTest, ChoosingABookOrCategoryChangesOnlyTheRange) {
  auto panel = MakePanel();
  // Slot 2 is a book and slot 1 a category. Neither opens a page, so the current entry stays 0 and
  // the slider position stays -1.
  panel->m_treeContents->SelectItem(panel->m_treeContents->FindSlot(2));
  EXPECT_EQ(panel->m_nScopeEntry, 2);
  EXPECT_EQ(panel->ControlAs<QLabel>(IDC_SCOPE_PATH)->text(), QStringLiteral("經部\\論語"));
  panel->m_treeContents->SelectItem(panel->m_treeContents->FindSlot(1));
  EXPECT_EQ(panel->ControlAs<QLabel>(IDC_SCOPE_PATH)->text(), QStringLiteral("經部"));
  EXPECT_EQ(panel->CurrentEntry(), 0);
  EXPECT_TRUE(host.navigations.isEmpty());
  EXPECT_EQ(host.sliderPos, -1);
}

TEST_F(BrowseTest, FocusingTheTreeChoosesNothing) {
  auto panel = MakePanel();
  QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
  // A focus-in event makes an item current, but the range label still shows the whole collection.
  QApplication::sendEvent(panel->m_treeContents, &focus);
  ASSERT_NE(panel->m_treeContents->currentItem(), nullptr);
  EXPECT_EQ(panel->ControlAs<QLabel>(IDC_SCOPE_PATH)->text(), QStringLiteral("全て"));
  // The arrow keys then choose, as a click does.
  panel->m_treeContents->expandAll();
  // After expandAll, the first Down moves from 全て to 經部 and the second moves to 論語.
  QTest::keyClick(panel->m_treeContents, Qt::Key_Down);
  EXPECT_EQ(panel->ControlAs<QLabel>(IDC_SCOPE_PATH)->text(), QStringLiteral("經部"));
  QTest::keyClick(panel->m_treeContents, Qt::Key_Down);
  EXPECT_EQ(panel->ControlAs<QLabel>(IDC_SCOPE_PATH)->text(), QStringLiteral("經部\\論語"));
}

TEST_F(BrowseTest, TheWholeCollectionHeadsTheTreeAndIsARangeOnly) {
  auto panel = MakePanel();
  CContentsTree* tree = panel->m_treeContents;
  // A fresh panel has it chosen, above the categories.
  QTreeWidgetItem* whole = tree->topLevelItem(0);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->text(0), QStringLiteral("全て"));
  EXPECT_EQ(CContentsTree::ItemSlot(whole), kWholeCollection);
  EXPECT_EQ(whole->childCount(), 0);
  EXPECT_EQ(tree->SelectedItem(), whole);
  EXPECT_EQ(tree->FindSlot(kWholeCollection), whole);
  // There are two top-level items: 全て and the single category 經部.
  EXPECT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(1), tree->FindSlot(1));
  EXPECT_EQ(panel->m_nScopeEntry, kWholeCollection);
  EXPECT_TRUE(host.navigations.isEmpty());

  // Chosen while a volume is read: the range changes, the page and position stay.
  tree->SelectItem(tree->FindSlot(3));
  // Choosing the volume navigates once. Later choices of 全て must not add to that.
  ASSERT_EQ(host.navigations.size(), 1);
  tree->SelectItem(whole);
  EXPECT_EQ(panel->m_nScopeEntry, kWholeCollection);
  EXPECT_EQ(panel->Query().rangePath, QStringLiteral("全て"));
  EXPECT_EQ(panel->ControlAs<QLabel>(IDC_SCOPE_PATH)->text(), QStringLiteral("全て"));
  EXPECT_EQ(host.navigations.size(), 1);
  EXPECT_EQ(panel->CurrentEntry(), 3);
  EXPECT_EQ(panel->CurrentPage(), 7);
  EXPECT_EQ(host.sliderPos, 7);
  EXPECT_TRUE(messages.isEmpty());

  // A category chosen afterwards is the range as before.
  tree->SelectItem(tree->FindSlot(1));
  EXPECT_EQ(panel->m_nScopeEntry, 1);
  EXPECT_EQ(panel->ControlAs<QLabel>(IDC_SCOPE_PATH)->text(), QStringLiteral("經部"));
}

TEST_F(BrowseTest, PageNotInTheStoreShowsANotice) {
  auto panel = MakePanel();
  // Page 12 lies outside the volume's pages 7 to 9. Entry 0 also has no page. Each case still
  // navigates once, to a notice page.
  for (auto [slot, page] : {std::pair{3, 12}, std::pair{0, 1}}) {
    host.navigations.clear();
    panel->ShowPage(slot, 0, page);
    ASSERT_EQ(host.navigations.size(), 1);
    std::string html = ReadFile(PageFile().toStdString());
    EXPECT_NE(html.find("見つかりませんでした"), std::string::npos) << html;
  }
  host.navigations.clear();
  // Entries -1 and kCatalogueSlots are outside the range of slots, so nothing is written or
  // navigated.
  panel->ShowPage(-1, 1, 1);
  panel->ShowPage(kCatalogueSlots, 1, 1);
  EXPECT_TRUE(host.navigations.isEmpty());
}

TEST_F(BrowseTest, UnwritablePageFolderIsReportedOnceAndReadingGoesOn) {
  // Someone else's link where the private folder belongs: no page is written
  // through it.
  TempDir elsewhere;
  // The folder name ends in the user id. A symlink is put at that path before the panel exists.
  QString base = QString::fromStdString(temp.path()) + QStringLiteral("/tenseki-") +
                 QString::number(::getuid());
  ASSERT_TRUE(QFile::link(QString::fromStdString(elsewhere.path()), base));
  auto panel = MakePanel();
  panel->ShowPage(3, 1, 1);
  panel->ShowPage(3, 0, 8);
  // Two failed ShowPage calls bring only one message.
  EXPECT_EQ(messages.size(), 1);
  EXPECT_TRUE(host.navigations.isEmpty());
  EXPECT_TRUE(QDir(QString::fromStdString(elsewhere.path())).isEmpty());

  ASSERT_TRUE(QFile::remove(base));
  // With the link gone, page 8 (the volume's second page, Record(1)) is written. No new message
  // appears.
  panel->ShowPage(3, 0, 8);
  EXPECT_EQ(host.navigations, QStringList({PageFile()}));
  EXPECT_EQ(ReadFile(PageFile().toStdString()), Record(1));
  EXPECT_EQ(messages.size(), 1);
}

TEST_F(BrowseTest, ClosingThePanelDeletesItsPageFiles) {
  auto panel = MakePanel();
  panel->ShowPage(3, 1, 1);
  ASSERT_TRUE(QFileInfo::exists(PageFile()));
  // Destroying the panel removes the page file, but the kvr.txt listing stays in the listing
  // folder.
  panel.reset();
  EXPECT_FALSE(QFileInfo::exists(PageFile()));
  EXPECT_TRUE(QFileInfo::exists(CLeftForm::ListingFolder() + QStringLiteral("/kvr.txt")));
}

}  // namespace
}  // namespace tenseki::test
