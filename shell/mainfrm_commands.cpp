// The reader commands that work on the panel's reading position, the toolbar
// and the About box.
#include <QAction>
#include <QIcon>

#include "platform/qt/platform.h"
#include "shell/book.h"
#include "shell/bookview.h"
#include "shell/commands.h"
#include "shell/mainfrm.h"
#include "shell/scrolltoolbar.h"
#include "shell/splash.h"
#include "shell/st_splitterwnd.h"
#include "shell/xedit.h"
#include "shell/xsliderctrl.h"
#include "panel/leftform.h"

using namespace tenseki;

namespace {
// True when any slot in from..to holds a level 3 entry, the level StepVolume treats as a volume.
// from is raised to 1, so slot 0 is never checked, and from > to gives false.
bool AnyVolume(const IPanelView* form, int32_t from, int32_t to) {  // slots from..to
  for (int32_t s = qMax(from, 1); s <= to; ++s)
    if (form->Entry(s).level == 3) return true;
  return false;
}
}  // namespace

void CMainFrame::CreateToolBar() {
  m_wndToolBar = new CSCrollToolBar(this);
  const QString tips[] = {QStringLiteral("すべて選択"), QStringLiteral("コピー"),
                          QStringLiteral("印刷"),       QStringLiteral("上の巻へ"),
                          QStringLiteral("上の頁"),     QStringLiteral("次の頁"),
                          QStringLiteral("次の巻へ"),   QStringLiteral("上の検索結果"),
                          QStringLiteral("次の検索結果"), QStringLiteral("情報")};
  // tips is indexed by each toolbar item's picture, and an item with a negative picture gets no
  // tooltip. The tooltips are set on the shared actions before Create, so the buttons built from
  // those actions carry them.
  for (const CXToolBar::Item& item : CSCrollToolBar::ToolbarResource())
    if (item.picture >= 0)
      if (QAction* a = Action(item.command)) a->setToolTip(tips[item.picture]);
  m_wndToolBar->Create([this](int id) { return Action(id); });
  m_wndToolBar->m_pLeftForm = m_pLeftForm;
  addToolBar(Qt::TopToolBarArea, m_wndToolBar);
}

// Shows a hidden toolbar and hides a shown one.
void CMainFrame::ToggleToolBar() { m_wndToolBar->setVisible(m_wndToolBar->isHidden()); }

bool CMainFrame::ToolBarShown() const { return m_wndToolBar && !m_wndToolBar->isHidden(); }

void CMainFrame::HideSplashIfShown() { CSplashWnd::HideSplash(); }

void CMainFrame::SetPageSliderRange(int min, int max, bool redraw) {
  // Calls made before the toolbar or its slider exist are ignored.
  if (!m_wndToolBar || !m_wndToolBar->m_wndPageSlider) return;
  m_wndToolBar->m_wndPageSlider->setRange(min, max);
  if (redraw) m_wndToolBar->m_wndPageSlider->update();
}

void CMainFrame::SetPageSliderPos(int pos) {
  if (m_wndToolBar && m_wndToolBar->m_wndPageSlider) m_wndToolBar->m_wndPageSlider->setValue(pos);
}

void CMainFrame::SetPageLabel(const QString& text) {
  if (m_wndToolBar) m_wndToolBar->SetPageLabel(text);
}

void CMainFrame::OnAbout() {
  CAboutDlg dialog(this);
  dialog.exec();
}


bool CMainFrame::CanPrevPage() const {
  const IPanelView* f = m_pLeftForm;
  // The difference is taken unsigned and read back as signed, which gives the page's offset within
  // the entry. Page 121 with curFileName 120 gives 1 (enabled); page 120 gives 0 (disabled).
  return f && int32_t(uint32_t(f->CurrentPage()) - f->Entry(f->CurrentEntry()).curFileName) >= 1;
}

bool CMainFrame::CanNextPage() const {
  const IPanelView* f = m_pLeftForm;
  if (!f || f->CurrentEntry() == 0) return false;
  const CatalogueEntry& e = f->Entry(f->CurrentEntry());
  // Unsigned throughout. With curFileName 120 and docNo 35, pages 120 to 153 may step on, and page
  // 154 gives 35, which is not below 35. A page below 120 wraps to a huge value and gives false.
  return uint32_t(f->CurrentPage()) - e.curFileName + 1 < uint32_t(e.docNo);
}

bool CMainFrame::CanPrevVolume() const {
  const IPanelView* f = m_pLeftForm;
  return f && f->CurrentEntry() != 0 && AnyVolume(f, 1, f->CurrentEntry() - 1);
}

bool CMainFrame::CanNextVolume() const {
  const IPanelView* f = m_pLeftForm;
  return f && f->CurrentEntry() != 0 && AnyVolume(f, f->CurrentEntry() + 1, f->EntryCount());
}

// Enabled from the second hit on, that is, index 1 or more. With HitCount 5, next is enabled for
// indexes 0 to 3.
bool CMainFrame::CanPrevHit() const { return m_pLeftForm && m_pLeftForm->CurrentHit() - 1 >= 0; }

bool CMainFrame::CanNextHit() const {
  return m_pLeftForm && m_pLeftForm->CurrentHit() + 1 < m_pLeftForm->HitCount();
}

void CMainFrame::SetLabelFromPanel() {
  if (m_wndToolBar) m_wndToolBar->ShowReadingPosition();
}

void CMainFrame::StepPage(int delta) {
  IPanelView* f = m_pLeftForm;
  // No range check happens here: StepPage relies on RunCommand having already checked CanPrevPage
  // or CanNextPage.
  const int32_t page = f->CurrentPage() + delta;
  f->SetPosition(f->CurrentEntry(), page);
  f->ShowPage(f->CurrentEntry(), 0, page);
  SetPageSliderPos(page);
  SetLabelFromPanel();
}

void CMainFrame::StepVolume(bool forward) {
  IPanelView* f = m_pLeftForm;
  // The next (previous) volume in catalogue order, across books and categories.
  int32_t slot = f->CurrentEntry();
  // Slots run from 1 to EntryCount, so end and 0 are the first positions past either end.
  const int32_t end = f->EntryCount() + 1;
  do {
    slot += forward ? 1 : -1;
  } while (forward ? (slot < end && f->Entry(slot).level != 3) : (slot > 0 && f->Entry(slot).level != 3));
  // Walking off either end leaves the position unchanged and shows a message instead.
  if (forward ? slot >= end : slot <= 0) {
    platform::MessageBox(this, forward ? QStringLiteral("もう最後の巻まで至りました。")
                                       : QStringLiteral("これ以上戻れません。もう巻一に至っています。"));
    return;
  }
  const CatalogueEntry& e = f->Entry(slot);
  f->SetPosition(slot, f->CurrentPage());
  f->ShowPage(slot, 1, 1);
  f->SetPosition(slot, e.curFileName);
  // The slider spans the volume's pages: curFileName 120 and docNo 35 give 120..154, starting at
  // 120.
  SetPageSliderRange(e.curFileName, e.curFileName + e.docNo - 1, true);
  SetPageSliderPos(e.curFileName);
  // The tree follows to the same volume, so the search range is the volume read.
  if (CContentsTree* tree = f->ContentsControl())
    if (QTreeWidgetItem* item = tree->FindSlot(slot)) tree->SelectItem(item);
  SetLabelFromPanel();
}

void CMainFrame::OnPrevPage() { StepPage(-1); }
void CMainFrame::OnNextPage() { StepPage(1); }
void CMainFrame::OnPrevVolume() { StepVolume(false); }
void CMainFrame::OnNextVolume() { StepVolume(true); }

void CMainFrame::OnPrevHit() { StepHit(-1); }
void CMainFrame::OnNextHit() { StepHit(1); }

void CMainFrame::StepHit(int delta) {
  IPanelView* f = m_pLeftForm;
  f->SetCurrentHit(f->CurrentHit() + delta);
  // The hit index becomes a four-digit anchor in the hit file; for example, hit 7 gives "#0007".
  Navigate2(f->HitFile() + QString::asprintf("#%04d", f->CurrentHit()));
}

