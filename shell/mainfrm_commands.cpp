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
// The catalogue entry of a slot; slot 0 and slots outside the table read as all zero.
const CatalogueEntry& Slot(const CLeftForm* form, int32_t slot) {
  static const CatalogueEntry kEmpty{};
  if (slot <= 0 || slot >= int32_t(form->m_catalogue.size())) return kEmpty;
  return form->m_catalogue[size_t(slot)];
}
bool AnyVolume(const CLeftForm* form, int32_t from, int32_t to) {  // slots from..to
  for (int32_t s = qMax(from, 1); s <= to; ++s)
    if (Slot(form, s).level == 3) return true;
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
  for (const CXToolBar::Item& item : CSCrollToolBar::ToolbarResource())
    if (item.picture >= 0)
      if (QAction* a = Action(item.command)) a->setToolTip(tips[item.picture]);
  m_wndToolBar->Create([this](int id) { return Action(id); });
  m_wndToolBar->m_pLeftForm = m_pLeftForm;
  addToolBar(Qt::TopToolBarArea, m_wndToolBar);
}

void CMainFrame::ToggleToolBar() { m_wndToolBar->setVisible(m_wndToolBar->isHidden()); }

bool CMainFrame::ToolBarShown() const { return m_wndToolBar && !m_wndToolBar->isHidden(); }

void CMainFrame::HideSplashIfShown() { CSplashWnd::HideSplash(); }

void CMainFrame::SetPageSliderRange(int min, int max, bool redraw) {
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
  const CLeftForm* f = m_pLeftForm;
  return f && int32_t(uint32_t(f->m_nCurPage) - Slot(f, f->m_nCurEntry).curFileName) >= 1;
}

bool CMainFrame::CanNextPage() const {
  const CLeftForm* f = m_pLeftForm;
  if (!f || f->m_nCurEntry == 0) return false;
  const CatalogueEntry& e = Slot(f, f->m_nCurEntry);
  return uint32_t(f->m_nCurPage) - e.curFileName + 1 < uint32_t(e.docNo);
}

bool CMainFrame::CanPrevVolume() const {
  const CLeftForm* f = m_pLeftForm;
  return f && f->m_nCurEntry != 0 && AnyVolume(f, 1, f->m_nCurEntry - 1);
}

bool CMainFrame::CanNextVolume() const {
  const CLeftForm* f = m_pLeftForm;
  return f && f->m_nCurEntry != 0 && AnyVolume(f, f->m_nCurEntry + 1, f->m_nNextEntry - 1);
}

bool CMainFrame::CanPrevHit() const { return m_pLeftForm && m_pLeftForm->m_nCurHit - 1 >= 0; }

bool CMainFrame::CanNextHit() const {
  return m_pLeftForm && m_pLeftForm->m_nCurHit + 1 < m_pLeftForm->m_nHitCount;
}

void CMainFrame::SetLabelFromPanel() {
  if (m_wndToolBar) m_wndToolBar->ShowReadingPosition();
}

void CMainFrame::StepPage(int delta) {
  CLeftForm* f = m_pLeftForm;
  f->m_nCurPage += delta;
  f->ShowPage(f->m_nCurEntry, 0, f->m_nCurPage);
  SetPageSliderPos(f->m_nCurPage);
  SetLabelFromPanel();
}

void CMainFrame::StepVolume(bool forward) {
  CLeftForm* f = m_pLeftForm;
  const int32_t s0 = f->m_nCurEntry;
  // The next (previous) volume in catalogue order, across books and categories.
  do {
    f->m_nCurEntry += forward ? 1 : -1;
  } while (forward ? (f->m_nCurEntry < f->m_nNextEntry && Slot(f, f->m_nCurEntry).level != 3)
                   : (f->m_nCurEntry > 0 && Slot(f, f->m_nCurEntry).level != 3));
  if (forward ? f->m_nCurEntry >= f->m_nNextEntry : f->m_nCurEntry <= 0) {
    platform::MessageBox(this, forward ? QStringLiteral("もう最後の巻まで至りました。")
                                       : QStringLiteral("これ以上戻れません。もう巻一に至っています。"));
    f->m_nCurEntry = s0;
    return;
  }
  const CatalogueEntry& e = Slot(f, f->m_nCurEntry);
  f->ShowPage(f->m_nCurEntry, 1, 1);
  f->m_nCurPage = e.curFileName;
  SetPageSliderRange(e.curFileName, e.curFileName + e.docNo - 1, true);
  SetPageSliderPos(e.curFileName);
  // The tree follows to the same volume, so the search range is the volume read.
  if (CContentsTree* tree = f->m_treeContents)
    if (QTreeWidgetItem* item = tree->FindSlot(f->m_nCurEntry)) tree->SelectItem(item);
  SetLabelFromPanel();
}

void CMainFrame::OnPrevPage() { StepPage(-1); }
void CMainFrame::OnNextPage() { StepPage(1); }
void CMainFrame::OnPrevVolume() { StepVolume(false); }
void CMainFrame::OnNextVolume() { StepVolume(true); }

void CMainFrame::OnPrevHit() {
  m_pLeftForm->m_nCurHit -= 1;
  Navigate2(m_pLeftForm->m_strHitFile + QString::asprintf("#%04d", m_pLeftForm->m_nCurHit));
}

void CMainFrame::OnNextHit() {
  m_pLeftForm->m_nCurHit += 1;
  Navigate2(m_pLeftForm->m_strHitFile + QString::asprintf("#%04d", m_pLeftForm->m_nCurHit));
}

