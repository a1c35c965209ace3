// Pictures of the panel on both tabs, for the documentation and for looking
// at the finished controls. Run under a real display server (Xvfb):
//   xvfb-run -a -s "-screen 0 1600x1000x24" panel_screenshots OUT_DIR [DATA_DIR QUERY]
// Writes OUT_DIR/panel-contents.png and OUT_DIR/panel-search.png, over a small
// built-in collection or, given DATA_DIR, over that data set (searching QUERY
// in its largest category).
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>

#include "panel/leftform.h"
#include "panel/sortlistctrl.h"
#include "panel_fixture.h"
#include "platform/qt/platform.h"

using namespace tenseki::test;

namespace {
std::vector<std::string> Repeat(const std::vector<std::string>& lines, int times) {
  std::vector<std::string> out;
  for (int i = 0; i < times; ++i)
    for (const auto& l : lines) out.push_back(l);
  return out;
}

void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots");
  QDir().mkpath(out);

  TempDir data, temp;
  const std::vector<std::string> xue = {"學而時習之，不亦說乎？有朋自遠方來，不亦樂乎？",
                                        "其為人也孝弟，而好犯上者，鮮矣；不好犯上，而好作亂者，未之有也。",
                                        "巧言令色，鮮矣仁！", "吾日三省吾身：為人謀而不忠乎？"};
  const std::vector<std::string> wei = {"為政以德，譬如北辰，居其所而眾星共之。",
                                        "詩三百，一言以蔽之，曰：思無邪。", "學而不思則罔，思而不學則殆。"};
  const std::vector<std::string> meng = {"孟子見梁惠王。王曰：叟不遠千里而來，亦將有以利吾國乎？",
                                         "王何必曰利？亦有仁義而已矣。"};
  std::vector<CategorySpec> collection = {
      {"經部",
       {{"論語", {{"學而第一", Repeat(xue, 20)}, {"為政第二", Repeat(wei, 20)}, {"八佾第三", Repeat(wei, 8)},
                  {"里仁第四", Repeat(xue, 8)}}},
        {"孟子", {{"梁惠王上", Repeat(meng, 30)}, {"梁惠王下", Repeat(meng, 30)}}},
        {"詩經", {{"周南", Repeat(wei, 5)}, {"召南", Repeat(wei, 5)}}}}},
      {"史部", {{"史記", {{"五帝本紀", Repeat(xue, 6), 1}, {"夏本紀", Repeat(meng, 6)}}}}},
      {"子部", {{"老子", {{"道經", Repeat(meng, 4)}}}, {"莊子", {{"逍遙遊", Repeat(wei, 4)}}}}},
      {"集部", {{"楚辭", {{"離騷", Repeat(xue, 4)}}}}},
  };
  QString dataFolder = QString::fromStdString(data.path());
  QString query = QStringLiteral("而　不");
  if (argc > 3) {
    dataFolder = QString::fromLocal8Bit(argv[2]);
    query = QString::fromLocal8Bit(argv[3]);
  } else {
    BuildCollection(data, collection);
  }
  tenseki::platform::SetDataFolder(dataFolder);
  tenseki::platform::SetTempRootForTesting(QString::fromStdString(temp.path()));
  tenseki::platform::SetMessageBoxHook([](const QString& t) { std::fprintf(stderr, "%s\n", qPrintable(t)); });

  tenseki::test::FakeHost host;
  CLeftForm panel(&host);
  panel.setWindowTitle(tenseki::platform::ProductTitle());
  panel.OnInitialUpdate();
  panel.resize(300, 760);
  panel.show();
  Settle();

  // Contents tab: the first book and category open, its second volume chosen.
  CContentsTree* tree = panel.m_treeContents;
  QTreeWidgetItem* category = tree->NextSibling(tree->FindSlot(kWholeCollection));  // after 全て
  if (!category) return 1;
  tree->expandItem(category);
  QTreeWidgetItem* book = tree->FirstChild(category);
  if (book) tree->expandItem(book);
  if (QTreeWidgetItem* second = tree->NextSibling(category)) tree->expandItem(second);
  QTreeWidgetItem* volume = book ? tree->FirstChild(book) : nullptr;
  if (volume && tree->NextSibling(volume)) volume = tree->NextSibling(volume);
  if (volume) tree->SelectItem(volume);
  Settle();
  panel.grab().save(out + QStringLiteral("/panel-contents.png"));

  // Search tab: a search over the largest category, a row chosen.
  QTreeWidgetItem* largest = category;
  for (QTreeWidgetItem* item = category; item; item = tree->NextSibling(item)) {
    const auto& e = panel.m_catalogue[CContentsTree::ItemSlot(item)];
    if (e.docNo > panel.m_catalogue[CContentsTree::ItemSlot(largest)].docNo) largest = item;
  }
  tree->SelectItem(largest);
  panel.m_tabPanel->setCurrentIndex(1);
  static_cast<QLineEdit*>(panel.Control(IDC_KEYWORD))->setText(query);
  panel.OnSearch();
  panel.m_listResults->setCurrentItem(panel.m_listResults->topLevelItem(2));
  Settle();
  panel.grab().save(out + QStringLiteral("/panel-search.png"));
  std::printf("%s\n", qPrintable(out));
  return 0;
}
