// CReaderAids: vertical text, reading comfort, bookmarks, last position, history and rare
// characters in the main window; a child of the window that borrows its panes.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>

#include "shell/bookmarkdlg.h"
#include "shell/bookmarks.h"
#include "shell/charinfo.h"
#include "shell/findbar.h"
#include "shell/readingstyle.h"
#include "shell/readingtrail.h"
#include "shell/savedsearchdlg.h"
#include "shell/savedsearches.h"
#include "shell/viewoptions.h"
#include "shell/welcome.h"

class CMainFrame;
class CLeftForm;
class QMenu;

namespace tenseki::panel {
class CKeywordHistory;
}

namespace tenseki::shell {

class CReaderAids : public QObject {
  Q_OBJECT

 public:
  // Adds the commands, menu items and reading-view keys, and applies the reading
  // style kept in the profile. The frame's panes must exist.
  explicit CReaderAids(CMainFrame* frame);

  // After the panes' initial update: search history on the keyword field, the
  // reading view's context menu, and the last reading position when asked for.
  void OnInitialUpdate();
  // Before the panes go: remembers the reading position and closes the windows
  // that borrow the panel.
  void OnClosing();

  struct Position {
    int32_t slot = 0;  // catalogue slot of the volume; 0 none
    int32_t page = 0;
  };
  // The page on display: a plain page's place, or the volume and page of a hit page.
  Position CurrentPosition() const;
  // "category\book\volume" of a volume slot, as the contents tree names it.
  QString VolumePath(int32_t slot) const;
  int32_t FindVolume(const QString& path) const;  // 0 when no volume has that path
  // Shows page of the volume in slot, with the tree, slider and label following;
  // false when slot is no volume or the page is not in it.
  bool GoTo(int32_t slot, int32_t page);
  bool OpenBookmark(const Bookmark& bookmark);  // tells the user when it cannot
  // A hit page was opened: the reading position, slider and label follow it.
  void FollowHitPage();

  // Commands.
  void SetStyle(const ReadingStyle& style);  // applies and keeps it in the profile
  void Zoom(int direction);                  // +1 larger, -1 smaller, 0 back to 100 %
  void ChooseFont();
  bool AddBookmark();  // asks for a note; false when nothing was saved
  void ShowBookmarkList();
  void PickCharacter();      // the selection's characters into the keyword field
  void ShowCharacterInfo();  // for the selection's characters
  void ShowPreferences();    // 設定: applies what the dialog keeps
  WelcomeFacts Welcome() const;  // what the welcome page tells now

  // The option of opening the last reading position at start, kept in the profile.
  bool RestoreAtStart() const { return m_bRestoreAtStart; }
  void SetRestoreAtStart(bool on);

  CReadingStyler* Styler() const { return m_pStyler; }
  CReadingTrail* Trail() const { return m_pTrail; }
  CFindBar* FindBar() const { return m_pFindBar; }
  CViewOptions* ViewOptions() const { return m_pViewOptions; }
  CSavedSearchFile& SavedSearches() { return m_searches; }
  CSavedSearchDlg* SavedSearchList() const { return m_pSearchList; }
  void ShowSavedSearches();
  panel::CKeywordHistory* History() const { return m_pHistory; }
  CBookmarkFile& Bookmarks() { return m_bookmarks; }
  CBookmarkListDlg* BookmarkList() const { return m_pBookmarkList; }
  CCharInfoDlg* CharInfo() const { return m_pCharInfo; }

 private:
  void AddCommands();
  void AddMenuItems();
  void AddViewKeys();
  void AddTrail();  // back and forward: commands, keys, menu items, toolbar buttons
  void AddFindBar();  // find in the page, with variants as the search panel has them
  void AddViewOptionItems();  // character forms and punctuation
  void AddSavedSearchItems();  // 研究: save the last search, the saved searches
  void ExtendContextMenu();
  void AttachWelcomePage();  // shown while no page is, its links run
  void RestoreLastPosition();
  QMenu* Menu(const QString& title) const;
  CLeftForm* Panel() const;
  QString SelectedText() const;

  CMainFrame* m_pFrame;
  CReadingStyler* m_pStyler = nullptr;
  CReadingTrail* m_pTrail = nullptr;
  CFindBar* m_pFindBar = nullptr;
  CViewOptions* m_pViewOptions = nullptr;
  panel::CKeywordHistory* m_pHistory = nullptr;
  CBookmarkFile m_bookmarks;
  QPointer<CBookmarkListDlg> m_pBookmarkList;
  QPointer<CCharInfoDlg> m_pCharInfo;
  CSavedSearchFile m_searches;
  QPointer<CSavedSearchDlg> m_pSearchList;
  bool m_bRestoreAtStart = false;
};

}  // namespace tenseki::shell
