// The saved-searches window (run again, delete, export, import) and the panel's side of a
// saved search: the last search as a SavedSearch, and a SavedSearch set into the panel and run.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "shell/savedsearches.h"

class CLeftForm;
class IPanelView;
class QPushButton;
class QTreeWidget;

namespace tenseki::shell {

// The panel's last search with all its options, named; false when there was none.
bool LastSearch(const IPanelView& panel, const QString& name, SavedSearch& out);
// Sets the panel's keyword field and options to the search and runs it; false,
// with a message, when its range is no longer in the collection.
bool RunSavedSearch(CLeftForm& panel, const SavedSearch& search);

// Reads the file for a change: a damaged one is set aside first, with the user told
// where it went; false when the list cannot be used (the user was told why).
bool PrepareSavedSearchFile(QWidget* parent, CSavedSearchFile& file);
// Asks for a name and saves the panel's last search under it (asking before
// replacing one of the same name); false when nothing was saved.
bool SaveLastSearch(QWidget* parent, CSavedSearchFile& file, const IPanelView& panel);

class CSavedSearchDlg : public QDialog {
  Q_OBJECT

 public:
  // run: runs a saved search in the panel.
  using RunFn = std::function<bool(const SavedSearch&)>;
  CSavedSearchDlg(CSavedSearchFile& file, RunFn run, QWidget* parent = nullptr);

  void Reload();  // the list as the file holds it now
  QTreeWidget* List() const { return m_pList; }
  const std::vector<SavedSearch>& Searches() const { return m_list; }

  // The operations behind the buttons (the selected row; the chosen file).
  bool RunSelected();
  bool DeleteSelected();
  bool ExportTo(const QString& path);
  int ImportFrom(const QString& path);  // searches added, or -1 (the user was told why)

  // Tests answer the questions instead: name asked (suggestion in, name out,
  // empty: cancel), a yes/no question, a file to export to or import from.
  struct TestHooks {
    std::function<QString(const QString& suggested)> askName;
    std::function<bool(const QString& question)> confirm;
    std::function<QString(bool forExport)> chooseFile;
  };
  static void SetHooksForTesting(TestHooks hooks);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  const SavedSearch* Selected() const;
  void UpdateButtons();

  CSavedSearchFile& m_file;
  RunFn m_run;
  std::vector<SavedSearch> m_list;
  QTreeWidget* m_pList = nullptr;
  QPushButton* m_btnRun = nullptr;
  QPushButton* m_btnDelete = nullptr;
};

// A one-line description: keywords, method, exclusion, scope, variants, range.
QString DescribeSearch(const SavedSearch& search);

}  // namespace tenseki::shell
