// Real key presses and clicks through the X server (xdotool, run under
// xvfb-run): they reach the focused control as a keyboard's do, the page's own
// focus child included, where the offscreen tests hand keys to the view widget.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWebEnginePage>

#include "frame_fixture.h"
#include "panel/htmlctrl.h"
#include "panel/leftform.h"
#include "panel/sortlistctrl.h"
#include "shell/commands.h"
#include "shell/st_splitterwnd.h"

using namespace tenseki::shelltest;

namespace {

// Runs xdotool with these arguments; false when it failed or hung.
bool Xdo(const QStringList& args) {
  QProcess xdo;
  xdo.start(QStringLiteral("xdotool"), args);
  if (!xdo.waitForFinished(5000)) {
    xdo.kill();
    xdo.waitForFinished();
    return false;
  }
  return xdo.exitStatus() == QProcess::NormalExit && xdo.exitCode() == 0;
}

// Types keys ("ctrl+f") through XTEST into the window with the input focus.
bool Press(const QString& keys) { return Xdo({QStringLiteral("key"), keys}); }

class RealKeysTest : public MainFrameTest {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    MainFrameTest::SetUp();
    if (HasFatalFailure()) return;
    // A volume's page in the view, and the rows of a search in the list.
    QSignalSpy loaded(frame->m_pBookView, &QWebEngineView::loadFinished);
    CContentsTree* tree = Panel()->m_treeContents;
    tree->SelectItem(tree->FindSlot(kVolume1));
    ASSERT_TRUE(loaded.wait(30000));
    CLeftForm::Request r;
    r.keywords = QStringLiteral("學");
    Panel()->FillRequest(r);
    Panel()->OnSearch();
    ASSERT_FALSE(Panel()->m_vecResults.empty());
    ASSERT_TRUE(WaitFor([&] { return frame->m_pBookView->focusProxy() != nullptr; }));
  }

  CLeftForm* Panel() { return frame->m_pLeftForm; }
  QWidget* Page() { return frame->m_pBookView->focusProxy(); }

  enum Place { kPage, kTree, kList, kField };
  static const char* Name(Place p) {
    static const char* names[] = {"page", "tree", "result list", "keyword field"};
    return names[p];
  }
  QWidget* Control(Place p) {
    switch (p) {
      case kPage: return Page();
      case kTree: return Panel()->m_treeContents;
      case kList: return Panel()->m_listResults;
      case kField: return Panel()->m_htmlInput;
    }
    return nullptr;
  }
  // The window active and the control focused, as a click would leave them.
  bool Focus(Place p) {
    frame->activateWindow();
    // The X server's input focus too: a dialog that closed may have taken it along.
    Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(frame->winId())});
    if (!WaitFor([&] { return QApplication::activeWindow() == frame; }, 5000)) return false;
    Panel()->m_tabPanel->setCurrentIndex(p == kTree ? 0 : 1);
    QWidget* control = Control(p);
    control->setFocus(Qt::MouseFocusReason);
    return WaitFor([&] { return QApplication::focusWidget() == control; }, 5000);
  }
  // The class of the modal dialog the keys open (closed at once); empty for none.
  QString ModalAfter(const QString& keys, int waitMs = 5000) {
    QString seen;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        if (seen.isEmpty()) seen = modal->metaObject()->className();
        modal->close();
      }
    });
    poll.start();
    EXPECT_TRUE(Press(keys));
    WaitFor([&] { return !seen.isEmpty(); }, waitMs);
    poll.stop();
    return seen;
  }
};

}  // namespace

TEST_F(RealKeysTest, WindowKeysRunFromThePageTheTreeTheListAndTheField) {
  for (Place place : {kPage, kTree, kList, kField}) {
    SCOPED_TRACE(Name(place));
    MessageLog log;
    ASSERT_TRUE(Focus(place));
    ASSERT_TRUE(Press("ctrl+f"));
    EXPECT_TRUE(WaitFor([&] { return Panel()->m_htmlInput->hasFocus(); }, 5000));

    ASSERT_TRUE(Focus(place));
    EXPECT_EQ(ModalAfter("ctrl+p"), "QPrintDialog");
    ASSERT_TRUE(Focus(place));
    EXPECT_EQ(ModalAfter("ctrl+o"), "QFileDialog");

    // A Control press alone opens nothing.
    ASSERT_TRUE(Focus(place));
    EXPECT_EQ(ModalAfter("Control_L", 800), "");
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(log.texts.isEmpty()) << log.texts.join('\n').toStdString();
  }
}

TEST_F(RealKeysTest, CtrlAAndCtrlCInThePageCopyWithinTheLimitAndSaySoWhenCut) {
  struct Case {
    const char* name;
    QString body;
    QString expected;
  } cases[] = {
      {"a short page", QStringLiteral("子曰學而時習之"), QStringLiteral("子曰學而時習之")},
      {"past 300 characters", QString(320, QChar(0x66F8)),
       QString(299, QChar(0x66F8)) + QStringLiteral("…")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenPage(c.body);
    ASSERT_TRUE(WaitFor([&] { return Page() != nullptr; }));
    QApplication::clipboard()->clear();
    ASSERT_TRUE(Focus(kPage));
    ASSERT_TRUE(Press("ctrl+a"));
    ASSERT_TRUE(WaitFor([&] { return !frame->m_pBookView->page()->selectedText().isEmpty(); }));
    ASSERT_TRUE(Press("ctrl+c"));
    EXPECT_TRUE(WaitFor([&] { return QApplication::clipboard()->text() == c.expected; }))
        << QApplication::clipboard()->text().size();
    const bool cut = c.expected.endsWith(QStringLiteral("…"));
    EXPECT_EQ(frame->m_pBookView->NoticeText().isEmpty(), !cut);
  }
}

TEST_F(RealKeysTest, CtrlAAndCtrlCInTheKeywordFieldStayTheField) {
  ASSERT_TRUE(Focus(kField));
  Panel()->m_htmlInput->setText(QStringLiteral("學而"));
  Panel()->m_htmlInput->deselect();
  QApplication::clipboard()->clear();
  ASSERT_TRUE(Press("ctrl+a"));
  ASSERT_TRUE(Press("ctrl+c"));
  EXPECT_TRUE(WaitFor([&] { return QApplication::clipboard()->text() == QStringLiteral("學而"); }));
  EXPECT_TRUE(frame->m_pBookView->page()->selectedText().isEmpty());
}

TEST_F(RealKeysTest, F6FromThePageLandsOnAControlOfThePanel) {
  ASSERT_TRUE(Focus(kPage));
  ASSERT_TRUE(Press("F6"));
  ASSERT_TRUE(WaitFor([&] {
    QWidget* w = QApplication::focusWidget();
    return w && w != Panel() && Panel()->isAncestorOf(w) && w->focusPolicy() != Qt::NoFocus;
  }, 5000));
  ASSERT_TRUE(Press("F6"));
  EXPECT_TRUE(WaitFor([&] { return QApplication::focusWidget() == Page(); }, 5000));
}

TEST_F(RealKeysTest, CtrlQFromThePageCloses) {
  ASSERT_TRUE(Focus(kPage));
  ASSERT_TRUE(Press("ctrl+q"));
  EXPECT_TRUE(WaitFor([&] { return !frame->isVisible(); }, 5000));
}

// Print preview: 縦 and 横 clicked 0.1 s apart, twenty times each, while the
// browser paints the preview's pages.
TEST_F(RealKeysTest, PrintPreviewSurvivesFastOrientationClicks) {
  frame->m_wndSplitter->SetActivePane(0);
  QProcess clicks;
  bool started = false;
  QTimer poll;
  poll.setInterval(100);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    if (started) {
      if (clicks.state() == QProcess::NotRunning) dialog->close();
      return;
    }
    const QString texts[] = {QCoreApplication::translate("QPrintPreviewDialog", "Portrait"),
                             QCoreApplication::translate("QPrintPreviewDialog", "Landscape")};
    QPoint at[2];
    for (QToolBar* bar : dialog->findChildren<QToolBar*>())
      for (QAction* a : bar->actions())
        for (int k = 0; k < 2; ++k)
          if (a->text() == texts[k])
            if (QWidget* button = bar->widgetForAction(a))
              at[k] = button->mapToGlobal(button->rect().center());
    if (at[0].isNull() || at[1].isNull()) return;
    QString script;
    for (int i = 0; i < 20; ++i)
      for (const QPoint& p : at)
        script += QStringLiteral("xdotool mousemove %1 %2 click 1; sleep 0.1; ").arg(p.x()).arg(p.y());
    started = true;
    clicks.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
  });
  poll.start();
  EXPECT_TRUE(frame->RunCommand(ID_PRINT_SETUP));  // returns when the preview closes
  poll.stop();
  EXPECT_TRUE(started) << "the orientation buttons were not found";
  EXPECT_TRUE(clicks.state() == QProcess::NotRunning || clicks.waitForFinished(60000));
  EXPECT_EQ(clicks.exitCode(), 0) << "every click was made";
}
