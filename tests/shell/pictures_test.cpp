// Toolbar pictures and blending, the About box and the splash screen.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <memory>

#include "shell/book.h"
#include "shell/splash.h"
#include "shell/xtoolbar.h"
#include "shell_test_support.h"

using namespace tenseki::shell;

// Each picture must load at its listed size. For ids at or above IDB_BUTTONS, byte 28 of the file
// (the low byte of the bitmap header's bit count) must be 24, and the top-left pixel must be the
// magenta key colour.
TEST(Pictures, ShippedPicturesHaveTheirSizesAndKeyColour) {
  struct Want {
    int id, w, h;
  } wants[] = {{IDB_TOOLBAR_BACK, 600, 47}, {IDB_BUTTONS, 400, 40}, {IDB_BUTTONS_DISABLED, 400, 40},
               {IDB_BUTTONS_HOT, 400, 40},  {IDB_ABOUT, 500, 350}};
  for (const Want& w : wants) {
    QImage img(ResourcePath(w.id));
    ASSERT_FALSE(img.isNull()) << w.id;
    EXPECT_EQ(img.size(), QSize(w.w, w.h)) << w.id;
    if (w.id >= IDB_BUTTONS) {
      QFile file(ResourcePath(w.id));
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      EXPECT_EQ(file.read(30).at(28), 24) << "24 bits per pixel";
      // RGB_MASK drops the alpha byte so only the colour is compared.
      EXPECT_EQ(img.pixel(0, 0) & RGB_MASK, 0xFF00FFu) << "strip corners show the background";
    }
  }
}

// Thirteen 40-pixel buttons with a separator after the first. The strip is all key colour except
// one pixel. Blending must replace key pixels with the toolbar background under each button's
// position.
TEST(Pictures, KeyColourTakesTheBackgroundUnderEachButtonOrTheButtonFace) {
  CXToolBar bar;
  bar.m_sizeImage = QSize(40, 40);
  bar.SetBackgroundBitmap(IDB_TOOLBAR_BACK);
  QList<CXToolBar::Item> items;
  for (int i = 0; i < 13; ++i) items.append({1000 + i, i});
  items.insert(1, {0, -1});  // a separator after the first button
  bar.SetItems(items);
  QImage strip(13 * 40, 40, QImage::Format_RGB888);
  strip.fill(QColor(255, 0, 255));
  strip.setPixel(5, 5, qRgb(1, 2, 3));  // a picture pixel stays
  bar.BlendKeyColour(strip, qRgb(255, 0, 255));

  QImage back = QImage(ResourcePath(IDB_TOOLBAR_BACK)).convertToFormat(QImage::Format_RGB888);
  // The picture's rows are stored bottom-up. Stored row 4 of the 47-row picture is image row 42.
  auto backAt = [&](int x, int storedRow) { return back.pixel(x, back.height() - 1 - storedRow); };
  // Button 0 at x = 3; rows matched bottom-up from row 4.
  EXPECT_EQ(strip.pixel(0, 39), backAt(3, 4));
  // Top-right of button 0's picture: x = 3 + 10 = 13, stored row 4 + 39 = 43.
  EXPECT_EQ(strip.pixel(10, 0), backAt(13, 43));
  EXPECT_EQ(strip.pixel(5, 5), qRgb(1, 2, 3));
  // Button 1 follows a separator: x = 3 + 47 + 6.
  EXPECT_EQ(strip.pixel(40, 39), backAt(56, 4));
  // Button 12 starts at 3 + 12 * 47 + 6 = 573: its columns past 599 get the face colour.
  const QRgb face = QApplication::palette().color(QPalette::Button).rgb();
  // Column 26 of button 12 lands on x = 573 + 26 = 599, the last column of the 600-wide
  // background. Column 27 would be 600, past the picture, so it takes the button face colour.
  EXPECT_EQ(strip.pixel(12 * 40 + 26, 20), backAt(599, 23));
  EXPECT_EQ(strip.pixel(12 * 40 + 27, 20), face);
}

// The box takes the size of its 500 by 350 picture. A right click leaves it open, and a left click
// closes it as accepted.
TEST(AboutBox, ClosesOnLeftReleaseButNotOnRightClick) {
  CAboutDlg dialog;
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_EQ(dialog.size(), QSize(500, 350));
  QTest::mouseClick(&dialog, Qt::RightButton, {}, QPoint(200, 200));
  EXPECT_TRUE(dialog.isVisible());
  QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(200, 200));
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// The version in Japanese, the licence and every source of the default collection.
TEST(AboutBox, ShowsVersionLicenceAndDataSources) {
  // Both labels are found by object name. The version text is the fixed prefix joined at compile
  // time with the TENSEKI_VERSION macro.
  CAboutDlg dialog;
  auto* version = dialog.findChild<QLabel*>(QStringLiteral("version"));
  auto* credits = dialog.findChild<QLabel*>(QStringLiteral("credits"));
  ASSERT_TRUE(version && credits);
  EXPECT_EQ(version->text(), QStringLiteral("バージョン " TENSEKI_VERSION));
  for (const char* name : {"chinese-poetry", "Unihan", "OpenCC", "Apache License 2.0"})
    EXPECT_TRUE(credits->text().contains(QLatin1String(name))) << name;
  // Both stay inside the picture's frame (13 .. 487 by 13 .. 337).
  for (const QLabel* label : {version, credits})
    EXPECT_TRUE(QRect(13, 13, 474, 324).contains(label->geometry())) << label->text().toStdString();
}

// A fresh dialog for each case, so no result carries over. Keys that do not close it leave the
// default result, Rejected.
TEST(AboutBox, EnterAndEscCloseItOtherKeysDoNot) {
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool closes;
    int result;
  } cases[] = {
      {Qt::Key_Return, Qt::NoModifier, true, QDialog::Accepted},
      {Qt::Key_Enter, Qt::KeypadModifier, true, QDialog::Accepted},
      {Qt::Key_Escape, Qt::NoModifier, true, QDialog::Rejected},
      {Qt::Key_A, Qt::NoModifier, false, QDialog::Rejected},
      {Qt::Key_Return, Qt::ControlModifier, false, QDialog::Rejected},
  };
  for (const auto& c : cases) {
    CAboutDlg dialog;
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // Through the window, as the keyboard delivers it to whatever has the focus.
    QTest::keyClick(dialog.windowHandle(), c.key, c.modifiers);
    EXPECT_EQ(!dialog.isVisible(), c.closes) << c.key << " " << int(c.modifiers);
    EXPECT_EQ(dialog.result(), c.result) << c.key;
  }
}

namespace {
// Host window with a line edit and an application-wide F3 action. The destructor hides any splash
// left showing so it cannot leak into the next test.
struct SplashHost {
  SplashHost() {
    window.resize(400, 300);
    edit = new QLineEdit(&window);
    action = new QAction(&window);
    action->setShortcut(Qt::Key_F3);
    action->setShortcutContext(Qt::ApplicationShortcut);
    window.addAction(action);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The edit holds the focus, so clicks and typed keys go to it.
    edit->setFocus();
  }
  ~SplashHost() { CSplashWnd::HideSplash(); }
  QWidget window;
  QLineEdit* edit;
  QAction* action;
};
}  // namespace

// With the splash disabled, ShowSplash creates nothing. Once enabled, the splash covers the whole
// screen of the host window.
TEST(Splash, OnlyWhenEnabledAndCoveringTheScreen) {
  SplashHost host;
  CSplashWnd::EnableSplash(false);
  CSplashWnd::ShowSplash(&host.window);
  EXPECT_EQ(CSplashWnd::Current(), nullptr);
  CSplashWnd::EnableSplash(true);
  CSplashWnd::ShowSplash(&host.window);
  ASSERT_NE(CSplashWnd::Current(), nullptr);
  EXPECT_TRUE(CSplashWnd::Current()->isVisible());
  EXPECT_EQ(CSplashWnd::Current()->geometry(), host.window.screen()->geometry());
  EXPECT_EQ(CSplashWnd::kTimeoutMs, 50000);
}

// The first key press only dismisses the splash and is swallowed. Waiting for the host window to
// become active lets the second F3 reach the shortcut, which fires exactly once.
TEST(Splash, FirstKeyPressOnlyDismisses) {
  SplashHost host;
  CSplashWnd::EnableSplash(true);
  CSplashWnd::ShowSplash(&host.window);
  ASSERT_NE(CSplashWnd::Current(), nullptr);
  QSignalSpy triggered(host.action, &QAction::triggered);
  // Moving the mouse and releasing a button do not dismiss it.
  QTest::mouseMove(&host.window, QPoint(10, 10));
  QTest::mouseRelease(host.edit, Qt::LeftButton);
  EXPECT_NE(CSplashWnd::Current(), nullptr);
  QTest::keyClick(host.edit, Qt::Key_F3);
  EXPECT_EQ(CSplashWnd::Current(), nullptr);
  EXPECT_EQ(triggered.count(), 0) << "the dismissing key runs no command";
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host.window));
  QTest::keyClick(host.edit, Qt::Key_F3);
  EXPECT_EQ(triggered.count(), 1);
  // A typed character is not delivered either.
  CSplashWnd::ShowSplash(&host.window);
  QTest::keyClick(host.edit, Qt::Key_A);
  EXPECT_EQ(CSplashWnd::Current(), nullptr);
  EXPECT_TRUE(host.edit->text().isEmpty());
}

// Pressing any mouse button, here the right one, dismisses the splash.
TEST(Splash, ButtonPressDismisses) {
  SplashHost host;
  CSplashWnd::EnableSplash(true);
  CSplashWnd::ShowSplash(&host.window);
  ASSERT_NE(CSplashWnd::Current(), nullptr);
  QTest::mousePress(host.edit, Qt::RightButton);
  EXPECT_EQ(CSplashWnd::Current(), nullptr);
}
