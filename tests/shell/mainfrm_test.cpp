// The main window: start-up, menus, routing by the active pane, full display and
// the shutdown sequence.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTimer>
#include <memory>

#include "shell/book.h"
#include "shell/bookview.h"
#include "shell/commands.h"
#include "shell/mainfrm.h"
#include "shell/splash.h"
#include "shell/st_splitterwnd.h"
#include "frame_fixture.h"
#include "shell_test_support.h"

using namespace tenseki::shelltest;


// At start the window is maximized, its title carries the data folder's name, the panel is 260
// wide beside the reading view, the page is blank and no splash is shown because the command line
// turned it off.
TEST_F(MainFrameTest, StartsMaximizedWithPanelReadingViewAndBlankPage) {
  EXPECT_TRUE(frame->windowState() & Qt::WindowMaximized);
  EXPECT_EQ(frame->windowTitle(), tenseki::platform::ProductTitle() + " - data-set");
  EXPECT_EQ(frame->m_wndSplitter->GetPane(0)->width(), 260);
  EXPECT_EQ(frame->m_wndSplitter->GetPane(1), frame->m_pBookView);
  EXPECT_TRUE(frame->m_pBookView->IsBlank());
  EXPECT_EQ(CSplashWnd::Current(), nullptr) << "no splash with the embedding switch";
}

// Qt's own dialogs and buttons speak Japanese (the system locale here has no
// catalogue of Qt's, so the Japanese one stands in).
TEST_F(MainFrameTest, QtsOwnDialogsAreTranslated) {
  // Qt's own strings resolve to Japanese through the installed translator.
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));
  EXPECT_EQ(QCoreApplication::translate("QPrintPreviewDialog", "Print Preview"),
            QStringLiteral("印刷のプレビュー"));
}

TEST_F(MainFrameTest, MenuBarHasTheItemsInOrder) {
  struct Item {
    // An id of 0 stands for a separator in the expected list.
    int id;  // 0: separator
    const char* text;
  };
  const std::vector<std::pair<const char*, std::vector<Item>>> menus = {
      {"ファイル(&F)",
       {{33301, "コレクションを開く(&O)..."}, {33304, "最近使ったコレクション(&R)"},
        {33302, "テキストからコレクションを作る(&B)..."}, {33303, "コレクションの情報(&I)..."}, {0, ""},
        {32776, "印刷設定(&S)"}, {32777, "印刷(&P)"}, {57665, "終了(&X)"}}},
      {"編集(&E)", {{57634, "コピー(&C)"}, {32778, "すべて選択(&A)"}}},
      {"表示(&V)", {{59392, "ツールバー(&T)"}, {59393, "状態バー(&S)"}, {32774, "全表示(&p)"}}},
      {"一覧(&L)",
       {{32780, "上の頁へ(&P)"}, {32781, "次の頁へ(&N)"}, {0, ""}, {32791, "上の巻へ"},
        {32790, "次の巻へ"}, {0, ""}, {32805, "上の検索結果"}, {32806, "次の検索結果"}}},
      {"ヘルプ(&H)", {{57664, "バージョン(&A)..."}, {32798, "ヘルプ"}}},
  };
  // Further popups may stand between these, and further items after a
  // separator at the end of each; the items here come first, in this order.
  QList<QAction*> popups;
  // The outer loop follows the menu bar's order, so comparing against the expected list by index
  // also checks the order of the popups.
  for (QAction* a : frame->menuBar()->actions())
    for (const auto& menu : menus)
      if (a->text() == QString::fromUtf8(menu.first)) popups << a;
  ASSERT_EQ(popups.size(), int(menus.size()));
  for (size_t m = 0; m < menus.size(); ++m) {
    EXPECT_EQ(popups[m]->text(), QString::fromUtf8(menus[m].first));
    QList<QAction*> items = popups[m]->menu()->actions();
    const qsizetype n = qsizetype(menus[m].second.size());
    // Extra items are allowed only after a separator that directly follows the expected ones.
    ASSERT_GE(items.size(), n) << menus[m].first;
    if (items.size() > n) {
      EXPECT_TRUE(items[n]->isSeparator()) << menus[m].first;
    }
    for (qsizetype i = 0; i < n; ++i) {
      const Item& want = menus[m].second[i];
      if (want.id == 0) {
        EXPECT_TRUE(items[i]->isSeparator());
        continue;
      }
      EXPECT_EQ(items[i]->data().toInt(), want.id);
      EXPECT_EQ(items[i]->text(), QString::fromUtf8(want.text));
    }
  }
}

TEST_F(MainFrameTest, PageCommandsAreDisabledOnTheBlankViewAndNeverRun) {
  // Commands that need a shown page: with the blank view each must be disabled and must fail when
  // run.
  const int pageCommands[] = {ID_EDIT_COPY, ID_SELECT_ALL, ID_PRINT, ID_PRINT_SETUP};
  frame->UpdateCommandUI();
  for (int id : pageCommands) {
    EXPECT_FALSE(frame->Action(id)->isEnabled()) << id;
    EXPECT_FALSE(frame->RunCommand(id)) << id;
  }
  // The copy key does nothing either.
  QApplication::clipboard()->setText(QString(700, 'k'));
  frame->activateWindow();
  QTest::keyClick(frame->menuBar(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QString(700, 'k'));

  // Once a page is shown, the page commands and the commands that need no page are enabled; the
  // status bar starts hidden, so its action is unchecked.
  OpenPage("頁");
  frame->UpdateCommandUI();
  for (int id : pageCommands) EXPECT_TRUE(frame->Action(id)->isEnabled()) << id;
  for (int id : {ID_VIEW_FULLSCREEN, ID_HELP_FILE, ID_APP_ABOUT, ID_APP_EXIT, ID_VIEW_TOOLBAR,
                 ID_VIEW_STATUS_BAR})
    EXPECT_TRUE(frame->Action(id)->isEnabled()) << id;
  EXPECT_FALSE(frame->Action(ID_VIEW_STATUS_BAR)->isChecked());
}

TEST_F(MainFrameTest, PrintSetupDependsOnTheActivePane) {
  // The same command opens a preview from the panel and a page setup dialog from the reading view.
  OpenPage("設定");
  frame->m_wndSplitter->SetActivePane(0);
  EXPECT_EQ(DialogClassOf(ID_PRINT_SETUP), "QPrintPreviewDialog");
  frame->m_wndSplitter->SetActivePane(1);
  EXPECT_EQ(DialogClassOf(ID_PRINT_SETUP), "QPageSetupDialog");
}

// While one print dialog or preview is open, no print path starts another (a
// second preview sharing the printer used to recurse until the stack ran out),
// and printing is offered again once it closes.
TEST_F(MainFrameTest, NoPrintPathStartsWhileAPrintDialogIsOpen) {
  OpenPage("印刷");
  CBookView* view = frame->m_pBookView;
  const struct {
    const char* name;
    int pane;
    int id;
    const char* dialog;
  } routes[] = {
      {"preview from the panel", 0, ID_PRINT_SETUP, "QPrintPreviewDialog"},
      {"page setup from the view", 1, ID_PRINT_SETUP, "QPageSetupDialog"},
      {"print dialog from the view", 1, ID_FILE_PRINT, "QPrintDialog"},
  };
  for (const auto& route : routes) {
    SCOPED_TRACE(route.name);
    MessageLog messages;  // a PDF saved instead of printing would say so
    frame->m_wndSplitter->SetActivePane(route.pane);
    QStringList seen;
    bool tried = false;
    QTimer poll;
    poll.setInterval(50);
    // On the first modal, every print path is tried from both panes, through commands and through
    // the view directly. None may open a second dialog, so only one class is recorded before the
    // modal is closed.
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) return;
      seen << modal->metaObject()->className();
      if (!tried) {
        tried = true;
        for (int pane : {0, 1}) {
          frame->m_wndSplitter->SetActivePane(pane);
          for (int id : {ID_PRINT_SETUP, ID_PRINT, ID_FILE_PRINT})
            EXPECT_FALSE(frame->RunCommand(id)) << "pane " << pane << " command " << id;
        }
        view->PrintPreview();
        view->PageSetup();
        view->PrintWithDialog();
        view->PrintPage();
        // Restores the route's pane so the check after the dialog sees the same pane as at the
        // start.
        frame->m_wndSplitter->SetActivePane(route.pane);
      }
      modal->close();
    });
    poll.start();
    EXPECT_TRUE(frame->RunCommand(route.id));
    poll.stop();
    EXPECT_EQ(seen, QStringList{route.dialog});
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('|').toStdString();
    // Printing stays busy for a while after the dialog closes; once it clears, the command must be
    // offered again.
    ASSERT_TRUE(WaitFor([&] { return !view->IsPrintBusy(); }, 30000));
    EXPECT_TRUE(frame->IsCommandEnabled(route.id));
  }
}

// The manual opens in a window of the reader's own, with no browser or desktop
// helper on the PATH; a manual that is missing is named in a message.
TEST_F(MainFrameTest, HelpOpensInItsOwnWindowWithoutABrowser) {
  const QByteArray path = qgetenv("PATH");
  // PATH points at a folder of no programs, so any external browser or desktop helper would fail
  // to start.
  qputenv("PATH", QFile::encodeName(SandboxRoot() + "/no-programs"));
  MessageLog messages;
  ASSERT_TRUE(frame->RunCommand(ID_HELP_FILE));
  QWebEngineView* help = frame->m_pHelpView;
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  // The help view loads asynchronously, so its URL is awaited for up to 10 seconds.
  WaitFor([&] { return !help->url().isEmpty(); }, 10000);
  EXPECT_EQ(help->url(),
            QUrl::fromLocalFile(tenseki::platform::ProgramFolder() + "/help/help.html"));
  EXPECT_TRUE(messages.texts.isEmpty());
  help->close();

  const QString missing = SandboxRoot() + "/nowhere/help.html";
  // The profile's Help/File value overrides the manual's location; a missing file gives exactly
  // one message naming it.
  tenseki::platform::Profile()->setValue("Help/File", missing);
  ASSERT_TRUE(frame->RunCommand(ID_HELP_FILE));
  ASSERT_EQ(messages.texts.size(), 1);
  EXPECT_TRUE(messages.texts[0].startsWith(QStringLiteral("ヘルプを開けませんでした。")));
  EXPECT_TRUE(messages.texts[0].contains(missing));
  qputenv("PATH", path);
}

TEST_F(MainFrameTest, FullDisplayTwiceRestoresThePanelWidth) {
  ST_SplitterWnd* s = frame->m_wndSplitter;
  // Pane sizes leave room for the handle so the panel gets exactly 333 pixels.
  s->setSizes({333, s->width() - 333 - s->handleWidth()});
  QCoreApplication::processEvents();
  ASSERT_EQ(s->GetPane(0)->width(), 333);
  EXPECT_TRUE(frame->RunCommand(ID_VIEW_FULLSCREEN));
  QCoreApplication::processEvents();
  EXPECT_TRUE(s->GetPane(0)->isHidden());
  EXPECT_FALSE(frame->Action(ID_VIEW_FULLSCREEN)->isChecked());
  // Running full display a second time shows the panel again at the width it had before.
  EXPECT_TRUE(frame->RunCommand(ID_VIEW_FULLSCREEN));
  QCoreApplication::processEvents();
  EXPECT_EQ(s->GetPane(0)->width(), 333);
}

TEST_F(MainFrameTest, ShutdownStartsTheCompanionOnceAndWritesTheLayout) {
  // The view's width is taken before closing because the saved layout records it as the last
  // field, after the panel's 260.
  const int right = frame->m_pBookView->width();
  frame->close();
  app->ExitInstance();
  EXPECT_EQ(ProfileValue("SplitterWnd/Panes_0"), QStringLiteral("-1 260 -1 %1").arg(right));
  EXPECT_EQ(CompanionStarts(), 1);
}

// The panel width and the window's place and size (or its maximized state)
// come back at the next start.
TEST_F(MainFrameTest, PanelWidthAndWindowGeometryReturnAtTheNextStart) {
  frame->showNormal();
  frame->setGeometry(QRect(120, 90, 900, 640));
  ASSERT_TRUE(WaitFor([&] { return !frame->isMaximized() && frame->width() == 900; }, 3000));
  ST_SplitterWnd* s = frame->m_wndSplitter;
  s->setSizes({333, s->width() - 333 - s->handleWidth()});
  QCoreApplication::processEvents();
  ASSERT_EQ(s->GetPane(0)->width(), 333);
  const QRect geometry = frame->geometry();
  // Destroying the app closes the window and saves its state; Start then relaunches on the same
  // profile.
  app.reset();

  Start();
  EXPECT_FALSE(frame->isMaximized());
  EXPECT_EQ(frame->geometry(), geometry);
  EXPECT_EQ(frame->m_wndSplitter->GetPane(0)->width(), 333);

  // A maximized window is restored as maximized at the next start, and the panel width still
  // returns.
  frame->showMaximized();
  ASSERT_TRUE(WaitFor([&] { return frame->isMaximized(); }, 3000));
  app.reset();
  Start();
  EXPECT_TRUE(frame->isMaximized());
  EXPECT_EQ(frame->m_wndSplitter->GetPane(0)->width(), 333);
}

TEST_F(MainFrameTest, ShutdownWithThePanelHiddenRecordsIt) {
  const int right = frame->m_pBookView->width();
  frame->RunCommand(ID_VIEW_FULLSCREEN);
  QCoreApplication::processEvents();
  app->ExitInstance();
  // With the panel hidden, the first field of the saved layout is 0 instead of -1.
  EXPECT_EQ(ProfileValue("SplitterWnd/Panes_0"), QStringLiteral("0 260 -1 %1").arg(right));
}

// A data set that cannot be opened: the message keeps its first line and names
// the file and the reason on the second.
TEST(ReaderStart, ABrokenDataSetIsReportedWithTheFileAndWhy) {
  // Runs without the fixture, so the profile and companion program are set up here; the companion
  // path points at nothing.
  ClearProfile();
  CMainFrame::SetCompanionProgramForTesting(SandboxRoot() + "/no-companion");
  const QString good = SandboxRoot() + "/data-set";
  if (!QFile::exists(good + "/kvr.dir")) {
    QString error;
    ASSERT_TRUE(WriteReaderDataSet(good, &error)) << error.toStdString();
  }
  // Two broken data sets: an empty folder, and a full copy whose Index-idx.h is cut to 100 bytes.
  const QString empty = SandboxRoot() + "/broken-empty";
  const QString cut = SandboxRoot() + "/broken-cut";
  ASSERT_TRUE(QDir().mkpath(empty));
  ASSERT_TRUE(QDir().mkpath(cut));
  for (const QString& name : QDir(good).entryList(QDir::Files)) {
    // Any earlier copy is removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(cut + "/" + name);
    ASSERT_TRUE(QFile::copy(good + "/" + name, cut + "/" + name));
  }
  QFile header(cut + "/Index-idx.h");
  ASSERT_TRUE(header.resize(100));

  const struct {
    QString folder;
    const char* reason;
  } cases[] = {{empty, "cannot be opened"}, {cut, "shorter than"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder.toStdString());
    MessageLog messages;
    {
      CBookApp app;
      CommandLine cl;
      cl.splash = false;
      cl.dataFolder = c.folder;
      ASSERT_TRUE(app.InitInstance(cl));
    }
    ASSERT_FALSE(messages.texts.isEmpty());
    // The message must have exactly two lines: a fixed first line, then the file's path and the
    // reason.
    const QStringList lines = messages.texts.first().split('\n');
    ASSERT_EQ(lines.size(), 2) << messages.texts.first().toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("データを開けませんでした。"));
    EXPECT_TRUE(lines[1].contains(c.folder + "/Index-idx.h")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(c.reason)) << lines[1].toStdString();
  }
}
