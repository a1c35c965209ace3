// The panel's own controls: keyword field, tooltip buttons, sortable list.
#include <QApplication>
#include <QEnterEvent>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "panel/htmlctrl.h"
#include "panel/sortlistctrl.h"
#include "panel/tooltipresourcebutton.h"
#include "panel_fixture.h"

namespace tenseki::test {
namespace {

TEST(HtmlCtrl, TakesThePlaceOfItsPlaceholder) {
  QWidget parent;
  auto* placeholder = new QLabel(&parent);
  placeholder->setObjectName(QStringLiteral("1041"));
  placeholder->setGeometry(5, 45, 240, 25);
  // The label named "1041" gives up its geometry and object name to the new control and is
  // removed. No widget is named "1099", so that call returns nullptr.
  CHtmlCtrl* ctrl = CHtmlCtrl::CreateFromStatic(1041, &parent);
  ASSERT_NE(ctrl, nullptr);
  EXPECT_EQ(ctrl->geometry(), QRect(5, 45, 240, 25));
  EXPECT_EQ(parent.findChildren<QLabel*>().size(), 0);
  EXPECT_EQ(parent.findChild<QWidget*>(QStringLiteral("1041")), ctrl);
  EXPECT_EQ(CHtmlCtrl::CreateFromStatic(1099, &parent), nullptr);
}

TEST(HtmlCtrl, ReadsTheTypedValueOnceThePageIsLoaded) {
  CHtmlCtrl ctrl;
  QString value = QStringLiteral("unchanged");
  // ReadValue reports NoDocument until a page is loaded. A resource name that does not exist fails
  // to load.
  EXPECT_EQ(ctrl.ReadValue(value), CHtmlCtrl::Read::NoDocument);
  EXPECT_FALSE(ctrl.LoadFromResource(QStringLiteral("missing.htm")));
  ASSERT_TRUE(ctrl.LoadFromResource(QStringLiteral("INPUT.HTM")));
  EXPECT_EQ(ctrl.FieldName(), QStringLiteral("textfield"));

  ctrl.setText(QStringLiteral("學而　時習 之"));
  ASSERT_EQ(ctrl.ReadValue(value), CHtmlCtrl::Read::Value);
  // U+3000 in the field becomes an ASCII space in the value read.
  EXPECT_EQ(value, QStringLiteral("學而 時習 之"));
  EXPECT_EQ(ctrl.text(), QStringLiteral("學而　時習 之"));  // the field keeps what was typed

  ctrl.clear();
  // An empty field still gives Value, with an empty string, not Absent.
  ASSERT_EQ(ctrl.ReadValue(value), CHtmlCtrl::Read::Value);
  EXPECT_EQ(value, QString());
}

TEST(HtmlCtrl, AnOpenCompositionHasNoValueYet) {
  CHtmlCtrl ctrl;
  ASSERT_TRUE(ctrl.LoadFromResource(QStringLiteral("input.htm")));
  QInputMethodEvent composing(QStringLiteral("がく"), {});
  QApplication::sendEvent(&ctrl, &composing);
  QString value;
  // While text is only pre-edit, nothing can be read. Committing the text makes it the value.
  EXPECT_EQ(ctrl.ReadValue(value), CHtmlCtrl::Read::Absent);
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("學"));
  QApplication::sendEvent(&ctrl, &commit);
  ASSERT_EQ(ctrl.ReadValue(value), CHtmlCtrl::Read::Value);
  EXPECT_EQ(value, QStringLiteral("學"));
}

TEST(ToolTipButton, KeepsOneTooltipWithTheLastText) {
  CToolTipButton button;
  button.SetTooltipText(QString(), true);
  EXPECT_EQ(button.toolTip(), QString());
  button.SetTooltipText(QStringLiteral("Previous Page"), true);
  button.SetTooltipText(QStringLiteral("Next Page"), true);
  EXPECT_EQ(button.toolTip(), QStringLiteral("Next Page"));
  // Turning the tooltip off hides it but keeps the stored text. EnableToolTips(true) shows that
  // text again.
  button.SetTooltipText(QStringLiteral("Next Page"), false);
  EXPECT_EQ(button.toolTip(), QString());
  EXPECT_EQ(button.TooltipText(), QStringLiteral("Next Page"));
  button.SetTooltipText(QStringLiteral("Next Page"), true);
  button.EnableToolTips(false);
  EXPECT_FALSE(button.TooltipActive());
  button.EnableToolTips(true);
  EXPECT_EQ(button.toolTip(), QStringLiteral("Next Page"));
}

TEST(ToolTipResourceButton, ShowsTheFrameOfItsState) {
  QWidget parent;
  parent.resize(100, 100);
  auto* button = new CToolTipResourceButton(&parent);
  EXPECT_FALSE(button->LoadStateBitmap(999));
  // Resource 184 loads and 999 does not. One frame is 32 pixels wide, and the button is resized to
  // one frame.
  ASSERT_TRUE(button->LoadStateBitmap(184));
  EXPECT_EQ(button->size(), QSize(32, 32));
  EXPECT_EQ(button->FrameWidth(), 32);
  parent.show();

  auto painted = [&] { return button->grab().toImage().pixelColor(12, 16); };
  auto frameColour = [&](int frame) {
    QImage image = button->FrameImage(frame);
    qreal dpr = image.devicePixelRatio();
    // The sample point is scaled by the image's device pixel ratio, so it hits the same spot as
    // the painted pixel at (12, 16).
    return image.pixelColor(int(12 * dpr), int(16 * dpr));
  };
  // The arrow's point differs in every frame.
  for (int a = 0; a < 4; ++a)
    for (int b = a + 1; b < 4; ++b) EXPECT_NE(frameColour(a), frameColour(b)) << a << b;

  EXPECT_EQ(button->CurrentFrame(), 0);
  EXPECT_EQ(painted(), frameColour(0));

  QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
  QApplication::sendEvent(button, &enter);
  // The frames are 0 normal, 2 hover, 1 pressed and 3 disabled. Pressed takes priority over hover.
  EXPECT_EQ(button->CurrentFrame(), 2);
  EXPECT_EQ(painted(), frameColour(2));
  button->setDown(true);
  EXPECT_EQ(button->CurrentFrame(), 1);
  EXPECT_EQ(painted(), frameColour(1));

  button->setEnabled(false);  // disabled wins over hover and pressed
  EXPECT_EQ(button->CurrentFrame(), 3);
  EXPECT_EQ(painted(), frameColour(3));
  button->setEnabled(true);
  button->setDown(false);

  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(button, &leave);
  EXPECT_FALSE(button->IsHover());
  EXPECT_EQ(button->CurrentFrame(), 0);
}

TEST(SortListCtrl, HeadersSortShownRowsPageByNumber) {
  CSortListCtrl list;
  list.setColumnCount(4);
  const char* pages[] = {"10", "9", "100", "9", "1"};
  for (int i = 0; i < 5; ++i) {
    auto* item = new QTreeWidgetItem({QStringLiteral("c"), QString::number(i), QString(),
                                      QString::fromLatin1(pages[i])});
    item->setData(0, Qt::UserRole, 1000 + i);
    list.addTopLevelItem(item);
  }
  auto column = [&](int c) {
    QStringList out;
    for (int r = 0; r < list.RowCount(); ++r) out << list.Text(r, c);
    return out;
  };
  // Columns 0 to 2 are all "c", already ascending ("0" to "4"), or empty. Sorting them leaves the
  // rows in their original order.
  for (int c : {0, 1, 2}) {
    emit list.header()->sectionClicked(c);
    EXPECT_EQ(column(3), QStringList({"10", "9", "100", "9", "1"}));
  }
  emit list.header()->sectionClicked(3);
  // Pages sort as numbers, not as text, which would give 1, 10, 100, 9, 9. The two 9s, from rows 1
  // and 3, keep that order.
  EXPECT_EQ(column(3), QStringList({"1", "9", "9", "10", "100"}));
  EXPECT_EQ(column(1), QStringList({"4", "1", "3", "0", "2"}));  // equal pages keep their order
  // Each row's record is the UserRole data 1000 + i, so the top row, page 1, is record 1004.
  EXPECT_EQ(list.RowRecord(0), 1004);
  // A second click on the same header sorts the other way; another header sorts by its text.
  emit list.header()->sectionClicked(3);
  EXPECT_EQ(column(3), QStringList({"100", "10", "9", "9", "1"}));
  emit list.header()->sectionClicked(1);
  EXPECT_EQ(column(1), QStringList({"0", "1", "2", "3", "4"}));
  list.SortByPage();

  // Sorting keeps the choice as it was: a current row that was never chosen
  // does not become selected (choosing it must still show its page), a chosen
  // row stays chosen, and sorting itself announces no change of the choice.
  QSignalSpy changes(list.selectionModel(), &QItemSelectionModel::selectionChanged);
  list.clearSelection();
  list.setCurrentItem(list.topLevelItem(2), 0, QItemSelectionModel::NoUpdate);
  // The current row was set with NoUpdate, and sorting must not turn it into a selection.
  list.SortByPage();
  EXPECT_TRUE(list.selectedItems().isEmpty());
  EXPECT_EQ(list.currentItem(), list.topLevelItem(2));
  changes.clear();
  list.topLevelItem(2)->setSelected(true);  // the user chooses it: its page shows
  EXPECT_EQ(changes.count(), 1);
  QTreeWidgetItem* chosen = list.topLevelItem(2);
  changes.clear();
  list.SortByPage();
  EXPECT_EQ(list.selectedItems(), QList<QTreeWidgetItem*>{chosen});
  EXPECT_EQ(changes.count(), 0);
}

}  // namespace
}  // namespace tenseki::test
