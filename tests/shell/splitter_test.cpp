// The splitter: hiding and showing a pane at its former size, the active pane,
// and the layout record written when the splitter is destroyed.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <memory>

#include "shell/st_splitterwnd.h"
#include "shell_test_support.h"

using namespace tenseki::shelltest;

namespace {

// The splitter is held by a unique_ptr so that tests can destroy it at a chosen point with
// reset(), which is when the layout record is written; the two panes are kept only for measuring.
struct Panes {
  std::unique_ptr<ST_SplitterWnd> splitter;
  QPlainTextEdit* left = nullptr;
  QPlainTextEdit* right = nullptr;
};

Panes MakeSplitter(bool sideBySide = true) {
  Panes p;
  // Level 0, whose layout goes under SplitterWnd/Panes_0.
  p.splitter = std::make_unique<ST_SplitterWnd>(0);
  p.left = new QPlainTextEdit;
  p.right = new QPlainTextEdit;
  p.splitter->CreatePanes(p.left, p.right, sideBySide);
  p.splitter->resize(1000, 700);
  p.splitter->show();
  // Waits until the window is exposed so pane sizes reflect the 1000-by-700 layout.
  EXPECT_TRUE(QTest::qWaitForWindowExposed(p.splitter.get()));
  return p;
}

// Width for side-by-side columns, height for stacked rows.
int Extent(const QWidget* w, bool sideBySide) { return sideBySide ? w->width() : w->height(); }

}  // namespace

TEST(Splitter, PaneZeroStartsAt260AndKeepsItWhenTheWindowGrows) {
  Panes p = MakeSplitter();
  // Of the 1000 width, pane 0 gets 260; growing to 1400 leaves pane 0 at 260 and gives pane 1 the
  // added 400.
  EXPECT_EQ(p.left->width(), 260);
  p.splitter->resize(1400, 700);
  QCoreApplication::processEvents();
  EXPECT_EQ(p.left->width(), 260);
  EXPECT_GT(p.right->width(), 1000);
}

TEST(Splitter, HideAndShowRestoresTheFormerSizeAlsoAfterADrag) {
  for (bool sideBySide : {true, false}) {
    SCOPED_TRACE(sideBySide ? "columns" : "rows");
    Panes p = MakeSplitter(sideBySide);
    p.splitter->setSizes({400, 500});  // the user dragged the bar
    QCoreApplication::processEvents();
    // Measured after the drag, so the restore must bring back this size, not the 260 default.
    const int before = Extent(p.left, sideBySide);

    p.splitter->ToggleHiddenPane(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(p.left->isHidden());
    // The remaining pane fills the whole splitter along that axis.
    EXPECT_EQ(Extent(p.right, sideBySide), Extent(p.splitter.get(), sideBySide));
    // Only the field for the current orientation records the hidden pane.
    EXPECT_EQ(sideBySide ? p.splitter->m_nHiddenCol : p.splitter->m_nHiddenRow, 0);

    p.splitter->ToggleHiddenPane(1);  // another pane while one is hidden: nothing
    EXPECT_TRUE(p.right->isVisible());

    p.splitter->ToggleHiddenPane(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(p.left->isVisible());
    EXPECT_EQ(Extent(p.left, sideBySide), before);
    EXPECT_EQ(p.splitter->m_nHiddenCol, -1);
    EXPECT_EQ(p.splitter->m_nHiddenRow, -1);
  }
}

TEST(Splitter, HidingTheActivePaneActivatesTheOther) {
  Panes p = MakeSplitter();
  p.splitter->activateWindow();
  p.left->setFocus();
  QCoreApplication::processEvents();
  p.splitter->SetActivePane(0);
  ASSERT_EQ(p.splitter->GetActivePane(), 0);
  p.splitter->HidePane(0);
  // Hiding pane 0 moves both the active index and keyboard focus to pane 1.
  EXPECT_EQ(p.splitter->GetActivePane(), 1);
  EXPECT_TRUE(p.right->hasFocus());
}

TEST(Splitter, ClickOrF6MakesAPaneActive) {
  Panes p = MakeSplitter();
  QTest::mouseClick(p.right, Qt::LeftButton);
  EXPECT_EQ(p.splitter->GetActivePane(), 1);
  QTest::mouseClick(p.left, Qt::LeftButton);
  EXPECT_EQ(p.splitter->GetActivePane(), 0);
  // With two panes, either direction moves to the other pane.
  p.splitter->ActivateNextPane(false);
  EXPECT_EQ(p.splitter->GetActivePane(), 1);
  p.splitter->ActivateNextPane(true);
  EXPECT_EQ(p.splitter->GetActivePane(), 0);
}

TEST(Splitter, DestructionWritesTheLayoutRecord) {
  const QString key = QStringLiteral("SplitterWnd/Panes_0");
  {
    ClearProfile();
    Panes p = MakeSplitter();
    p.splitter->setSizes({300, 600});
    QCoreApplication::processEvents();
    const int right = p.right->width();
    p.splitter.reset();
    // With nothing hidden, the record reads -1, pane 0's size, -1, then pane 1's size.
    EXPECT_EQ(ProfileValue(key), QStringLiteral("-1 300 -1 %1").arg(right));
  }
  {
    // Closed while hidden: the sizes from just before hiding.
    ClearProfile();
    Panes p = MakeSplitter();
    p.splitter->setSizes({320, 600});
    QCoreApplication::processEvents();
    const int right = p.right->width();
    p.splitter->ToggleHiddenPane(0);
    p.splitter->resize(1200, 700);  // the window changes meanwhile
    QCoreApplication::processEvents();
    p.splitter.reset();
    // Hidden pane 0 shows as 0 in the first field, and the sizes stay those from before hiding
    // despite the resize to 1200.
    EXPECT_EQ(ProfileValue(key), QStringLiteral("0 320 -1 %1").arg(right));
  }
  {
    // Another nesting level writes its own key.
    ClearProfile();
    auto s = std::make_unique<ST_SplitterWnd>(2);
    s->CreatePanes(new QWidget, new QWidget, true);
    s->resize(800, 600);
    s->show();
    QCoreApplication::processEvents();
    s.reset();
    // A level-2 splitter writes Panes_2, starting from the default 260, and leaves Panes_0 unset.
    EXPECT_TRUE(ProfileValue(QStringLiteral("SplitterWnd/Panes_2")).startsWith("-1 260 -1 "));
    EXPECT_TRUE(ProfileValue(key).isEmpty());
  }
}
