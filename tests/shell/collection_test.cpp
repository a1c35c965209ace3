// Collections through the real window: opening a data-set folder (menu, recent
// list, drop), refusing a folder that is not one, building one from texts in the
// build dialog (success, an error in a text, Cancel) and the information view.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QUrl>

#include "frame_fixture.h"
#include "panel/htmlctrl.h"
#include "panel/leftform.h"
#include "panel/sortlistctrl.h"
#include "shell/collection.h"
#include "shell/collectiondlg.h"
#include "shell/commands.h"

using namespace tenseki::shelltest;
using namespace tenseki::shell;

namespace {

// Which cell a page's search text comes from depends on its number: both hold it.
ByteString Page(const std::string& text) {
  // Page puts the same text in two cells of an HTML page and copies the UTF-8 bytes of the string
  // into a ByteString.
  const std::string s = "<html><head><meta charset=\"utf-8\"><title>莊子</title></head><body><table><tr><TD>" +
                        text + "</TD><TD>" + text + "</TD></tr></table></body></html>";
  return ByteString(s.begin(), s.end());
}

// A second small data set: one category, one book, two volumes; 鯤鵬 occurs
// only here.
QString WriteOtherDataSet(const QString& folder) {
  // Returns an empty string on success and the writer's error otherwise, so ASSERT_EQ against
  // QString() prints the reason. The number after each catalogue name runs 1, 2, 3, 3, the level
  // that VolumeNames reads as 3 for volumes.
  QString error;
  const bool ok = WriteTestDataSet(
      folder, {{"1\\1.htm", Page("北冥有魚其名為鯤鯤之大不知其幾千里也")}, {"1\\1.htm", Page("化而為鳥其名為鵬")}},
      {}, {{u"子部", 1, 1, 2, 1}, {u"莊子", 2, 1, 2, 1}, {u"逍遙遊", 3, 1, 1, 1}, {u"齊物論", 3, 2, 1, 1}},
      &error);
  return ok ? QString() : error;
}

void WriteText(const QString& path, const QByteArray& text) {
  // Parent folders are made first because the texts sit in nested category and book folders. The
  // ASSERT ends only this helper, not the calling test.
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text);
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  // A missing file reads as empty, so the before-and-after comparisons still run.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Names in folder, hidden ones too.
QStringList Entries(const QString& folder) {
  // Hidden names are listed too, so a hidden folder left behind by a build would change the list.
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

class CollectionTest : public MainFrameTest {
 protected:
  void SetUp() override {
    MainFrameTest::SetUp();
    // Builds run the command-line builder at TENSEKI_CLI_PATH. The second data set is written once
    // into the sandbox and reused while its kvr.dir exists.
    CBuildCollectionDlg::SetBuilderProgramForTesting(QStringLiteral(TENSEKI_CLI_PATH));
    const QString other = SandboxRoot() + "/莊子集";
    if (!QFile::exists(other + "/kvr.dir")) {
      ASSERT_EQ(WriteOtherDataSet(other), QString());
    }
  }
  void TearDown() override {
    // The picker hook is cleared so no answer leaks into a later test.
    SetFolderPickerForTesting({});
    MainFrameTest::TearDown();
  }
  CLeftForm* Panel() { return frame->m_pLeftForm; }
  QString Other() { return SandboxRoot() + "/莊子集"; }
  QString Home() { return SandboxRoot() + "/data-set"; }

  // Opens folder through ファイル > コレクションを開く, the picker answering.
  void OpenThroughMenu(const QString& folder) {
    // The hook answers with folder whatever the picker would start from. It is removed right after
    // the command, so later commands ask again.
    SetFolderPickerForTesting([folder](const QString&) { return folder; });
    ASSERT_TRUE(frame->RunCommand(ID_COLLECTION_OPEN));
    SetFolderPickerForTesting({});
  }
  // Runs a search in the panel and returns the number of result rows.
  size_t Search(const QString& keyword) {
    // The search tab is shown before typing, and the result count is read straight after the
    // click.
    Panel()->m_tabPanel->setCurrentIndex(1);
    Panel()->m_htmlInput->setText(keyword);
    QTest::mouseClick(Panel()->m_btnSearch, Qt::LeftButton);
    return Panel()->m_vecResults.size();
  }
  QStringList TopLevelNames() {
    QStringList names;
    CContentsTree* tree = Panel()->m_treeContents;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) names << tree->topLevelItem(i)->text(0);
    return names;
  }
  QStringList VolumeNames() {
    QStringList names;
    // Slots run from 1 up to but not including m_nNextEntry. Only level-3 rows that have an item
    // in the tree give a name.
    for (int32_t slot = 1; slot < Panel()->m_nNextEntry; ++slot)
      if (Panel()->m_catalogue[size_t(slot)].level == 3)
        if (QTreeWidgetItem* item = Panel()->m_treeContents->FindSlot(slot)) names << item->text(0);
    return names;
  }
  // Opens the build dialog, fills it and starts the build.
  CBuildCollectionDlg* StartBuild(const QString& texts, const QString& out) {
    EXPECT_TRUE(frame->RunCommand(ID_COLLECTION_BUILD));
    CBuildCollectionDlg* dialog = frame->BuildDialog();
    if (!dialog) return nullptr;
    EXPECT_TRUE(dialog->isVisible());
    dialog->m_editTexts->setText(texts);
    dialog->m_editOut->setText(out);
    EXPECT_TRUE(dialog->Start());
    return dialog;
  }
  static bool Ended(CBuildCollectionDlg* d) {
    // Any state but Running or Cancelling counts as ended, whether the build succeeded, failed or
    // was cancelled.
    const auto s = d->CurrentState();
    return s != CBuildCollectionDlg::State::Running && s != CBuildCollectionDlg::State::Cancelling;
  }
};

TEST_F(CollectionTest, OpensAFolderInPlaceOfTheCurrentCollection) {
  EXPECT_EQ(frame->windowTitle(), tenseki::platform::ProductTitle() + " - data-set");
  // A search and a page of the collection before, which must all go.
  ASSERT_EQ(Search(QStringLiteral("學")), 1u);
  Panel()->m_treeContents->SelectItem(Panel()->m_treeContents->FindSlot(kVolume1));
  ASSERT_TRUE(WaitFor([&] { return !frame->m_pBookView->IsBlank(); }));

  OpenThroughMenu(Other());
  EXPECT_EQ(frame->windowTitle(), tenseki::platform::ProductTitle() + " - 莊子集");
  EXPECT_EQ(TopLevelNames(), (QStringList{QString::fromUtf16(kWholeCollectionName), "子部"}));
  EXPECT_EQ(VolumeNames(), (QStringList{"逍遙遊", "齊物論"}));
  EXPECT_EQ(Panel()->m_tabPanel->currentIndex(), 0);
  EXPECT_TRUE(Panel()->m_vecResults.empty());
  EXPECT_EQ(Panel()->m_listResults->topLevelItemCount(), 0);
  EXPECT_EQ(Panel()->m_htmlInput->text(), QString());
  EXPECT_EQ(Panel()->CurrentEntry(), 0);
  EXPECT_EQ(Panel()->m_nScopeEntry, kWholeCollection);
  EXPECT_TRUE(frame->m_pBookView->IsBlank());
  EXPECT_FALSE(frame->IsCommandEnabled(ID_NEXT_PAGE));

  EXPECT_EQ(Search(QStringLiteral("鯤")), 1u);
  EXPECT_EQ(Search(QStringLiteral("學")), 0u) << "the collection before is closed";
  // A volume of the new tree opens its page.
  Panel()->m_treeContents->SelectItem(Panel()->m_treeContents->FindSlot(4));
  ASSERT_TRUE(WaitFor([&] { return !frame->m_pBookView->IsBlank(); }));
  EXPECT_EQ(Panel()->CurrentEntry(), 4);

  // A local folder dropped on the window opens too; a file does not.
  // The reading view's page would take a drop itself: the window catches it there too.
  auto drop = [&](QWidget* on, const QString& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &dropped);
    return dropped.isAccepted();
  };
  // kvr.dir names a file inside a data set; only folders are taken, so this drop is refused.
  EXPECT_FALSE(drop(frame, Home() + "/kvr.dir"));
  EXPECT_TRUE(frame->windowTitle().endsWith(" - 莊子集"));
  EXPECT_TRUE(drop(frame, Home()));
  EXPECT_TRUE(frame->windowTitle().endsWith(" - data-set"));
  // The focus proxy is the web page's widget, where a drop made over the text arrives.
  QWidget* page = frame->m_pBookView->focusProxy();
  ASSERT_TRUE(page);
  EXPECT_TRUE(drop(page, Other()));
  EXPECT_TRUE(frame->windowTitle().endsWith(" - 莊子集"));
  EXPECT_TRUE(drop(page, Home()));
  EXPECT_TRUE(frame->windowTitle().endsWith(" - data-set"));
  EXPECT_EQ(Search(QStringLiteral("學")), 1u);
}

TEST_F(CollectionTest, AFolderThatIsNoDataSetIsRefusedAndTheCollectionStays) {
  // Five ways to fail: a missing path, a plain file, an empty folder (the message lists every
  // required file), a set without kvr.dir, and a set whose Index-idx.h holds garbage.
  const QString root = SandboxRoot() + "/bad";
  QDir().mkpath(root + "/empty");
  ASSERT_EQ(WriteOtherDataSet(root + "/no-catalogue"), QString());
  QFile::remove(root + "/no-catalogue/kvr.dir");
  ASSERT_EQ(WriteOtherDataSet(root + "/broken-index"), QString());
  WriteText(root + "/broken-index/Index-idx.h", "not an index");
  WriteText(root + "/a-file", "text");
  struct Case {
    QString folder, says;
  } cases[] = {
      {root + "/missing", "フォルダーがありません"},
      {root + "/a-file", "フォルダーではありません"},
      {root + "/empty", "Index-fl.h、Index-fl.cnt、Index-idx.h、Index-idx.m、kvr.dir"},
      {root + "/no-catalogue", "ファイルがありません：kvr.dir"},
      {root + "/broken-index", "Index-idx.h"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder.toStdString());
    MessageLog log;
    OpenThroughMenu(c.folder);
    // Each refusal shows exactly one message naming the folder and its reason, and the open
    // collection stays searchable.
    ASSERT_EQ(log.texts.size(), 1);
    EXPECT_TRUE(log.texts[0].contains(c.folder)) << log.texts[0].toStdString();
    EXPECT_TRUE(log.texts[0].contains(c.says)) << log.texts[0].toStdString();
    EXPECT_TRUE(frame->windowTitle().endsWith(" - data-set"));
    EXPECT_EQ(Search(QStringLiteral("學")), 1u);
  }
  // Refused folders never join the recent list, which still holds only the starting set.
  EXPECT_EQ(CRecentCollections::Load(), QStringList{Home()});
}

TEST_F(CollectionTest, RecentCollectionsAreListedNewestFirstAndOpenAgain) {
  // Ctrl+O asks for the folder, from the window as from the reading view.
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  int asked = 0;
  SetFolderPickerForTesting([&](const QString&) {
    ++asked;
    return Other();
  });
  // The key goes to the window's handle as a real shortcut would, and asked proves the picker ran
  // exactly once.
  QTest::keyClick(frame->windowHandle(), Qt::Key_O, Qt::ControlModifier);
  SetFolderPickerForTesting({});
  EXPECT_EQ(asked, 1);
  ASSERT_TRUE(frame->windowTitle().endsWith(" - 莊子集"));
  auto entries = [&] {
    QMenu* menu = frame->RecentMenu();
    // entries emits aboutToShow first so the menu is current, then reads each action's folder and
    // enabled state.
    emit menu->aboutToShow();
    QList<std::pair<QString, bool>> out;
    for (QAction* a : menu->actions()) out.append({a->data().toString(), a->isEnabled()});
    return out;
  };
  using List = QList<std::pair<QString, bool>>;
  EXPECT_EQ(entries(), (List{{Other(), true}, {Home(), true}}));
  // Choosing an entry opens it and moves it to the top.
  frame->RecentMenu()->actions()[1]->trigger();
  EXPECT_TRUE(frame->windowTitle().endsWith(" - data-set"));
  EXPECT_EQ(entries(), (List{{Home(), true}, {Other(), true}}));
  // A folder that is gone is shown disabled; the list keeps eight.
  const QString gone = SandboxRoot() + "/gone";
  QDir().mkpath(gone);
  // gone exists when it is added and is deleted afterwards, so its entry stays but is disabled.
  CRecentCollections::Add(gone);
  QDir(gone).removeRecursively();
  EXPECT_EQ(entries().first(), std::make_pair(gone, false));
  // Ten more additions push older entries out: the list stops at kMaxEntries, and the last one
  // added, c9, comes first.
  for (int i = 0; i < 10; ++i) CRecentCollections::Add(SandboxRoot() + QStringLiteral("/c%1").arg(i));
  EXPECT_EQ(CRecentCollections::Load().size(), CRecentCollections::kMaxEntries);
  EXPECT_EQ(CRecentCollections::Load().first(), SandboxRoot() + "/c9");
}

TEST_F(CollectionTest, InformationViewShowsTheOpenCollectionsFigures) {
  ASSERT_TRUE(frame->RunCommand(ID_COLLECTION_INFO));
  ASSERT_TRUE(frame->InfoDialog());
  // The characters are counted while the view shows.
  ASSERT_TRUE(WaitFor([&] { return frame->InfoDialog()->Counted(); }));
  // The checked figures belong to the fixture's data set. The creation line is matched only on its
  // first two digits.
  const QString text = frame->InfoDialog()->Text();
  for (const char* line : {"名前：data-set", "頁数：8", "文字数：90（うち注釈 0）", "異体字グループ：0",
                           "目録：2 類、2 書、4 巻", "作成日時：20"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();
  OpenThroughMenu(Other());
  // Switching collections closes the open information view; opened again, it shows the other set's
  // 2 pages.
  EXPECT_FALSE(frame->InfoDialog()) << "the view of the collection before closes";
  ASSERT_TRUE(frame->RunCommand(ID_COLLECTION_INFO));
  EXPECT_TRUE(frame->InfoDialog()->Text().contains(QStringLiteral("頁数：2")));
}

TEST_F(CollectionTest, BuildFromTextsOpensTheNewCollection) {
  const QString texts = SandboxRoot() + "/build-ok/texts";
  // Texts are laid out as category, book and volume folders with numbered names. The volumes come
  // out as 天瑞 and 黃帝 in that order.
  WriteText(texts + "/01 子部/01 列子/01 天瑞.txt", "# 天瑞\n@ 列子\n子列子居鄭圃四十年人無識者。{注}\n");
  WriteText(texts + "/01 子部/01 列子/02 黃帝.txt", "# 黃帝\n黃帝即位十有五年喜天下戴己。\n");
  const QString out = SandboxRoot() + "/build-ok/列子集";
  CBuildCollectionDlg* dialog = StartBuild(texts, out);
  ASSERT_TRUE(dialog);
  // The build runs as a separate process, so up to two minutes are allowed. Messages is printed on
  // failure to show the builder's report.
  ASSERT_TRUE(WaitFor([&] { return Ended(dialog); }, 120000));
  ASSERT_EQ(dialog->CurrentState(), CBuildCollectionDlg::State::Succeeded) << dialog->Messages().toStdString();
  // On success the bar is at 100 and the new set is open in the window, searchable and first in
  // the recent list.
  EXPECT_EQ(dialog->m_barProgress->value(), 100);
  EXPECT_EQ(frame->windowTitle(), tenseki::platform::ProductTitle() + " - 列子集");
  EXPECT_EQ(VolumeNames(), (QStringList{"天瑞", "黃帝"}));
  EXPECT_EQ(Search(QStringLiteral("圃")), 1u);
  EXPECT_EQ(CRecentCollections::Load().first(), out);
}

TEST_F(CollectionTest, AnErrorInATextIsListedWithFileAndLine) {
  const QString texts = SandboxRoot() + "/build-bad/texts";
  WriteText(texts + "/01 子部/01 列子/01 天瑞.txt", "# 天瑞\n子列子居鄭圃\n四十年{人無識者\n\n");
  const QString out = SandboxRoot() + "/build-bad/out";
  CBuildCollectionDlg* dialog = StartBuild(texts, out);
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(WaitFor([&] { return Ended(dialog); }, 120000));
  EXPECT_EQ(dialog->CurrentState(), CBuildCollectionDlg::State::Failed);
  EXPECT_TRUE(dialog->Messages().contains("01 天瑞.txt:3:")) << dialog->Messages().toStdString();
  EXPECT_TRUE(dialog->m_editMessages->isReadOnly());
  EXPECT_TRUE(frame->windowTitle().endsWith(" - data-set")) << "nothing else opens";
  EXPECT_FALSE(QFileInfo::exists(out + "/kvr.dir"));

  // The encoding chosen goes to the builder: UTF-8 text read as Big5 fails there.
  WriteText(texts + "/01 子部/01 列子/01 天瑞.txt", "# 天瑞\n子列子居鄭圃\n");
  // The combo item is found by its data, big5, not by its position. The same dialog is then
  // started again without being reopened.
  dialog->m_comboEncoding->setCurrentIndex(dialog->m_comboEncoding->findData(QStringLiteral("big5")));
  ASSERT_TRUE(dialog->Start());
  ASSERT_TRUE(WaitFor([&] { return Ended(dialog); }, 120000));
  EXPECT_EQ(dialog->CurrentState(), CBuildCollectionDlg::State::Failed);
  EXPECT_TRUE(dialog->Messages().contains("01 天瑞.txt:1: not valid Big5")) << dialog->Messages().toStdString();
}

TEST_F(CollectionTest, CancelStopsTheBuildAndKeepsTheEarlierDataSet) {
  // Texts large enough that the build is still writing when it is cancelled.
  const QString texts = SandboxRoot() + "/build-cancel/texts";
  // Eight volumes of 400 repeated lines make the build long enough. The output folder already
  // holds the reader data set; its two files and the parent folder's entries are recorded to
  // compare after cancelling.
  const QByteArray line = QString(QStringLiteral("天地玄黃宇宙洪荒日月盈昃辰宿列張")).repeated(20).toUtf8() + "\n\n";
  for (int v = 0; v < 8; ++v)
    WriteText(texts + QStringLiteral("/01 集部/01 千字文/%1 卷.txt").arg(v, 2, 10, QChar('0')), line.repeated(400));
  const QString out = SandboxRoot() + "/build-cancel/out";
  ASSERT_TRUE(WriteReaderDataSet(out));
  const QByteArray store = ReadAll(out + "/Index-fl.h"), catalogue = ReadAll(out + "/kvr.dir");
  const QStringList before = Entries(SandboxRoot() + "/build-cancel");

  CBuildCollectionDlg* dialog = StartBuild(texts, out);
  ASSERT_TRUE(dialog);
  // Cancelled once the pages are being laid out.
  ASSERT_TRUE(WaitFor([&] { return dialog->StageText().startsWith("頁を組んで") || Ended(dialog); }, 60000));
  // If the build ended before the layout stage was seen, there is nothing to cancel, and the test
  // stops here with the builder's messages.
  ASSERT_FALSE(Ended(dialog)) << dialog->Messages().toStdString();
  QTest::mouseClick(dialog->m_btnCancel, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return Ended(dialog); }, 60000));
  EXPECT_EQ(dialog->CurrentState(), CBuildCollectionDlg::State::Cancelled);
  EXPECT_TRUE(dialog->StageText().contains("取り消しました"));
  EXPECT_TRUE(dialog->isVisible());
  // After cancelling, the dialog stays open and no build folder is left beside the output or under
  // tmp. The earlier data set is the same byte for byte and still passes CheckDataSet.
  EXPECT_EQ(Entries(SandboxRoot() + "/build-cancel"), before) << "no temporary folder left";
  QDirIterator builds(SandboxRoot() + "/tmp", {"tenseki-build-*"}, QDir::Dirs | QDir::Hidden);
  EXPECT_FALSE(builds.hasNext());
  EXPECT_EQ(ReadAll(out + "/Index-fl.h"), store);
  EXPECT_EQ(ReadAll(out + "/kvr.dir"), catalogue);
  EXPECT_EQ(CheckDataSet(out), QString());
  EXPECT_TRUE(frame->windowTitle().endsWith(" - data-set"));
  // The dialog closes now, with 閉じる.
  QTest::mouseClick(dialog->m_btnCancel, Qt::LeftButton);
  EXPECT_TRUE(WaitFor([&] { return !frame->BuildDialog(); }));
}

}  // namespace
