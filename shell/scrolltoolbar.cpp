/*
 * A movable navigation toolbar that sits at the top or bottom. It is built from a fixed list of
 * command and picture pairs, where command 0 is a separator and the two place-holder commands
 * stand for the page slider and the page label. Create must run before the slider and label exist;
 * until then SetPageLabel and the slider handler do nothing. Releasing the slider moves the
 * reading view in the panel at m_pLeftForm to the chosen page. ShowReadingPosition then writes the
 * page and page count into the label.
 */
#include "shell/scrolltoolbar.h"

#include <QCursor>
#include <QPixmap>

#include "shell/commands.h"
#include "shell/xedit.h"
#include "shell/xsliderctrl.h"
#include "panel/leftform.h"

using namespace tenseki::shell;

CSCrollToolBar::CSCrollToolBar(QWidget* parent) : CXToolBar(parent) {
  setObjectName(QStringLiteral("NavigationToolBar"));
  setWindowTitle(QStringLiteral("ツールバー"));
  setFloatable(false);
  setMovable(true);
  setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
  setContextMenuPolicy(Qt::PreventContextMenu);
}

QList<CXToolBar::Item> CSCrollToolBar::ToolbarResource() {
  return {{ID_SELECT_ALL, 0}, {ID_EDIT_COPY, 1},   {0, -1},          {ID_PRINT, 2},
          {0, -1},            {ID_PREV_VOLUME, 3}, {ID_PREV_PAGE, 4}, {ID_NEXT_PAGE, 5},
          {ID_NEXT_VOLUME, 6}, {0, -1},            {ID_PREV_HIT, 7},  {ID_NEXT_HIT, 8},
          {0, -1},            {ID_APP_ABOUT, 9},   {0, -1},          {ID_SLIDER_PLACE, -1},
          {ID_LABEL_PLACE, -1}};
}

// False when the button images cannot be loaded, in which case no buttons, slider or label are
// added. Commands for which actionFor returns null are skipped silently.
bool CSCrollToolBar::Create(const std::function<QAction*(int)>& actionFor) {
  SetItems(ToolbarResource());
  m_sizeImage = QSize(40, 40);
  SetBackgroundBitmap(IDB_TOOLBAR_BACK);
  if (!LoadButtonImages(10, qRgb(255, 0, 255), IDB_BUTTONS, IDB_BUTTONS_DISABLED, IDB_BUTTONS_HOT))
    return false;
  setIconSize(m_sizeImage);
  setFixedHeight(47);
  for (const Item& item : Items()) {
    if (item.command == 0) {
      addSeparator();
    } else if (item.command == ID_SLIDER_PLACE) {
      m_wndPageSlider = new CXSliderCtrl(this);
      m_wndPageSlider->setObjectName(QString::number(IDC_PAGE_SLIDER));
      m_wndPageSlider->setFixedWidth(300);
      m_wndPageSlider->SetBackgroundBitmap(IDB_TOOLBAR_BACK);
      // The slider starts with an empty range.
      m_wndPageSlider->setRange(0, 0);
      m_wndPageSlider->setCursor(
          QCursor(QPixmap(ResourcePath(IDC_SLIDER_CURSOR)), 16, 16));
      connect(m_wndPageSlider, &CXSliderCtrl::EndTrack, this, &CSCrollToolBar::OnEndTrack);
      addWidget(m_wndPageSlider);
    } else if (item.command == ID_LABEL_PLACE) {
      m_wndPageLabel = new CXEdit(this);
      m_wndPageLabel->setObjectName(QString::number(IDC_PAGE_LABEL));
      m_wndPageLabel->setFixedWidth(100);
      m_wndPageLabel->SetBackgroundBitmap(IDB_TOOLBAR_BACK);
      addWidget(m_wndPageLabel);
    } else if (QAction* action = actionFor(item.command)) {
      AddButton(action, item.picture);
    }
  }
  return true;
}

void CSCrollToolBar::SetPageLabel(const QString& text) {
  if (m_wndPageLabel) m_wndPageLabel->setText(text);
}

void CSCrollToolBar::OnEndTrack() {
  IPanelView* f = m_pLeftForm;
  // CurrentEntry 0 means no volume is open, so there is nothing to move to.
  if (!f || !m_wndPageSlider || f->CurrentEntry() == 0) return;
  const int page = m_wndPageSlider->value();
  // The view is shown first, then its position recorded, then the label refreshed, so the label
  // reflects the page just shown.
  f->ShowPage(f->CurrentEntry(), 0, page);
  f->SetPosition(f->CurrentEntry(), page);
  ShowReadingPosition();
}

void CSCrollToolBar::ShowReadingPosition() {
  const IPanelView* f = m_pLeftForm;
  // A current entry outside the catalogue, or none, blanks the label.
  if (f && f->CurrentEntry() > 0 && size_t(f->CurrentEntry()) < f->Catalogue().size()) {
    // The page counts from the volume's first page number, which need not be 1.
    const CatalogueEntry& e = f->Entry(f->CurrentEntry());
    // For example, CurrentPage 12 with curFileName 10 shows "3/" followed by docNo. The
    // subtraction is done in 64 bits so it cannot overflow.
    SetPageLabel(QStringLiteral("%1/%2").arg(int64_t{f->CurrentPage()} - e.curFileName + 1).arg(e.docNo));
    return;
  }
  SetPageLabel(QString());
}
