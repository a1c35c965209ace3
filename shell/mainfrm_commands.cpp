// The reader commands that work on the panel's reading position, the toolbar
// hooks and the About box.
#include "shell/mainfrm.h"

#include "platform/qt/platform.h"
#include "shell/bookview.h"
#include "shell/commands.h"
#include "shell/splash.h"
#include "shell/st_splitterwnd.h"

using namespace tenseki;

bool CMainFrame::CanPrevPage() const { return false; }
bool CMainFrame::CanNextPage() const { return false; }
bool CMainFrame::CanPrevVolume() const { return false; }
bool CMainFrame::CanNextVolume() const { return false; }
bool CMainFrame::CanPrevHit() const { return false; }
bool CMainFrame::CanNextHit() const { return false; }
void CMainFrame::OnPrevPage() {}
void CMainFrame::OnNextPage() {}
void CMainFrame::OnPrevVolume() {}
void CMainFrame::OnNextVolume() {}
void CMainFrame::OnPrevHit() {}
void CMainFrame::OnNextHit() {}
void CMainFrame::StepPage(int) {}
void CMainFrame::StepVolume(bool) {}
void CMainFrame::SetLabelFromPanel() {}
void CMainFrame::OnAbout() {}
void CMainFrame::CreateToolBar() {}
void CMainFrame::ToggleToolBar() {}
bool CMainFrame::ToolBarShown() const { return false; }
void CMainFrame::HideSplashIfShown() { CSplashWnd::HideSplash(); }
void CMainFrame::SetPageSliderRange(int, int, bool) {}
void CMainFrame::SetPageSliderPos(int) {}
void CMainFrame::SetPageLabel(const QString&) {}
