// The bookmark list window (open, edit the note, delete), re-read from the file when shown or
// changed; it borrows the bookmark file, which must outlive it.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "shell/bookmarks.h"

class QPushButton;
class QTreeWidget;

namespace tenseki::shell {

class CBookmarkListDlg : public QDialog {
  Q_OBJECT

 public:
  // open: shows a bookmark's page; false when its volume is gone (the user is told there).
  using OpenFn = std::function<bool(const Bookmark&)>;
  CBookmarkListDlg(CBookmarkFile& file, OpenFn open, QWidget* parent = nullptr);

  void Reload();  // the list as the file holds it now
  QTreeWidget* List() const { return m_pList; }
  const std::vector<Bookmark>& Bookmarks() const { return m_list; }

  // The operations behind the buttons, on the selected row.
  bool OpenSelected();
  bool EditSelectedNote(const QString& note);
  bool DeleteSelected();

  // Asks before deleting; tests may answer instead (true: delete).
  static void SetConfirmHookForTesting(std::function<bool(const QString&)> hook);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  const Bookmark* Selected() const;
  void UpdateButtons();
  void Report(const QString& what, const QString& why);

  CBookmarkFile& m_file;
  OpenFn m_open;
  std::vector<Bookmark> m_list;
  QTreeWidget* m_pList = nullptr;
  QPushButton* m_btnOpen = nullptr;
  QPushButton* m_btnNote = nullptr;
  QPushButton* m_btnDelete = nullptr;
};

// Asks for a bookmark's note (modal); false when the user cancels.
bool AskBookmarkNote(QWidget* parent, const QString& place, QString& note);

// Reads the file for a change: a corrupt one is set aside first, with the user told
// where it went; false when the list cannot be used (the user was told why).
bool PrepareBookmarkFile(QWidget* parent, CBookmarkFile& file);

}  // namespace tenseki::shell
