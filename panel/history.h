// Search history (keyword as typed and options) kept in the user profile and offered from the
// keyword field; CKeywordHistory is a child of the panel it serves.
#pragma once

#include <QObject>
#include <QString>
#include <vector>

class CLeftForm;
class QAction;
class QCompleter;
class QStandardItemModel;

namespace tenseki::panel {

struct SearchHistoryEntry {
  QString keyword;  // as typed, ordinary spaces between the keywords
  int andOr = 0;    // 0 and, 1 or
  int scope = 0;    // 0 全文, 1 正文, 2 注釈
  bool variants = true;

  QString Label() const;  // keyword and options as the drop-down shows them
  bool operator==(const SearchHistoryEntry&) const = default;
};

// The list, most recent first, in profile section "SearchHistory".
class CSearchHistory {
 public:
  static constexpr int kMaxEntries = 30;
  // Longer searches are run but not kept: the profile stays under 200 KB.
  static constexpr int kMaxKeywordLength = 1000;
  static std::vector<SearchHistoryEntry> Load();
  static void Save(const std::vector<SearchHistoryEntry>& entries);
  // Puts entry first (an equal older entry goes) and keeps kMaxEntries.
  static void Add(std::vector<SearchHistoryEntry>& entries, const SearchHistoryEntry& entry);
  // Adds entry to the list in the profile as it is now (another reader's
  // searches kept), under a lock beside the profile; the list written.
  static std::vector<SearchHistoryEntry> Record(const SearchHistoryEntry& entry);
};

class CKeywordHistory : public QObject {
  Q_OBJECT

 public:
  // Attaches to the panel's keyword field (after the panel's initial update):
  // a drop-down of earlier searches, opened on request only: the Down key shows
  // those holding what is typed (all when none does), the field's history
  // button all of them; a search that ran is recorded.
  explicit CKeywordHistory(CLeftForm* panel);

  const std::vector<SearchHistoryEntry>& Entries() const { return m_entries; }
  QCompleter* Completer() const { return m_pCompleter; }
  void ShowAll();  // opens the drop-down with every entry
  void ShowMatching(const QString& typed);  // those holding typed, or all
  // Sets the keyword and options of entry and runs the search.
  void Rerun(const SearchHistoryEntry& entry);
  void Clear();  // forgets every entry, in the profile too

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RecordSearch();
  void Rebuild();

  CLeftForm* m_pPanel;
  QCompleter* m_pCompleter = nullptr;
  QStandardItemModel* m_pModel = nullptr;
  QAction* m_pButton = nullptr;  // the field's history button
  std::vector<SearchHistoryEntry> m_entries;
};

}  // namespace tenseki::panel
