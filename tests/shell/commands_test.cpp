// Reader commands through their real actions, keys and toolbar buttons: pages,
// volumes across book and category borders, hits, the toolbar and its slider.
#include <gtest/gtest.h>

#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include "frame_fixture.h"
#include "panel/htmlctrl.h"
#include "panel/leftform.h"
#include "shell/commands.h"
#include "shell/readercommands.h"
#include "shell/scrolltoolbar.h"
#include "shell/st_splitterwnd.h"
#include "shell/xedit.h"
#include "shell/xsliderctrl.h"

using namespace tenseki::shelltest;

namespace {

// Helpers over the started main window: reaching the panel, the toolbar slider and label,
// refreshing command states, selecting tree entries and faking a page of search hits.
class CommandsTest : public MainFrameTest {
 protected:
  CLeftForm* Panel() { return frame->m_pLeftForm; }
  CXSliderCtrl* Slider() { return frame->m_wndToolBar->m_wndPageSlider; }
  QString Label() { return frame->m_wndToolBar->m_wndPageLabel->text(); }

  // Runs the idle refresh, as the event loop does before it waits.
  bool Enabled(int id) {
    // Pending events go first so that changes queued by earlier steps are in place before
    // UpdateCommandUI sets each action's enabled state; a command without a QAction falls back to
    // IsCommandEnabled.
    QCoreApplication::processEvents();
    frame->UpdateCommandUI();
    return frame->Action(id) ? frame->Action(id)->isEnabled() : frame->IsCommandEnabled(id);
  }
  void Select(int slot) {
    CContentsTree* tree = Panel()->m_treeContents;
    tree->SelectItem(tree->FindSlot(slot));
    // Processing events lets the tree's selection handlers load the volume before the caller
    // checks anything.
    QCoreApplication::processEvents();
  }
  int SelectedSlot() {
    return CContentsTree::ItemSlot(Panel()->m_treeContents->SelectedItem());
  }
  QToolButton* Button(int id) {
    // Matches a toolbar button by the command id stored in its default action's data; returns
    // nullptr when no button carries that id.
    for (QToolButton* b : frame->m_wndToolBar->findChildren<QToolButton*>())
      if (b->defaultAction() && b->defaultAction()->data().toInt() == id) return b;
    return nullptr;
  }
  // Writes a hit page with three anchors and makes it the last hit page.
  void FakeHitPage() {
    // The anchors are named by zero-padded index, e.g. i = 1 gives "0001", so they match the
    // "#0000".."#0002" fragments that hit stepping navigates to. Each paragraph is 2000px tall so
    // the anchors sit at distinct scroll positions.
    QString path = SandboxRoot() + "/tmp/hits.html";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray html = "<html><meta charset=\"utf-8\"><body>";
    for (int i = 0; i < 3; ++i)
      html += QByteArray("<p style=\"height:2000px\"><a name=\"") + QByteArray::number(i).rightJustified(4, '0') +
              "\"></a>學</p>";
    f.write(html + "</body></html>");
    f.close();
    // Setting the panel's hit state by hand, with three hits and the first current, makes
    // previous-hit disabled and next-hit enabled.
    Panel()->m_strHitFile = path;
    Panel()->m_nHitCount = 3;
    Panel()->m_nCurHit = 0;
    frame->Navigate2(path + "#0000");
  }
};

// The six commands that step through pages, volumes or hits, which all need a current position.
const int kPositionCommands[] = {ID_PREV_PAGE, ID_NEXT_PAGE, ID_PREV_VOLUME, ID_NEXT_VOLUME,
                                 ID_PREV_HIT, ID_NEXT_HIT};

}  // namespace

// With no volume chosen, every position command must be disabled as a command, as a toolbar button
// and when run directly.
TEST_F(CommandsTest, NothingToStepBeforeAVolumeIsChosen) {
  ASSERT_NE(Panel(), nullptr);
  for (int id : kPositionCommands) {
    EXPECT_FALSE(Enabled(id)) << id;
    // A missing button yields true here, so it fails the check just as an enabled button would.
    EXPECT_FALSE(Button(id) ? Button(id)->isEnabled() : true) << id;
    EXPECT_FALSE(frame->RunCommand(id)) << id;
  }
  // With no volume the slider range collapses to 0..0.
  EXPECT_EQ(Slider()->minimum(), 0);
  EXPECT_EQ(Slider()->maximum(), 0);
  // Ending a slider movement without a volume must neither set a page nor leave the blank view.
  emit Slider()->EndTrack();  // no volume: shows nothing
  EXPECT_EQ(Panel()->CurrentPage(), 0);
  EXPECT_TRUE(frame->m_pBookView->IsBlank());
}

TEST_F(CommandsTest, PagesStepWithinTheVolumeByMenuToolbarAndSlider) {
  // The slider range shows that kVolume1 holds pages 1 to 3, and the label counts from 1 within
  // the volume.
  Select(kVolume1);
  EXPECT_EQ(Panel()->CurrentEntry(), kVolume1);
  EXPECT_EQ(Slider()->minimum(), 1);
  EXPECT_EQ(Slider()->maximum(), 3);
  EXPECT_EQ(Label(), "1/3");
  EXPECT_FALSE(Enabled(ID_PREV_PAGE));
  EXPECT_TRUE(Enabled(ID_NEXT_PAGE));

  QTest::mouseClick(Button(ID_NEXT_PAGE), Qt::LeftButton);
  EXPECT_EQ(Panel()->CurrentPage(), 2);
  EXPECT_EQ(Slider()->value(), 2);
  EXPECT_EQ(Label(), "2/3");
  // The view shows the page file that the panel wrote for the current page.
  EXPECT_EQ(frame->m_pBookView->GetLocationURL(), Panel()->m_strPageFile);

  frame->Action(ID_NEXT_PAGE)->trigger();
  EXPECT_EQ(Panel()->CurrentPage(), 3);
  EXPECT_FALSE(Enabled(ID_NEXT_PAGE)) << "last page of the volume";
  EXPECT_FALSE(Button(ID_NEXT_PAGE)->isEnabled());
  EXPECT_TRUE(Enabled(ID_PREV_PAGE));

  // The slider shows a page only when its movement ends.
  Slider()->setFocus();
  // Two Left presses take the slider from 3 to 1, but the page stays at 3 until the key is
  // released.
  QTest::keyPress(Slider(), Qt::Key_Left);
  QTest::keyPress(Slider(), Qt::Key_Left);
  EXPECT_EQ(Slider()->value(), 1);
  EXPECT_EQ(Panel()->CurrentPage(), 3);
  QTest::keyRelease(Slider(), Qt::Key_Left);
  EXPECT_EQ(Panel()->CurrentPage(), 1);
  EXPECT_EQ(Label(), "1/3");
  // Dragging: nothing while the button is down, the page once on release.
  Slider()->setSliderDown(true);
  Slider()->setSliderPosition(2);
  EXPECT_EQ(Panel()->CurrentPage(), 1);
  Slider()->setSliderDown(false);
  // Releasing the mouse ends the movement, and the page then matches whatever value the slider
  // holds.
  QTest::mouseRelease(Slider(), Qt::LeftButton, {}, QPoint(1, 1));
  EXPECT_EQ(Panel()->CurrentPage(), Slider()->value());
}

TEST_F(CommandsTest, PageLabelCountsPagesWithinTheVolume) {
  // Reached by the page command and again by the slider: the same label.
  const struct {
    int slot;
    int steps;  // pages after the volume's first
    const char* label;
  } cases[] = {
      {kVolume1, 0, "1/3"}, {kVolume1, 1, "2/3"},  // a middle page
      {kVolume1, 2, "3/3"},                        // the last page
      {kVolume3, 0, "1/1"},                        // a volume of one page
      {kVolume4, 1, "2/2"},                        // pages numbered from 5
  };
  // Selecting some other volume first forces a fresh open, so the slot always starts at its first
  // page even when it was the selection already.
  auto open = [&](int slot) {  // at its first page, also when it is already chosen
    Select(slot == kVolume1 ? kVolume2 : kVolume1);
    Select(slot);
  };
  for (const auto& c : cases) {
    open(c.slot);
    // RunCommand returns true only when the command ran, so a step past the volume's end fails
    // here.
    for (int i = 0; i < c.steps; ++i) ASSERT_TRUE(frame->RunCommand(ID_NEXT_PAGE));
    EXPECT_EQ(Label(), c.label) << c.slot << " +" << c.steps;
    open(c.slot);
    // The slider holds absolute pages, so the target is its minimum plus the steps, e.g. kVolume4:
    // 5 + 1 = 6. Only EndTrack shows that page.
    Slider()->setValue(Slider()->minimum() + c.steps);
    emit Slider()->EndTrack();
    EXPECT_EQ(Label(), c.label) << "slider, " << c.slot << " +" << c.steps;
  }
}

TEST_F(CommandsTest, VolumesCrossBookAndCategoryBordersAndTheTreeFollows) {
  // Collects any messages shown during the test; the final check requires none while crossing
  // borders.
  MessageLog log;
  Select(kVolume1);
  EXPECT_FALSE(Enabled(ID_PREV_VOLUME)) << "first volume of the catalogue";
  ASSERT_TRUE(frame->RunCommand(ID_NEXT_VOLUME));
  EXPECT_EQ(Panel()->CurrentEntry(), kVolume2);
  EXPECT_EQ(SelectedSlot(), kVolume2);

  // From the last volume of the last book of a category into the next category.
  ASSERT_TRUE(frame->RunCommand(ID_NEXT_VOLUME));
  EXPECT_EQ(Panel()->CurrentEntry(), kVolume3);
  EXPECT_EQ(SelectedSlot(), kVolume3);
  // Moving to a new volume also moves the search scope entry to it.
  EXPECT_EQ(Panel()->m_nScopeEntry, kVolume3) << "the search range follows";
  // A volume of one page: neither page command.
  EXPECT_FALSE(Enabled(ID_PREV_PAGE));
  EXPECT_FALSE(Enabled(ID_NEXT_PAGE));

  ASSERT_TRUE(frame->RunCommand(ID_NEXT_VOLUME));
  EXPECT_EQ(Panel()->CurrentEntry(), kVolume4);
  // kVolume4 opens at its own first page, 5, and the slider range starts there too.
  EXPECT_EQ(Panel()->CurrentPage(), 5);
  EXPECT_EQ(Slider()->minimum(), 5);
  EXPECT_EQ(Slider()->maximum(), 6);
  EXPECT_EQ(Label(), "1/2");
  EXPECT_FALSE(Enabled(ID_NEXT_VOLUME)) << "last volume of the catalogue";
  // At the last volume, running the command directly also reports that it did nothing.
  EXPECT_FALSE(frame->RunCommand(ID_NEXT_VOLUME));

  QTest::mouseClick(Button(ID_PREV_VOLUME), Qt::LeftButton);
  EXPECT_EQ(Panel()->CurrentEntry(), kVolume3);
  ASSERT_TRUE(frame->RunCommand(ID_PREV_VOLUME));
  EXPECT_EQ(Panel()->CurrentEntry(), kVolume2);
  EXPECT_EQ(SelectedSlot(), kVolume2);
  ASSERT_TRUE(frame->RunCommand(ID_PREV_VOLUME));
  EXPECT_EQ(Panel()->CurrentEntry(), kVolume1);
  EXPECT_FALSE(Enabled(ID_PREV_VOLUME));
  EXPECT_TRUE(log.texts.isEmpty());
}

TEST_F(CommandsTest, HitsStepByKeysAndStopAtTheEnds) {
  FakeHitPage();
  // The window must be active so that F3 sent to the menu bar is taken as the window's shortcut.
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  EXPECT_FALSE(Enabled(ID_PREV_HIT));
  EXPECT_TRUE(Enabled(ID_NEXT_HIT));
  QTest::keyClick(frame->menuBar(), Qt::Key_F3);
  EXPECT_TRUE(frame->m_pBookView->GetLocationURL().endsWith("hits.html#0001"));
  QTest::keyClick(frame->menuBar(), Qt::Key_F3);
  EXPECT_TRUE(frame->m_pBookView->GetLocationURL().endsWith("hits.html#0002"));
  EXPECT_FALSE(Enabled(ID_NEXT_HIT));
  // At the last hit the command is disabled, so the key leaves the hit index at 2.
  QTest::keyClick(frame->menuBar(), Qt::Key_F3);  // disabled: nothing
  EXPECT_EQ(Panel()->m_nCurHit, 2);
  // Alt+F3 steps back one hit, from index 2 to 1.
  QTest::keyClick(frame->menuBar(), Qt::Key_F3, Qt::AltModifier);
  EXPECT_EQ(Panel()->m_nCurHit, 1);
  EXPECT_TRUE(frame->m_pBookView->GetLocationURL().endsWith("hits.html#0001"));

  // A plain page in between leaves the hit state alone.
  Select(kVolume1);
  frame->RunCommand(ID_NEXT_PAGE);
  EXPECT_TRUE(Enabled(ID_NEXT_HIT));
  frame->RunCommand(ID_NEXT_HIT);
  EXPECT_TRUE(frame->m_pBookView->GetLocationURL().endsWith("hits.html#0002"));
  EXPECT_EQ(Panel()->CurrentPage(), 2);
}

TEST_F(CommandsTest, ToolbarHasItsButtonsAndCanBeHidden) {
  // The twelve toolbar buttons in their order on the bar, each with its command id and tooltip.
  const std::pair<int, const char*> buttons[] = {
      {ID_NAV_BACK, "戻る (Alt+←)"}, {ID_NAV_FORWARD, "進む (Alt+→)"},
      {ID_SELECT_ALL, "すべて選択"}, {ID_EDIT_COPY, "コピー"},     {ID_PRINT, "印刷"},
      {ID_PREV_VOLUME, "上の巻へ"},  {ID_PREV_PAGE, "上の頁"},     {ID_NEXT_PAGE, "次の頁"},
      {ID_NEXT_VOLUME, "次の巻へ"},  {ID_PREV_HIT, "上の検索結果"}, {ID_NEXT_HIT, "次の検索結果"},
      {ID_APP_ABOUT, "情報"}};
  QList<QToolButton*> found;
  // Walks the toolbar's actions in order and keeps only those shown as QToolButton, which skips
  // the slider and the page label.
  for (QAction* a : frame->m_wndToolBar->actions())
    if (auto* b = qobject_cast<QToolButton*>(frame->m_wndToolBar->widgetForAction(a))) found << b;
  ASSERT_EQ(found.size(), 12);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(found[i]->defaultAction()->data().toInt(), buttons[i].first);
    EXPECT_EQ(found[i]->toolTip(), QString::fromUtf8(buttons[i].second));
  }
  EXPECT_EQ(Slider()->width(), 300);
  EXPECT_TRUE(frame->m_wndToolBar->m_wndPageLabel->isReadOnly());

  // UpdateCommandUI sets the toolbar action's check mark from the toolbar's visibility; running
  // the command toggles the toolbar.
  EXPECT_TRUE(frame->Action(ID_VIEW_TOOLBAR)->isChecked() || Enabled(ID_VIEW_TOOLBAR));
  frame->UpdateCommandUI();
  EXPECT_TRUE(frame->Action(ID_VIEW_TOOLBAR)->isChecked());
  frame->RunCommand(ID_VIEW_TOOLBAR);
  frame->UpdateCommandUI();
  EXPECT_TRUE(frame->m_wndToolBar->isHidden());
  EXPECT_FALSE(frame->Action(ID_VIEW_TOOLBAR)->isChecked());
  frame->RunCommand(ID_VIEW_TOOLBAR);
  EXPECT_FALSE(frame->m_wndToolBar->isHidden());
}

TEST_F(CommandsTest, AboutAndHelp) {
  QString seen;
  // The about dialog runs modally, so the click below returns only after it closes; this timer
  // fires inside that loop, records the modal's class and clicks into it.
  QTimer::singleShot(200, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      seen = modal->metaObject()->className();
      QTest::mouseClick(modal, Qt::LeftButton, {}, QPoint(100, 100));
    }
  });
  QTest::mouseClick(Button(ID_APP_ABOUT), Qt::LeftButton);
  EXPECT_EQ(seen, "CAboutDlg");
  // The help manual is expected beside the program in its help folder.
  EXPECT_TRUE(QFile::exists(tenseki::platform::ProgramFolder() + "/help/help.html"));
}

TEST_F(CommandsTest, ShutdownDeletesThePageFiles) {
  Select(kVolume1);
  const QString page = Panel()->m_strPageFile;
  ASSERT_TRUE(QFile::exists(page));
  // Exiting removes the page files written for reading, and the companion program is started
  // exactly once; CompanionStarts waits up to 3 seconds for its log line.
  app->ExitInstance();
  EXPECT_FALSE(QFile::exists(page));
  EXPECT_EQ(CompanionStarts(), 1);
}

TEST_F(CommandsTest, F6SwitchesPanesAndCtrlPPrintsFromEitherPane) {
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  frame->m_wndSplitter->SetActivePane(0);
  // F6 moves to the next pane and Shift+F6 back to the previous one.
  QTest::keyClick(frame->menuBar(), Qt::Key_F6);
  EXPECT_EQ(frame->m_wndSplitter->GetActivePane(), 1);
  QTest::keyClick(frame->menuBar(), Qt::Key_F6, Qt::ShiftModifier);
  EXPECT_EQ(frame->m_wndSplitter->GetActivePane(), 0);
  // Ctrl+P prints a page shown, whichever pane is active: not the blank view.
  for (int pane : {0, 1}) {
    frame->m_wndSplitter->SetActivePane(pane);
    EXPECT_FALSE(Enabled(ID_FILE_PRINT)) << pane;
  }
  // The spy is created before the selection so that the view's load signal cannot be missed.
  QSignalSpy loaded(frame->m_pBookView, &QWebEngineView::loadFinished);
  Select(kVolume1);
  ASSERT_TRUE(loaded.wait(30000));
  for (int pane : {0, 1}) {
    frame->m_wndSplitter->SetActivePane(pane);
    EXPECT_TRUE(Enabled(ID_FILE_PRINT)) << pane;
  }
  // The standard editing and file keys have no command.
  for (int id : {ID_EDIT_CUT, ID_EDIT_PASTE, ID_EDIT_UNDO, ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE})
    EXPECT_FALSE(frame->RunCommand(id)) << id;
}

TEST_F(CommandsTest, F6AndShiftF6AlsoLeaveTheReadingView) {
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  // Waits up to 3 seconds until the focus widget is the pane itself or inside it.
  auto focusInPane = [&](int pane) {
    QWidget* pw = frame->m_wndSplitter->GetPane(pane);
    return WaitFor([&] {
      QWidget* w = QApplication::focusWidget();
      return w && (w == pw || pw->isAncestorOf(w));
    }, 3000);
  };
  // Each key through the window, so it goes where the keyboard sends it: into
  // the page while the reading view has the focus.
  auto press = [&](Qt::KeyboardModifiers modifiers, int pane) {
    // Each key goes to the window handle rather than to a widget, so Qt delivers it to the focus
    // widget, including the web page's own input surface.
    QTest::keyClick(frame->windowHandle(), Qt::Key_F6, modifiers);
    EXPECT_TRUE(focusInPane(pane)) << int(modifiers) << " to " << pane;
    EXPECT_EQ(frame->m_wndSplitter->GetActivePane(), pane) << int(modifiers);
  };
  const Qt::KeyboardModifiers shift = Qt::ShiftModifier, none = Qt::NoModifier;
  // Six presses that alternate panes, so each key is tried from both panes and after either key.
  auto roundTrips = [&] {  // from the panel into the view and back, both keys
    frame->m_wndSplitter->SetActivePane(0, true);
    ASSERT_TRUE(focusInPane(0));
    press(none, 1);
    press(none, 0);
    press(shift, 1);
    press(shift, 0);
    press(shift, 1);
    press(none, 0);
  };
  {
    // First with the blank view, before any page is loaded.
    SCOPED_TRACE("blank view");
    roundTrips();
  }
  QSignalSpy loaded(frame->m_pBookView, &QWebEngineView::loadFinished);
  Select(kVolume1);
  ASSERT_TRUE(loaded.wait(30000));
  // The view's focus proxy is the widget that takes keyboard input for the page.
  QWidget* surface = frame->m_pBookView->focusProxy();
  ASSERT_NE(surface, nullptr);
  {
    SCOPED_TRACE("page clicked into");
    // Clicking into the page gives it the focus, so the keys below start from inside the page.
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(40, 40));
    ASSERT_TRUE(focusInPane(1));
    press(shift, 0);
    press(shift, 1);
    press(none, 0);
    roundTrips();
  }

  // A browser that claims F6 for the page, before the view's own filter sees
  // it, and then keeps the key press: the view hands the key to the window.
  struct ClaimF6 : QObject {
    QEvent::Type type;
    QWidget* surface;
    ClaimF6(QEvent::Type t, QWidget* w) : type(t), surface(w) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() != type || watched != surface ||
          static_cast<QKeyEvent*>(event)->key() != Qt::Key_F6)
        return false;
      event->accept();
      return true;
    }
  };
  // One instance claims the shortcut override and the other eats the key press itself, so F6
  // reaches neither the shortcut path nor the page.
  ClaimF6 claimOverride(QEvent::ShortcutOverride, surface), claimPress(QEvent::KeyPress, surface);
  qApp->installEventFilter(&claimOverride);  // before the view's application filter
  surface->installEventFilter(&claimPress);  // after it, as the browser's own handling
  QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(40, 40));
  ASSERT_TRUE(focusInPane(1));
  press(none, 0);
  press(none, 1);
  press(shift, 0);
  press(shift, 1);
  // Both filters are removed before they go out of scope at the end of the test.
  qApp->removeEventFilter(&claimOverride);
  surface->removeEventFilter(&claimPress);
}

// The standard keys show beside their menu items and run from the panel and from
// the reading view.
TEST_F(CommandsTest, StandardKeysShowInTheMenusAndRunFromBothPanes) {
  // Each of these commands must carry its key sequence as the action's shortcut, which Qt shows in
  // the menu.
  const std::pair<int, QKeySequence> shown[] = {
      {ID_PRINT, QKeySequence(Qt::CTRL | Qt::Key_P)},
      {ID_APP_EXIT, QKeySequence(Qt::CTRL | Qt::Key_Q)},
      {ID_HELP_FILE, QKeySequence(Qt::Key_F1)},
      {ID_FIND_KEYWORD, QKeySequence(Qt::CTRL | Qt::Key_F)},
  };
  for (const auto& [id, key] : shown) EXPECT_EQ(frame->Action(id)->shortcut(), key) << id;

  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  QSignalSpy loaded(frame->m_pBookView, &QWebEngineView::loadFinished);
  Select(kVolume1);
  ASSERT_TRUE(loaded.wait(30000));
  // The search field in the panel; Ctrl+F should focus it and switch the panel to its second tab.
  QWidget* field = Panel()->m_htmlInput;
  ASSERT_NE(field, nullptr);
  QWidget* surface = frame->m_pBookView->focusProxy();
  ASSERT_NE(surface, nullptr);

  for (int pane : {0, 1}) {
    SCOPED_TRACE(pane == 0 ? "from the panel" : "from the reading view");
    MessageLog hints;
    // The window is activated again because an earlier dialog may have taken activation. For the
    // panel, the tab is reset to the first one so that the switch made by Ctrl+F can be seen.
    auto focusPane = [&] {
      frame->activateWindow();  // again after a dialog
      ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
      if (pane == 0) {
        Panel()->m_tabPanel->setCurrentIndex(0);
        frame->m_wndSplitter->SetActivePane(0, true);
      } else {
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(40, 40));
      }
      QCoreApplication::processEvents();
    };
    auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
      QTest::keyClick(frame->windowHandle(), k, m);
      QCoreApplication::processEvents();
    };

    focusPane();
    key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(WaitFor([&] { return field->hasFocus(); }, 3000));
    EXPECT_EQ(Panel()->m_tabPanel->currentIndex(), 1);
    EXPECT_TRUE(hints.texts.isEmpty()) << "no hint box for the Control key";

    focusPane();
    // DialogClassOf checks for a modal every 50 ms and closes it, so the print dialog does not
    // block the test.
    EXPECT_EQ(DialogClassOf([&] { key(Qt::Key_P, Qt::ControlModifier); }), "QPrintDialog");

    focusPane();
    // F1 must trigger the help action exactly once, from either pane.
    QSignalSpy help(frame->Action(ID_HELP_FILE), &QAction::triggered);
    key(Qt::Key_F1);
    EXPECT_EQ(help.count(), 1);

    // F10 opens the first menu; the arrows go on to the others, 一覧 among them.
    focusPane();
    key(Qt::Key_F10);
    QMenuBar* bar = frame->menuBar();
    EXPECT_TRUE(WaitFor([&] { return bar->activeAction() == bar->actions().first(); }, 3000));
    QMenu* list = nullptr;
    for (QAction* a : bar->actions())
      if (a->text() == QStringLiteral("一覧(&L)")) list = a->menu();
    ASSERT_NE(list, nullptr);
    // At most one Right press per menu, sent to the open popup if there is one and otherwise to
    // the bar, until the active menu is the list menu.
    for (int i = 0; i < bar->actions().size() && bar->activeAction()->menu() != list; ++i)
      QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : bar,
                      Qt::Key_Right);
    EXPECT_TRUE(WaitFor([&] { return list->isVisible(); }, 3000));
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    QCoreApplication::processEvents();
  }

  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  frame->m_wndSplitter->SetActivePane(0, true);
  // Ctrl+Q exits, which shows as the main window hiding.
  QTest::keyClick(frame->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_TRUE(WaitFor([&] { return !frame->isVisible(); }, 3000));
}
