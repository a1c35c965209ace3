// CMainFrame: the main window. Menu bar, accelerators, navigation toolbar and a
// splitter with the panel on the left and the reading view on the right; it runs
// the reader commands. Owns the splitter (and through it both panes) and the toolbar.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>

#include "panel/readerhost.h"
#include "shell/collectiondlg.h"

class CBookView;
class CLeftForm;
class CSCrollToolBar;
class ST_SplitterWnd;
class QAction;
class QMenu;
class QDockWidget;
class QWebEngineView;
class CScholar;
namespace tenseki::shell {
class CReaderAids;
}

class CMainFrame : public QMainWindow, public IReaderHost {
  Q_OBJECT

 public:
  explicit CMainFrame(QWidget* parent = nullptr);
  ~CMainFrame() override;  // panes first, then the companion program, then the layout record

  // The window geometry the last session kept in the profile; false (nothing
  // changed) when there is none. The destructor writes it.
  bool RestoreWindowGeometry();

  // The views' initial update: the panel's, then the reading view's ("about:blank").
  void OnInitialUpdate();

  // IReaderHost
  void Navigate2(const QString& address) override;
  void SetPageSliderRange(int min, int max, bool redraw) override;
  void SetPageSliderPos(int pos) override;
  void SetPageLabel(const QString& text) override;
  void SetCaption(const QString& text) override;

  // Commands: the enabling rule is asked before any command runs; a disabled
  // command does nothing.
  bool IsCommandEnabled(int id) const;
  bool RunCommand(int id);  // false when disabled or unknown
  QAction* Action(int id) const;
  void UpdateCommandUI();  // refreshes every action's enabled and checked state

  CBookView* m_pBookView = nullptr;
  CLeftForm* m_pLeftForm = nullptr;  // the panel, in the splitter's left pane
  ST_SplitterWnd* m_wndSplitter = nullptr;
  CSCrollToolBar* m_wndToolBar = nullptr;
  CScholar* m_pScholar = nullptr;          // scholar tools
  QDockWidget* m_pScholarDock = nullptr;   // statistics and query views, beside the panel
  tenseki::shell::CReaderAids* m_pReaderAids = nullptr;  // reading aids
  QPointer<QWebEngineView> m_pHelpView;  // the manual's window while it is open

  // Puts the reading view's selection (300 characters at most) and its source,
  // after the user's citation format, on the clipboard.
  void CopyCitation();

  // Collections (collection_frame.cpp): opens the data set in folder in place of
  // the current one, the panes starting over as at start; a folder that is not
  // one gets a message and the current collection stays. True when it opened.
  bool OpenCollection(const QString& folder);
  // The collection's name as the title shows it after the caption.
  QString CollectionTitle() const;
  QMenu* RecentMenu() const { return m_pRecentMenu; }
  tenseki::shell::CBuildCollectionDlg* BuildDialog() const { return m_pBuildDlg; }
  tenseki::shell::CCollectionInfoDlg* InfoDialog() const { return m_pInfoDlg; }

  // Program started once the window is gone; tests point it elsewhere.
  static QString CompanionProgram();
  static void SetCompanionProgramForTesting(const QString& path);

 protected:
  void closeEvent(QCloseEvent* event) override;
  QMenu* createPopupMenu() override { return nullptr; }  // no toolbar menu
  // A local folder dropped on the window opens as a collection; the reading
  // view's page would take it itself, so its drops come here first.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Command {
    QAction* action = nullptr;  // menu item (null for accelerator-only commands)
    std::function<bool()> enabled;
    std::function<void()> run;
    std::function<bool()> checked;  // only for checkable items
  };

  void OnCreateClient();
  void CreateToolBar();
  void BuildMenus();
  void BuildAccelerators();
  void AddCommand(int id, std::function<bool()> enabled, std::function<void()> run);
  QAction* AddMenuItem(QMenu* menu, int id, const QString& text);
  bool ReadingViewShowsPage() const;
  bool ReadingViewActive() const;
  void ToggleToolBar();
  bool ToolBarShown() const;
  void HideSplashIfShown();
  bool HasKeywordField() const;
  void FocusKeywordField();  // Ctrl+F: the search tab's keyword field

  // Enabling rules of the reading-position commands.
  bool CanPrevPage() const;
  bool CanNextPage() const;
  bool CanPrevVolume() const;
  bool CanNextVolume() const;
  bool CanPrevHit() const;
  bool CanNextHit() const;

  // Reader commands (their handlers live in mainfrm_commands.cpp).
  void OnPrevPage();
  void OnNextPage();
  void OnPrevVolume();
  void OnNextVolume();
  void OnPrevHit();
  void OnNextHit();
  void OnHelp();
  void OnAbout();
  void StepPage(int delta);
  void StepVolume(bool forward);
  void StepHit(int delta);
  void SetLabelFromPanel();

  // Scholar tools (mainfrm_scholar.cpp): commands, menu items and the dock;
  // then, after the panel's initial update, their hooks into the panel.
  void BuildScholarTools();
  void AttachScholarTools();
  void ShowScholarTab(int tab);

  // The collection items at the head of the ファイル menu, with their commands.
  void AddCollectionItems(QMenu* file);
  void FillRecentMenu();
  void OpenBuildDialog();
  void ShowCollectionInfo();
  void UpdateTitle();
  void CatchFolderDrops();  // on the reading view and its page surface
  QString m_strCaption;  // the caption the panel set last
  QMenu* m_pRecentMenu = nullptr;
  QPointer<tenseki::shell::CBuildCollectionDlg> m_pBuildDlg;
  QPointer<tenseki::shell::CCollectionInfoDlg> m_pInfoDlg;

  friend class tenseki::shell::CReaderAids;  // adds its commands and menu items
  std::map<int, Command> m_commands;
  std::map<int, QList<QAction*>> m_accelerators;
};
