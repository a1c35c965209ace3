// Placement of the panel's controls for both tabs, and the panel's key and
// repaint handling.
#include <algorithm>

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

#include "panel/htmlctrl.h"
#include "panel/leftform.h"
#include "panel/sortlistctrl.h"
#include "panel/tooltipresourcebutton.h"
#include "platform/qt/platform.h"

// Places the panel's controls for whichever tab is current. It runs from the resize, show and
// paint handlers and from ArrangeResultArea, so it must give the same result however often it is
// called.
void CLeftForm::LayoutControls() {
  // Calls made below can raise resize or paint events that land back here. The flag turns those
  // nested calls away. Before the tab panel exists there is nothing to place.
  if (m_bLayingOut || !m_tabPanel) return;
  m_bLayingOut = true;
  // The extra search options are made once, on the first layout after m_radAnd exists.
  // CreateSearchOptions reads m_radAnd's button group, so it cannot run before m_radAnd is made.
  if (!m_radNear && m_radAnd) CreateSearchOptions();
  const int W = width();
  const int H = height();
  m_tabPanel->setGeometry(0, 0, W - 1, H - 1);

  QWidget* keyword = Control(IDC_KEYWORD);  // the keyword field, or its placeholder
  // Entries here may still be null, and both loops below skip them.
  QWidget* searchOnly[] = {m_grpMethod,    m_btnSearch, m_radAnd,       m_radOr,
                           m_stcScopePath, m_grpRange,  m_stcSummary,   keyword,
                           m_radScope[0],  m_radScope[1], m_radScope[2], m_grpScope,
                           m_listResults,  m_stcPrompt, m_lineSeparator, m_chkVariants,
                           m_stcExclude,   m_editExclude, m_radNear,    m_spinNear,
                           m_chkNoCross,   m_chkWithinPiece};
  // Tab index 1 is the search tab; any other index shows the contents tree.
  if (m_tabPanel->currentIndex() == 1) {
    m_treeContents->hide();
    m_editKeyword->hide();
    for (QWidget* w : searchOnly)
      if (w) w->show();
    m_stcPrompt->setGeometry(5, 28, W - 10, 15);
    m_stcPrompt->setText(QStringLiteral("キーワードを入力して下さい。"));
    if (keyword) keyword->setGeometry(5, 45, W - 60, 25);
    m_btnSearch->setGeometry(W - 50, 45, 45, 25);
    m_btnSearch->setText(QStringLiteral("検索"));
    m_stcExclude->setGeometry(5, 76, 62, 20);
    m_editExclude->setGeometry(70, 75, W - 125, 22);
    m_lineSeparator->setGeometry(4, 102, W - 8, 1);
    m_chkVariants->setGeometry(5, 107, W - 15, 15);
    m_chkNoCross->setGeometry(5, 127, 140, 15);
    // The checkbox keeps 60 px of width even when the panel is narrower than 220 px.
    m_chkWithinPiece->setGeometry(150, 127, std::max(60, W - 160), 15);
    // Every row from the method group down sits 20 px lower than its base coordinate, which leaves
    // room for the checkbox row at y=127.
    const int d = 20;  // the row of the pieces' options
    m_grpMethod->setGeometry(5, 127 + d, W - 10, 40);
    m_radAnd->setGeometry(10, 142 + d, 50, 20);
    m_radOr->setGeometry(65, 142 + d, 50, 20);
    m_radNear->setGeometry(120, 142 + d, 55, 20);
    m_spinNear->setGeometry(178, 140 + d, 62, 22);
    m_grpScope->setGeometry(5, 172 + d, W - 10, 40);
    m_radScope[0]->setGeometry(10, 187 + d, 60, 20);
    m_radScope[1]->setGeometry(97, 187 + d, 60, 20);
    m_radScope[2]->setGeometry(189, 187 + d, 60, 20);
    m_grpRange->setGeometry(5, 217 + d, W - 10, 40);
    m_stcScopePath->setGeometry(10, 232 + d, W - 30, 20);
    m_stcSummary->setGeometry(5, 262 + d, W - 15, 15);

    // e is the height kept free at the bottom for the paging row, and it is 0 when there are no
    // list pages. With buttons 32 px high, e is 34 and the row starts at y = H - 37.
    int e = 0;
    if (m_nListPages > 0) {
      const int b = m_btnPrevPage->width();
      const int h = m_btnPrevPage->height();
      e = h + 2;
      const int y = H - e - 3;
      m_btnPrevPage->setGeometry(5, y, b, 32);
      m_btnPrevPage->EnableToolTips(true);
      m_btnPrevPage->show();
      // Only disabling happens here. Re-enabling is done by UpdatePageCounter, which enables both
      // buttons before it disables the ones at either end.
      if (m_nCurListPage == 1) m_btnPrevPage->setEnabled(false);
      m_btnNextPage->setGeometry(W - b - 5, y, b, 32);
      m_btnNextPage->EnableToolTips(true);
      m_btnNextPage->show();
      if (m_nCurListPage == m_nListPages) m_btnNextPage->setEnabled(false);
      // The page edit is placed at x and the count label at x+37. For W=300, x = 161/2 + 37 = 117
      // and the label sits at 154.
      const int x = (W - 139) / 2 + 37;
      m_editPage->setGeometry(x, y + 6, 35, 20);
      m_editPage->show();
      m_stcPageCount->setGeometry(x + 37, y + 8, 30, 24);
      m_stcPageCount->show();
    }
    // The list fills what is left. With H=600 and e=34, its height is 600 - 297 - 4 - 34 = 265.
    m_listResults->setGeometry(5, 277 + d, W - 10, H - 277 - d - 4 - e);
  } else {
    for (QWidget* w : searchOnly)
      if (w) w->hide();
    // These widgets are used without a null check, so they must already exist when the contents
    // tab is laid out.
    for (QWidget* w : std::initializer_list<QWidget*>{m_editKeyword, m_btnPrevPage, m_btnNextPage,
                                                      m_editPage, m_stcPageCount})
      w->hide();
    m_treeContents->show();
    m_treeContents->setGeometry(5, 26, W - 10, H - 30);
  }
  // Tab follows the layout, top to bottom and left to right (hidden controls
  // are passed over); the keyword field, made last, would come last otherwise.
  QWidget* order[] = {m_tabPanel,    m_treeContents, keyword,       m_btnSearch,    m_editExclude,
                      m_chkVariants, m_chkNoCross,   m_chkWithinPiece, m_radAnd,    m_radOr,
                      m_radNear,     m_spinNear,     m_radScope[0], m_radScope[1],  m_radScope[2],
                      m_listResults, m_btnPrevPage,  m_editPage,    m_btnNextPage};
  QWidget* previous = nullptr;
  // Each non-null widget is chained to the previous non-null one, so a missing control does not
  // break the tab chain.
  for (QWidget* w : order) {
    if (!w) continue;
    if (previous) QWidget::setTabOrder(previous, w);
    previous = w;
  }
  if (m_pHost) m_pHost->SetCaption(tenseki::platform::ProductTitle());
  m_bLayingOut = false;
}

void CLeftForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutControls();
}

void CLeftForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  LayoutControls();
}

void CLeftForm::paintEvent(QPaintEvent* event) {
  // A repaint puts every control back in its place.
  LayoutControls();
  QWidget::paintEvent(event);
}

void CLeftForm::WatchKeys(QWidget* root) {
  // Only descendants that exist at this call are watched, and root itself is not. Widgets made
  // later need their own filter.
  for (QWidget* w : root->findChildren<QWidget*>()) w->installEventFilter(this);
}

// The filter never consumes an event: it always returns the base result, so the widgets still
// receive their keys.
bool CLeftForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // A key the receiver ignores travels on to its parents, which are
      // watched too: route it once, where it arrived first.
      auto* widget = qobject_cast<QWidget*>(watched);
      // When a line edit ignores Enter, the same event object reaches its watched parent. Because
      // the parent is an ancestor of the first receiver, it is not routed a second time.
      bool passedOn = event == m_pLastEnter && m_pEnterReceiver && widget &&
                      widget->isAncestorOf(m_pEnterReceiver);
      if (!passedOn) {
        m_pLastEnter = event;
        m_pEnterReceiver = widget;
        OnEnterKey(watched);
      }
    }
  } else if (event->type() == QEvent::KeyRelease) {
    // Releasing the key clears the record, so the next press is routed afresh.
    m_pLastEnter = nullptr;
    m_pEnterReceiver = nullptr;
  } else if (event->type() == QEvent::FocusOut && watched == m_editPage) {
    // Leaving the page edit applies the page number typed into it.
    GotoTypedListPage();
  }
  return QWidget::eventFilter(watched, event);
}

// from is the widget the Enter key reached first. With fewer than two list pages, Enter searches
// from any widget.
void CLeftForm::OnEnterKey(QObject* from) {
  // In the keyword fields Enter always searches: a user who typed a new
  // keyword means to find it. Elsewhere Enter pages the list once it has
  // two pages or more, and searches otherwise.
  if ((m_htmlInput && from == m_htmlInput) || (m_editExclude && from == m_editExclude) ||
      m_nListPages < 2)
    OnSearch();
  else
    GotoTypedListPage();
}
