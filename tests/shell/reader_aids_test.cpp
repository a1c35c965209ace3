// The reading aids through the real window: vertical text over plain and hit pages,
// zoom keys, theme and typeface kept across runs, search history, the last reading
// position, bookmarks, and rare characters typed as code points or picked from a page.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QFile>
#include <QInputDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeWidget>

#include "aids_fixture.h"
#include "core/index.h"
#include "panel/history.h"
#include "panel/htmlctrl.h"
#include "panel/sortlistctrl.h"
#include "shell/bookmarkdlg.h"
#include "shell/charinfo.h"
#include "shell/unihan.h"
#include "shell/commands.h"
#include "shell/readercommands.h"
#include "shell/scrolltoolbar.h"
#include "shell/xedit.h"
#include "shell/xsliderctrl.h"
#include "render/render.h"

using namespace tenseki::shelltest;
using tenseki::shell::Bookmark;
using tenseki::shell::CBookmarkFile;
using tenseki::shell::ReadingStyle;

namespace {

QByteArray FileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Where the anchor of a hit lies in the view: its box against the window.
struct AnchorBox {
  double left = -1, top = -1;
  double width = 0, height = 0;  // of the window
  double scrollX = 0, scrollY = 0;
  bool Visible() const { return left >= 0 && left < width && top >= 0 && top < height; }
};

class AidsWindowTest : public ReaderAidsTest {
 protected:
  QWebEnginePage* Page() { return View()->page(); }

  AnchorBox Anchor(int n) {
    const QVariantList v =
        PageValue(Page(),
                  QString("(function(){var a=document.getElementsByName('%1')[0];"
                          "if(!a)return [];var r=a.getBoundingClientRect();"
                          "return [r.left,r.top,innerWidth,innerHeight,scrollX,scrollY];})()")
                      .arg(n, 4, 10, QChar('0')))
            .toList();
    if (v.size() != 6) return {};
    return {v[0].toDouble(), v[1].toDouble(), v[2].toDouble(),
            v[3].toDouble(), v[4].toDouble(), v[5].toDouble()};
  }
  QString Computed(const QString& selector, const QString& property) {
    return PageValue(Page(), QString("(function(){var e=document.querySelector('%1');"
                                     "return e?getComputedStyle(e)['%2']:'';})()")
                                 .arg(selector, property))
        .toString();
  }
  // Waits until the page shown has taken the style (the style element is in place).
  bool Styled(bool expectSheet) {
    return WaitFor([&] {
      return PageValue(Page(), "!!document.getElementById('tenseki-reading-style')").toBool() ==
             expectSheet;
    });
  }
  // Chooses the first row of the result list and waits for the hit page.
  QString OpenFirstHit() {
    QTreeWidget* list = Panel()->m_listResults;
    EXPECT_GT(list->topLevelItemCount(), 0);
    if (list->topLevelItemCount() == 0) return {};
    list->setCurrentItem(list->topLevelItem(0));
    const QString address = Panel()->m_strHitFile + "#0000";
    EXPECT_TRUE(WaitForPage(address));
    return address;
  }
  QWidget* ViewSurface() { return View()->focusProxy() ? View()->focusProxy() : View(); }
  void SelectFirst(const QString& character) {
    PageValue(Page(),
              QString("(function(){var w=document.createTreeWalker(document.body,"
                      "NodeFilter.SHOW_TEXT),n;while((n=w.nextNode())){var i=n.data.indexOf('%1');"
                      "if(i>=0){var r=document.createRange();r.setStart(n,i);"
                      "r.setEnd(n,i+'%1'.length);getSelection().removeAllRanges();"
                      "getSelection().addRange(r);return true;}}return false;})()")
                  .arg(character));
    EXPECT_TRUE(WaitFor([&] { return Page()->selectedText() == character; }));
  }
};

}  // namespace

TEST_F(AidsWindowTest, VerticalTextKeepsThePagesAndStepsThroughHitsAlongTheColumns) {
  frame->Action(ID_VIEW_VERTICAL)->trigger();
  frame->UpdateCommandUI();
  EXPECT_TRUE(frame->Action(ID_VIEW_VERTICAL)->isChecked());

  // A plain page: the file holds the stored bytes; the view sets them vertically.
  Select(kAidsVolumeA);
  ASSERT_TRUE(WaitForPage(Panel()->m_strPageFile));
  ASSERT_TRUE(Styled(true));
  uint32_t record = 0, size = 0;
  ASSERT_TRUE(Panel()->m_index.FindRecord(0, 1, record));
  ASSERT_TRUE(Panel()->m_index.GetRecordSize(record, size));
  std::vector<uint8_t> stored(size + 2);
  ASSERT_TRUE(Panel()->m_index.ReadRecord(record, stored.data()));
  EXPECT_EQ(FileBytes(Panel()->m_strPageFile),
            QByteArray(reinterpret_cast<char*>(stored.data()), size));
  EXPECT_EQ(Computed("html", "writingMode"), "vertical-rl");
  const double mainSize = Computed("td div div", "fontSize").remove("px").toDouble();
  const double noteSize = Computed("font[color=\"#993366\"]", "fontSize").remove("px").toDouble();
  EXPECT_GT(mainSize, 0);
  EXPECT_LT(noteSize, mainSize * 0.8) << "annotations are set small";
  // The paging keys move along the columns, leftwards.
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  ViewSurface()->setFocus();
  ASSERT_TRUE(WaitFor([&] { return ViewSurface()->hasFocus(); }));
  const double atStart = PageValue(Page(), "scrollX").toDouble();
  QTest::keyClick(ViewSurface(), Qt::Key_PageDown);
  EXPECT_TRUE(WaitFor([&] { return PageValue(Page(), "scrollX").toDouble() < atStart - 100; }));
  QTest::keyClick(ViewSurface(), Qt::Key_Home);
  EXPECT_TRUE(WaitFor([&] { return PageValue(Page(), "scrollX").toDouble() == atStart; }));

  // A hit page: the renderer's bytes, unchanged; every anchor is brought into view.
  Search("學");
  ASSERT_FALSE(Panel()->m_vecResults.empty());
  const QString first = OpenFirstHit();
  ASSERT_TRUE(Styled(true));
  ByteString expected;
  const int32_t anchors =
      RenderHitPage(Panel()->m_index, int32_t(Panel()->m_vecResults[0].record), expected,
                                     Panel()->Query().keywords.toStdU16String(), SCOPE_WHOLE, true);
  EXPECT_EQ(anchors, 6);
  EXPECT_EQ(Panel()->m_nHitCount, 6);
  EXPECT_EQ(FileBytes(Panel()->m_strHitFile),
            QByteArray(reinterpret_cast<const char*>(expected.data()), qsizetype(expected.size())));
  AnchorBox box = Anchor(0);
  EXPECT_TRUE(box.Visible()) << box.left << "," << box.top;
  const double startX = box.scrollX;

  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  for (int n = 1; n < 6; ++n) {
    ASSERT_TRUE(Enabled(ID_NEXT_HIT));  // the idle refresh of the keys, as the event loop runs it
    QTest::keyClick(frame->menuBar(), Qt::Key_F3);
    ASSERT_TRUE(WaitForPage(Panel()->m_strHitFile + QString::asprintf("#%04d", n)));
    EXPECT_TRUE(WaitFor([&] { return Anchor(n).Visible(); })) << "anchor " << n;
  }
  box = Anchor(5);
  EXPECT_LT(box.scrollX, startX) << "the view moved left along the columns";
  EXPECT_EQ(box.scrollY, 0);
  ASSERT_TRUE(Enabled(ID_PREV_HIT));
  QTest::keyClick(frame->menuBar(), Qt::Key_F3, Qt::AltModifier);
  ASSERT_TRUE(WaitForPage(Panel()->m_strHitFile + "#0004"));
  EXPECT_TRUE(WaitFor([&] { return Anchor(4).Visible(); }));

  // Back to horizontal while the hit page is shown: it stays at its anchor.
  frame->RunCommand(ID_VIEW_VERTICAL);
  ASSERT_TRUE(WaitFor([&] { return Computed("html", "writingMode") == "horizontal-tb"; }));
  EXPECT_TRUE(WaitFor([&] { return Anchor(4).Visible(); }));
  EXPECT_GT(Anchor(4).scrollY, 0) << "the view moved down the page";
  EXPECT_FALSE(ReadingStyle::Load().vertical);
  (void)first;
}

TEST_F(AidsWindowTest, ZoomKeysWorkInTheReadingViewOnlyAndTheStyleIsKeptAcrossRuns) {
  Select(kAidsVolumeA);
  ASSERT_TRUE(WaitForPage(Panel()->m_strPageFile));
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  ViewSurface()->setFocus();
  ASSERT_TRUE(WaitFor([&] { return ViewSurface()->hasFocus(); }));
  QTest::keyClick(ViewSurface(), Qt::Key_Plus);
  QTest::keyClick(ViewSurface(), Qt::Key_Plus);
  EXPECT_EQ(Aids()->Styler()->Style().zoomPercent, 125);
  EXPECT_DOUBLE_EQ(View()->zoomFactor(), 1.25);
  QTest::keyClick(ViewSurface(), Qt::Key_Minus);
  EXPECT_EQ(Aids()->Styler()->Style().zoomPercent, 110);

  // Typed into the keyword field, the same keys are text.
  Panel()->m_tabPanel->setCurrentIndex(1);
  Panel()->m_htmlInput->setFocus();
  ASSERT_TRUE(WaitFor([&] { return Panel()->m_htmlInput->hasFocus(); }));
  QTest::keyClick(Panel()->m_htmlInput, Qt::Key_Plus, Qt::NoModifier);
  QTest::keyClick(Panel()->m_htmlInput, Qt::Key_0, Qt::NoModifier);
  EXPECT_EQ(Panel()->m_htmlInput->text(), "+0");
  EXPECT_EQ(Aids()->Styler()->Style().zoomPercent, 110);

  // None of the new keys uses Control or a key of the window's accelerator table.
  const QList<QKeySequence> reserved = {
      QKeySequence("Ctrl+C"),        QKeySequence("Ctrl+Ins"),  QKeySequence("F3"),
      QKeySequence("Alt+F3"),        QKeySequence("F6"),        QKeySequence("Shift+F6"),
      QKeySequence("Ctrl+P"),        QKeySequence("Ctrl+X"),    QKeySequence("Shift+Del"),
      QKeySequence("Ctrl+V"),        QKeySequence("Shift+Ins"), QKeySequence("Ctrl+Z"),
      QKeySequence("Alt+Backspace"), QKeySequence("Ctrl+N"),    QKeySequence("Ctrl+O"),
      QKeySequence("Ctrl+S")};
  int newKeys = 0;
  for (QAction* a : View()->actions()) {
    if (a->data().toInt() < 33100) continue;
    for (const QKeySequence& k : a->shortcuts()) {
      ++newKeys;
      EXPECT_FALSE(k[0].keyboardModifiers() & Qt::ControlModifier) << k.toString().toStdString();
      EXPECT_FALSE(reserved.contains(k)) << k.toString().toStdString();
    }
  }
  EXPECT_GE(newKeys, 3);

  // Dark theme from the menu: the whole window darkens, panel, lists and toolbar
  // too, and the light theme gives the colours back.
  const QWidget* parts[] = {frame, Panel(), Panel()->m_listResults, Panel()->m_treeContents,
                            frame->m_wndToolBar, frame->menuBar()};
  auto lightness = [&](const QWidget* w, QPalette::ColorRole role) {
    return w->palette().color(QPalette::Active, role).lightness();
  };
  const QPalette light = frame->palette();
  for (bool dark : {true, false, true}) {
    frame->Action(dark ? ID_VIEW_THEME_DARK : ID_VIEW_THEME_LIGHT)->trigger();
    for (const QWidget* w : parts) {
      SCOPED_TRACE(w->metaObject()->className());
      for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        EXPECT_EQ(lightness(w, role) < 80, dark) << role;
      for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
        EXPECT_EQ(lightness(w, role) > 150, dark) << role;
    }
    if (!dark) {
      EXPECT_EQ(frame->palette(), light);
    }
    // The toolbar as painted: its empty right end is dark in the dark theme, the
    // light picture otherwise.
    const QImage bar = frame->m_wndToolBar->grab().toImage();
    EXPECT_EQ(QColor(bar.pixel(bar.width() - 2, bar.height() / 2)).lightness() < 80, dark);
    // So are the buttons' pictures around their symbols (their corners).
    const QImage button = frame->m_wndToolBar->Picture(CXToolBar::Normal, 0).toImage();
    EXPECT_EQ(QColor(button.pixel(0, 0)).lightness() < 80, dark);
  }
  frame->UpdateCommandUI();
  EXPECT_TRUE(frame->Action(ID_VIEW_THEME_DARK)->isChecked());
  EXPECT_FALSE(frame->Action(ID_VIEW_THEME_LIGHT)->isChecked());
  EXPECT_EQ(WithModal(ID_VIEW_FONT,
                      [](QWidget* dialog) {
                        dialog->findChild<QCheckBox*>("ownFamily")->setChecked(true);
                        dialog->findChild<QSpinBox*>("size")->setValue(21);
                        static_cast<QDialog*>(dialog)->accept();
                      }),
            "readingFont");
  EXPECT_EQ(Aids()->Styler()->Style().fontPixels, 21);
  ASSERT_TRUE(WaitFor([&] { return Computed("td div div", "fontSize") == "21px"; }));
  EXPECT_EQ(Computed("body", "backgroundColor"), "rgb(30, 28, 25)");

  const QString splitterBefore = ProfileValue("SplitterWnd/Panes_0");
  Restart();
  EXPECT_EQ(Aids()->Styler()->Style().zoomPercent, 110);
  EXPECT_TRUE(Aids()->Styler()->Style().dark);
  EXPECT_EQ(Aids()->Styler()->Style().fontPixels, 21);
  Select(kAidsVolumeB);
  ASSERT_TRUE(WaitForPage(Panel()->m_strPageFile));
  ASSERT_TRUE(Styled(true));
  EXPECT_EQ(Computed("td div div", "fontSize"), "21px");
  EXPECT_TRUE(WaitFor([&] { return qFuzzyCompare(View()->zoomFactor(), 1.1); }));

  // The layout record keeps its own section, key and form.
  auto profile = tenseki::platform::Profile();
  profile->beginGroup("SplitterWnd");
  EXPECT_EQ(profile->childKeys(), QStringList{"Panes_0"});
  EXPECT_EQ(profile->value("Panes_0").toString().split(' ').size(), 4);
  (void)splitterBefore;
}

// Every page shown is marked as classical Chinese (the composed page bytes stay
// as they are); 明朝体 from the view menu sets the text in Noto Serif CJK and is
// kept for the next run.
TEST_F(AidsWindowTest, PagesCarryTheirLanguageAndTheMinchoTypefaceIsKept) {
  auto lang = [&] {
    return PageValue(View()->page(), "document.documentElement.lang").toString();
  };
  auto family = [&] {
    return PageValue(View()->page(),
                     "getComputedStyle(document.querySelector('td div div')).fontFamily")
        .toString();
  };
  Select(kAidsVolumeA);
  ASSERT_TRUE(WaitForPage(Panel()->m_strPageFile));
  EXPECT_EQ(lang(), "zh-Hant");
  EXPECT_FALSE(family().contains("Serif CJK")) << family().toStdString();
  QFile file(Panel()->m_strPageFile);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_FALSE(file.readAll().contains("lang=")) << "the page file is left as composed";

  frame->Action(ID_VIEW_TYPEFACE_SERIF)->trigger();
  EXPECT_TRUE(WaitFor([&] { return family().startsWith("\"Noto Serif CJK TC\""); }))
      << family().toStdString();
  Restart();
  EXPECT_TRUE(Aids()->Styler()->Style().serif);
  frame->UpdateCommandUI();
  EXPECT_TRUE(frame->Action(ID_VIEW_TYPEFACE_SERIF)->isChecked());
  EXPECT_FALSE(frame->Action(ID_VIEW_TYPEFACE_SANS)->isChecked());
  Select(kAidsVolumeB);
  ASSERT_TRUE(WaitForPage(Panel()->m_strPageFile));
  EXPECT_EQ(lang(), "zh-Hant");
  EXPECT_TRUE(WaitFor([&] { return family().contains("Noto Serif CJK TC"); }));

  frame->Action(ID_VIEW_TYPEFACE_SANS)->trigger();
  EXPECT_TRUE(WaitFor([&] { return !family().contains("Serif CJK"); })) << family().toStdString();
}

TEST_F(AidsWindowTest, EarlierSearchesRunAgainFromTheKeywordField) {
  MessageLog log;
  Search("學");
  ASSERT_EQ(Panel()->m_vecResults.size(), 3u) << "學 and its variant 学";
  Panel()->ControlAs<QRadioButton>(IDC_OR)->setChecked(true);
  Panel()->m_chkVariants->setChecked(false);
  QTest::mouseClick(Panel()->m_radScope[1], Qt::LeftButton);  // 正文
  Search("為政 詩");
  ASSERT_FALSE(Panel()->m_vecResults.empty());
  Search("U+0041");  // refused: no history entry
  EXPECT_EQ(log.texts.size(), 1);
  Restart();

  tenseki::panel::CKeywordHistory* history = Aids()->History();
  ASSERT_NE(history, nullptr);
  ASSERT_EQ(history->Entries().size(), 2u);
  EXPECT_EQ(history->Entries()[0].keyword, "為政 詩");
  EXPECT_EQ(history->Entries()[0].Label(), "為政 詩　〔or・正文〕");
  EXPECT_EQ(history->Entries()[1].Label(), "學　〔and・全文・異体字〕");

  // Down in the empty field opens every entry; choosing one runs it with its options.
  Panel()->m_tabPanel->setCurrentIndex(1);
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  Panel()->m_htmlInput->setFocus();
  QTest::keyClick(Panel()->m_htmlInput, Qt::Key_Down);
  QAbstractItemView* popup = history->Completer()->popup();
  ASSERT_TRUE(WaitFor([&] { return popup->isVisible(); }));
  EXPECT_EQ(popup->model()->rowCount(), 2);
  QTest::keyClick(popup, Qt::Key_Down);
  QTest::keyClick(popup, Qt::Key_Down);
  QTest::keyClick(popup, Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return Panel()->m_vecResults.size() == 3; }));
  EXPECT_EQ(Panel()->m_htmlInput->text(), "學");
  EXPECT_EQ(Panel()->Query().scope, 0);
  EXPECT_TRUE(Panel()->m_radScope[0]->isChecked());
  EXPECT_TRUE(Panel()->ControlAs<QRadioButton>(IDC_AND)->isChecked());
  EXPECT_TRUE(Panel()->m_chkVariants->isChecked());
  EXPECT_EQ(history->Entries()[0].keyword, "學") << "the entry run moves to the top";

  // Typing opens no drop-down: it would lie over 含まない語, where a click meant
  // for that field would pick an entry and search.
  Panel()->m_htmlInput->clear();
  QInputMethodEvent typed;
  typed.setCommitString("為");
  QApplication::sendEvent(Panel()->m_htmlInput, &typed);
  QTest::qWait(300);
  EXPECT_FALSE(popup->isVisible());
  QLineEdit* excluded = Panel()->ControlAs<QLineEdit>(IDC_EXCLUDE);
  ASSERT_NE(excluded, nullptr);
  QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, {},
                    excluded->mapTo(frame, excluded->rect().center()));
  EXPECT_TRUE(WaitFor([&] { return frame->focusWidget() == excluded; }, 3000));
  EXPECT_EQ(Panel()->m_htmlInput->text(), "為") << "no entry was picked";

  // Down shows the entries holding what was typed; Enter without choosing
  // searches what was typed.
  Panel()->m_htmlInput->setFocus();
  QTest::keyClick(Panel()->m_htmlInput, Qt::Key_Down);
  ASSERT_TRUE(WaitFor([&] { return popup->isVisible(); }));
  EXPECT_EQ(history->Completer()->completionCount(), 1) << "為政 詩 only";
  QTest::keyClick(popup, Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return Panel()->Query().keywords == "為"; }));
  EXPECT_EQ(history->Entries()[0].keyword, "為");

  // A click on an option control closes the drop-down and still reaches the control.
  Panel()->m_htmlInput->setFocus();
  QTest::keyClick(Panel()->m_htmlInput, Qt::Key_Down);
  ASSERT_TRUE(WaitFor([&] { return popup->isVisible(); }));
  ASSERT_FALSE(Panel()->m_radScope[1]->isChecked());
  // Through the window, as the desktop delivers it (the pop-up sees it first).
  QRadioButton* main = Panel()->m_radScope[1];
  QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, {},
                    main->mapTo(frame, main->rect().center()));
  EXPECT_TRUE(WaitFor([&] { return !popup->isVisible(); }, 3000));
  EXPECT_TRUE(WaitFor([&] { return Panel()->m_radScope[1]->isChecked(); }, 3000));
  // A check box toggles once: the click arrives exactly once.
  Panel()->m_htmlInput->setFocus();
  QTest::keyClick(Panel()->m_htmlInput, Qt::Key_Down);
  ASSERT_TRUE(WaitFor([&] { return popup->isVisible(); }));
  QCheckBox* variants = Panel()->m_chkVariants;
  const bool wasChecked = variants->isChecked();
  QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, {},
                    variants->mapTo(frame, variants->rect().center()));
  EXPECT_TRUE(WaitFor([&] { return !popup->isVisible(); }, 3000));
  QTest::qWait(200);
  EXPECT_NE(variants->isChecked(), wasChecked);

  ASSERT_TRUE(frame->RunCommand(ID_CLEAR_HISTORY));
  EXPECT_TRUE(history->Entries().empty());
  EXPECT_TRUE(tenseki::panel::CSearchHistory::Load().empty());
  EXPECT_FALSE(Enabled(ID_CLEAR_HISTORY));
}

TEST_F(AidsWindowTest, TheLastPositionReturnsOnlyWhenTheUserAsksForIt) {
  Select(kAidsVolumeB);
  ASSERT_TRUE(frame->RunCommand(ID_NEXT_PAGE));
  Restart();
  EXPECT_TRUE(View()->IsBlank()) << "by default every run starts as it always did";
  EXPECT_EQ(Panel()->CurrentEntry(), 0);

  ASSERT_TRUE(frame->RunCommand(ID_RESTORE_POSITION));
  frame->UpdateCommandUI();
  EXPECT_TRUE(frame->Action(ID_RESTORE_POSITION)->isChecked());
  Select(kAidsVolumeA);
  ASSERT_TRUE(frame->RunCommand(ID_NEXT_PAGE));
  ASSERT_TRUE(frame->RunCommand(ID_NEXT_PAGE));
  Restart();
  ASSERT_TRUE(WaitForPage(Panel()->m_strPageFile));
  EXPECT_EQ(Panel()->CurrentEntry(), kAidsVolumeA);
  EXPECT_EQ(Panel()->CurrentPage(), 3);
  EXPECT_EQ(CContentsTree::ItemSlot(Panel()->m_treeContents->SelectedItem()), kAidsVolumeA);
  EXPECT_EQ(frame->m_wndToolBar->m_wndPageSlider->value(), 3);
  EXPECT_EQ(frame->m_wndToolBar->m_wndPageLabel->text(), "3/3");
  EXPECT_TRUE(FileBytes(Panel()->m_strPageFile).contains("曾子曰"));

  // A hit page counts as the page of its record.
  Select(kAidsCategory);
  Search("德学");
  OpenFirstHit();
  auto at = Aids()->CurrentPosition();
  EXPECT_EQ(at.slot, kAidsVolumeB);
  EXPECT_EQ(at.page, 1);
  Restart();
  ASSERT_TRUE(WaitForPage(Panel()->m_strPageFile));
  EXPECT_EQ(Panel()->CurrentEntry(), kAidsVolumeB);
  EXPECT_EQ(Panel()->CurrentPage(), 1);
}

TEST_F(AidsWindowTest, BookmarksMarkThePageReadAndLeadBackToIt) {
  EXPECT_FALSE(Enabled(ID_BOOKMARK_ADD)) << "nothing is being read";
  Select(kAidsVolumeA);
  ASSERT_TRUE(frame->RunCommand(ID_NEXT_PAGE));
  ASSERT_TRUE(Enabled(ID_BOOKMARK_ADD));
  EXPECT_EQ(WithModal(ID_BOOKMARK_ADD,
                      [](QWidget* dialog) {
                        auto* input = static_cast<QInputDialog*>(dialog);
                        EXPECT_TRUE(input->labelText().contains("經部 › 論語 › 學而　2頁"));
                        input->setTextValue("あとで読み返す");
                        input->accept();
                      }),
            "bookmarkNote");
  // A cancelled note saves nothing.
  WithModal(ID_BOOKMARK_ADD, [](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
  std::vector<Bookmark> saved;
  CBookmarkFile file(CBookmarkFile::DefaultPath());
  ASSERT_EQ(file.Load(saved), CBookmarkFile::Status::Ok);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].slot, kAidsVolumeA);
  EXPECT_EQ(saved[0].page, 2);
  EXPECT_EQ(saved[0].note, "あとで読み返す");

  // From a hit page in the other volume, then back through the list.
  Select(kAidsCategory);
  Search("德学");
  OpenFirstHit();
  WithModal(ID_BOOKMARK_ADD, [](QWidget* dialog) { static_cast<QDialog*>(dialog)->accept(); });
  Restart();
  ASSERT_TRUE(frame->RunCommand(ID_BOOKMARK_LIST));
  tenseki::shell::CBookmarkListDlg* list = Aids()->BookmarkList();
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->isVisible());
  ASSERT_EQ(list->List()->topLevelItemCount(), 2);
  EXPECT_EQ(list->List()->topLevelItem(0)->text(0), "經部 › 論語 › 學而");
  EXPECT_EQ(list->List()->topLevelItem(1)->text(0), "經部 › 論語 › 為政");
  EXPECT_EQ(list->List()->topLevelItem(1)->text(1), "1");
  list->List()->setCurrentItem(list->List()->topLevelItem(0));
  ASSERT_TRUE(list->OpenSelected());
  ASSERT_TRUE(WaitForPage(Panel()->m_strPageFile));
  EXPECT_EQ(Panel()->CurrentEntry(), kAidsVolumeA);
  EXPECT_EQ(Panel()->CurrentPage(), 2);
  EXPECT_TRUE(FileBytes(Panel()->m_strPageFile).contains("學則不固"));

  ASSERT_TRUE(list->EditSelectedNote("注を確かめる"));
  EXPECT_EQ(list->List()->topLevelItem(0)->text(2), "注を確かめる");
  tenseki::shell::CBookmarkListDlg::SetConfirmHookForTesting([](const QString&) { return false; });
  EXPECT_FALSE(list->DeleteSelected());
  tenseki::shell::CBookmarkListDlg::SetConfirmHookForTesting([](const QString&) { return true; });
  EXPECT_TRUE(list->DeleteSelected());
  tenseki::shell::CBookmarkListDlg::SetConfirmHookForTesting({});
  ASSERT_EQ(list->List()->topLevelItemCount(), 1);

  // A bookmark whose volume the catalogue no longer has: the user is told.
  MessageLog log;
  Bookmark gone = tenseki::shell::MakeBookmark(kAidsVolumeA, 1, "史部\\史記\\夏本紀", "");
  EXPECT_FALSE(Aids()->OpenBookmark(gone));
  ASSERT_EQ(log.texts.size(), 1);
  EXPECT_TRUE(log.texts[0].contains("目録にありません"));
  // Its slot moved: found by its path.
  Bookmark moved = tenseki::shell::MakeBookmark(kAidsVolumeA, 1, "經部\\論語\\為政", "");
  EXPECT_TRUE(Aids()->OpenBookmark(moved));
  EXPECT_EQ(Panel()->CurrentEntry(), kAidsVolumeB);

  // A damaged file is kept under another name and a new list begins.
  list->close();
  QFile damaged(CBookmarkFile::DefaultPath());
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
  damaged.write("{\"format\":\"tenseki-bookmarks\",\"bookmarks\":[{\"slot\":");
  damaged.close();
  WithModal(ID_BOOKMARK_ADD, [](QWidget* dialog) { static_cast<QDialog*>(dialog)->accept(); });
  ASSERT_EQ(log.texts.size(), 2);
  EXPECT_TRUE(log.texts[1].contains("壊れていた"));
  QDir folder = QFileInfo(CBookmarkFile::DefaultPath()).dir();
  EXPECT_EQ(folder.entryList({"bookmarks.json.broken-*"}).size(), 1);
  ASSERT_EQ(file.Load(saved), CBookmarkFile::Status::Ok);
  EXPECT_EQ(saved.size(), 1u);
  for (const QString& f : folder.entryList({"bookmarks.json.broken-*"})) folder.remove(f);
}

TEST_F(AidsWindowTest, RareCharactersComeFromCodePointsOrFromThePage) {
  // A code point typed into the keyword field becomes the character.
  Search("U+20000");
  EXPECT_EQ(Panel()->m_htmlInput->text(), QString::fromUcs4(U"\U00020000", 1));
  ASSERT_EQ(Panel()->m_vecResults.size(), 1u);
  EXPECT_EQ(Panel()->m_vecResults[0].record, 0u);

  // The reading view's menu keeps its two items first, then the new ones.
  Select(kAidsVolumeB);
  ASSERT_TRUE(WaitForPage(Panel()->m_strPageFile));
  QList<QAction*> items = View()->ContextMenu()->actions();
  ASSERT_GE(items.size(), 5);
  EXPECT_EQ(items[0]->text(), "コピー(300字以内に制限しています。)");
  EXPECT_EQ(items[1]->text(), "すべて選択。");
  EXPECT_TRUE(items[2]->isSeparator());
  EXPECT_EQ(items[3]->data().toInt(), ID_PICK_CHARACTER);
  EXPECT_EQ(items[4]->data().toInt(), ID_CHAR_INFO);

  // Picked from the page: into the keyword field at its cursor.
  EXPECT_FALSE(Enabled(ID_PICK_CHARACTER));
  SelectFirst("学");
  ASSERT_TRUE(Enabled(ID_PICK_CHARACTER));
  Panel()->m_tabPanel->setCurrentIndex(0);
  Panel()->m_htmlInput->setText("而");
  Panel()->m_htmlInput->setCursorPosition(0);
  ASSERT_TRUE(frame->RunCommand(ID_PICK_CHARACTER));
  EXPECT_EQ(Panel()->m_tabPanel->currentIndex(), 1);
  EXPECT_EQ(Panel()->m_htmlInput->text(), "学而");
  QTest::mouseClick(Panel()->m_btnSearch, Qt::LeftButton);
  EXPECT_EQ(Panel()->m_vecResults.size(), 1u);

  // Character information for the selection, then for a typed code point.
  ASSERT_TRUE(frame->RunCommand(ID_CHAR_INFO));
  tenseki::shell::CCharInfoDlg* info = Aids()->CharInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->isVisible());
  QString report = info->ReportText();
  for (const char* part : {"U+5B66", "あり", "學 U+5B78", "全文"})
    EXPECT_TRUE(report.contains(QString::fromUtf8(part))) << part << "\n" << report.toStdString();
  const bool unihan = !tenseki::shell::CUnihanReadings::Installed().IsEmpty();
  if (unihan) {
    for (const char* part : {"ガク", "まなぶ", "xué", "learning, knowledge; school"})
      EXPECT_TRUE(report.contains(QString::fromUtf8(part))) << part << "\n" << report.toStdString();
  }
  // Two characters or more: each has its own part.
  info->Field()->setText("學而");
  QTest::keyClick(info->Field(), Qt::Key_Return);
  report = info->ReportText();
  EXPECT_TRUE(report.contains("U+5B78") && report.contains("U+800C")) << report.toStdString();
  if (unihan) {
    EXPECT_TRUE(report.contains("ジ") && report.contains("ér")) << report.toStdString();
  }
  info->Field()->setText("U+20001");
  QTest::keyClick(info->Field(), Qt::Key_Return);
  report = info->ReportText();
  EXPECT_TRUE(report.contains("U+20001"));
  EXPECT_TRUE(report.contains("なし"));
  EXPECT_TRUE(report.contains("登録された異体字はありません"));
  Panel()->m_htmlInput->clear();
  QTest::mouseClick(info->InsertButton(), Qt::LeftButton);
  EXPECT_EQ(Panel()->m_htmlInput->text(), QString::fromUcs4(U"\U00020001", 1));
}
