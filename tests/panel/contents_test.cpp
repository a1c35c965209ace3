// The catalogue, the node tree and the contents tree control.
#include <QDir>
#include <QFile>
#include <QTreeWidgetItem>

#include "panel_fixture.h"

namespace tenseki::test {
namespace {

// In preorder the slots are 經部 1, 論語 2, 學而第一 3, 為政第二 4, 孟子 5, 梁惠王上 6, 史部 7, 史記 8 and 本紀 9. 本紀's
// pages start at 7.
std::vector<CategorySpec> TwoCategories() {
  VolumeSpec xue{"學而第一", {"學而時習之", "不亦說乎"}};
  VolumeSpec wei{"為政第二", {"為政以德"}};
  VolumeSpec liang{"梁惠王上", {"孟子見梁惠王"}};
  VolumeSpec benji{"本紀", {"五帝本紀", "夏本紀", "殷本紀"}, 7};
  return {{"經部", {{"論語", {xue, wei}}, {"孟子", {liang}}}}, {"史部", {{"史記", {benji}}}}};
}

// The whole-collection node as TreeLines shows it.
const QString kWholeLine = QStringLiteral("全て#%1").arg(kWholeCollection);

// Items are listed in preorder. Each line is indented one space per ancestor, followed by the item
// text, "#" and the slot.
QStringList TreeLines(QTreeWidget* tree) {
  QStringList lines;
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    int depth = 0;
    for (auto* p = (*it)->parent(); p; p = p->parent()) ++depth;
    lines << QString(depth, QLatin1Char(' ')) + (*it)->text(0) + QLatin1Char('#') +
                 QString::number(CContentsTree::ItemSlot(*it));
  }
  return lines;
}

TEST_F(PanelTest, LoadsCatalogueIntoTableNodeTreeTreeControlAndListing) {
  auto entries = BuildCollection(data, TwoCategories());
  // Whatever folder the program starts in keeps its own "kvr.txt".
  QString cwd = QDir::currentPath();
  // The working directory is switched to temp while the panel is made. This checks that a kvr.txt
  // already there is not overwritten.
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(temp.path())));
  WriteFile(temp.File("kvr.txt"), "the user's own notes");
  auto panel = MakePanel();
  QDir::setCurrent(cwd);

  EXPECT_EQ(ReadFile(temp.File("kvr.txt")), "the user's own notes");
  EXPECT_TRUE(messages.isEmpty());
  // Entry 0 is kept all zero, so the entries fill slots 1 through N and the next free slot is N +
  // 1.
  ASSERT_EQ(panel->m_nNextEntry, int(entries.size()) + 1);
  CatalogueEntry zero{};
  EXPECT_EQ(std::memcmp(&panel->m_catalogue[0], &zero, sizeof zero), 0);
  for (size_t i = 0; i < entries.size(); ++i)
    EXPECT_EQ(std::memcmp(&panel->m_catalogue[i + 1], &entries[i], sizeof zero), 0) << i;

  EXPECT_EQ(TreeLines(panel->m_treeContents),
            QStringList({kWholeLine, "經部#1", " 論語#2", "  學而第一#3", "  為政第二#4", " 孟子#5",
                         "  梁惠王上#6", "史部#7", " 史記#8", "  本紀#9"}));

  // Node tree: parents, and previous/next volume only under the same book.
  const ContentsNodeTag* xue = panel->SlotNode(3);
  const ContentsNodeTag* wei = panel->SlotNode(4);
  const ContentsNodeTag* liang = panel->SlotNode(6);
  EXPECT_EQ(xue->pParent, panel->SlotNode(2));
  EXPECT_EQ(panel->SlotNode(2)->pParent, panel->SlotNode(1));
  EXPECT_EQ(panel->SlotNode(1)->pParent, &panel->RootNode());
  // Previous and next links join volumes under the same book. 為政第二 is the last of 論語, so it has no
  // next.
  EXPECT_EQ(xue->pNext, wei);
  EXPECT_EQ(wei->pPrev, xue);
  EXPECT_EQ(wei->pNext, nullptr);
  EXPECT_EQ(liang->pPrev, nullptr);
  EXPECT_EQ(panel->SlotNode(9)->curFileName, 7);

  // The listing is rewritten at every start: it goes to the cache folder.
  QString listing = CLeftForm::ListingFolder() + QStringLiteral("/kvr.txt");
  EXPECT_TRUE(listing.startsWith(qEnvironmentVariable("XDG_CACHE_HOME") + QLatin1Char('/'))) << listing.toStdString();
  QFile file(listing);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << listing.toStdString();
  QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
  // The file ends with a newline, so splitting gives one line per entry plus an empty last line.
  ASSERT_EQ(lines.size(), int(entries.size()) + 1);
  EXPECT_EQ(lines[0], "name=經部\tdocID=1\tdocNo=4\tcurFileName=1");
  EXPECT_EQ(lines[1], "\tname=論語\tdocID=1\tdocNo=3\tcurFileName=1");
  EXPECT_EQ(lines[8], "\t\tname=本紀\tdocID=5\tdocNo=3\tcurFileName=7");
  EXPECT_EQ(lines.last(), "");
}

TEST_F(PanelTest, OddCatalogueShapes) {
  struct Case {
    const char* what;
    std::vector<CatalogueEntry> entries;
    QStringList tree;
  };
  std::vector<Case> cases = {
      {"first entry at level 2, then its volume",
       {Entry("書", 2, 1, 2, 1), Entry("巻", 3, 1, 2, 1), Entry("類", 1, 3, 1, 1)},
       {kWholeLine, "書#1", " 巻#2", "類#3"}},
      {"volumes under different books follow each other",
       {Entry("類", 1, 1, 2, 1), Entry("甲書", 2, 1, 1, 1), Entry("甲巻", 3, 1, 1, 1),
        Entry("乙書", 2, 2, 1, 1), Entry("乙巻", 3, 2, 1, 1)},
       {kWholeLine, "類#1", " 甲書#2", "  甲巻#3", " 乙書#4", "  乙巻#5"}},
      {"levels outside 1..3 and deeper than nineteen",
       {Entry("零", 0, 1, 1, 1), Entry("負", -5, 1, 1, 1), Entry("類", 1, 1, 1, 1),
        Entry("深", 2147483647, 1, 1, 1)},
       {kWholeLine, "零#1", "負#2", "類#3", "深#4"}},
      {"empty file", {}, {}},  // no entries: no whole-collection node either
  };
  // One data set serves every case; only kvr.dir is rewritten between cases.
  BuildDataSet(data, {"甲"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteEntries(data.File("kvr.dir"), c.entries);
    messages.clear();
    auto panel = MakePanel();
    EXPECT_EQ(TreeLines(panel->m_treeContents), c.tree);
    EXPECT_EQ(panel->m_nNextEntry, int(c.entries.size()) + 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
  }

  // Shape 1: the level-2 entry has no parent node, nor has its volume, whose
  // parent level is not in the node tree.
  WriteEntries(data.File("kvr.dir"), cases[0].entries);
  auto panel = MakePanel();
  // The entries 書 and 巻 both have no parent node, so they count as two orphans. 類 at level 1 still
  // hangs under the root.
  EXPECT_EQ(panel->SlotNode(1)->pParent, nullptr);
  EXPECT_EQ(panel->SlotNode(2)->pParent, nullptr);
  EXPECT_EQ(panel->Contents().Orphans(), 2u);
  EXPECT_EQ(panel->SlotNode(3)->pParent, &panel->RootNode());
  // Shape 2: no previous/next link across books.
  WriteEntries(data.File("kvr.dir"), cases[1].entries);
  panel = MakePanel();
  // 甲巻 and 乙巻 are adjacent in slot order but sit under different books, so no link joins them.
  EXPECT_EQ(panel->SlotNode(3)->pNext, nullptr);
  EXPECT_EQ(panel->SlotNode(5)->pPrev, nullptr);
}

TEST_F(PanelTest, DeepCatalogueNestsWithoutOverflow) {
  std::vector<CatalogueEntry> entries;
  // Levels 1 to 40 each sit one deeper than the last, so there are 39 parent-to-child steps from
  // slot 1 down to slot 40.
  for (int level = 1; level <= 40; ++level) entries.push_back(Entry("層", level, 1, 1, 1));
  BuildDataSet(data, {"甲"});
  WriteEntries(data.File("kvr.dir"), entries);
  auto panel = MakePanel();
  QTreeWidgetItem* item = panel->m_treeContents->FindSlot(1);
  int depth = 0;
  while (item && item->childCount() == 1) item = item->child(0), ++depth;
  EXPECT_EQ(depth, 39);
  EXPECT_EQ(panel->SlotNode(40)->pParent, panel->SlotNode(39));
}

TEST_F(PanelTest, MissingCatalogueSaysSoAndLeavesTreeEmpty) {
  // Nothing was built in data, so opening fails. That gives two messages and an empty tree.
  auto panel = MakePanel();
  ASSERT_EQ(messages.size(), 2);
  // The open failure names the file and why on its second line.
  const QStringList lines = messages[0].split('\n');
  ASSERT_EQ(lines.size(), 2) << messages[0].toStdString();
  EXPECT_EQ(lines[0], QStringLiteral("データを開けませんでした。"));
  EXPECT_TRUE(lines[1].endsWith("/Index-idx.h: cannot be opened (no such file)")) << lines[1].toStdString();
  EXPECT_EQ(messages[1], "you delete data file!");
  EXPECT_EQ(panel->m_treeContents->topLevelItemCount(), 0);
  EXPECT_EQ(panel->m_nNextEntry, 1);
}

TEST_F(PanelTest, OverlongCatalogueKeepsFirstEntriesAndSaysSo) {
  std::vector<CatalogueEntry> entries;
  // Six entries beyond kMaxCatalogueEntries are written. Only the first kMaxCatalogueEntries are
  // kept.
  for (int i = 0; i < kMaxCatalogueEntries + 6; ++i) entries.push_back(Entry("巻", 1, i + 1, 1, 1));
  WriteEntries(data.File("kvr.dir"), entries);
  BuildDataSet(data, {"甲"});
  auto panel = MakePanel();
  EXPECT_EQ(panel->m_nNextEntry, kCatalogueSlots);
  EXPECT_EQ(panel->m_treeContents->topLevelItemCount(), kMaxCatalogueEntries + 1);  // and 全て
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains(QStringLiteral("9999"))) << messages[0].toStdString();
}

TEST_F(PanelTest, ShortLastEntryIsTakenWithZeros) {
  std::vector<CatalogueEntry> entries = {Entry("類", 1, 1, 4, 1), Entry("書", 2, 1, 4, 9)};
  WriteEntries(data.File("kvr.dir"), entries);
  std::string bytes = ReadFile(data.File("kvr.dir"));
  // The file keeps one whole entry plus the first 204 bytes of the second.
  WriteFile(data.File("kvr.dir"), bytes.substr(0, sizeof(CatalogueEntry) + 204));
  auto panel = MakePanel();
  ASSERT_EQ(panel->m_nNextEntry, 3);
  // The truncated entry still counts. Its level survives, while docNo and curFileName read as
  // zero.
  EXPECT_EQ(panel->m_catalogue[2].level, 2);
  EXPECT_EQ(panel->m_catalogue[2].docNo, 0);
  EXPECT_EQ(panel->m_catalogue[2].curFileName, 0);
}

}  // namespace
}  // namespace tenseki::test
