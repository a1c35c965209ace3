// Saved searches (保存した検索): a search's keywords and every option, by name, in a JSON
// file beside the bookmarks; written whole and atomically, a damaged file is never overwritten.
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <vector>

#include "shell/jsonlist.h"

namespace tenseki::shell {

struct SavedSearch {
  QString name;
  QString keywords;          // as typed; keywords separated by spaces
  int32_t method = 0;        // 0 and, 1 or, 2 near-by
  int32_t distance = 10;     // near-by distance, 1..300
  QString excluded;          // 含まない語; empty: none
  int32_t scope = 0;         // 0 whole text, 1 main text, 2 annotations
  bool variants = true;
  int32_t rangeSlot = 0;     // catalogue slot of the range (kWholeCollection: all)
  QString rangePath;         // the range as the contents tree names it
  QDateTime created;         // UTC
  QString excludedForms{};   // forms left out of the variant groups (検索した字形); empty: all
  bool operator==(const SavedSearch&) const = default;
};

class CSavedSearchFile {
 public:
  // The most searches a list holds (an import that would pass it is refused).
  static constexpr size_t kMaxSearches = 10000;
  // path: the JSON file; the folder is made when the file is first written.
  explicit CSavedSearchFile(QString path);
  // "searches.json" in the bookmarks' folder.
  static QString DefaultPath();
  const QString& Path() const { return m_strPath; }

  using Status = JsonListStatus;
  // Missing: no file yet (an empty list). Corrupt: not a list of saved searches;
  // the file is left alone and *error says what is wrong.
  Status Load(std::vector<SavedSearch>& out, QString* error = nullptr) const;
  bool Save(const std::vector<SavedSearch>& list, QString* error = nullptr) const;

  // Read-modify-write: Put replaces the search of the same name or adds it;
  // Remove drops one by name. False with *error when the file cannot be read or written.
  bool Put(const SavedSearch& search, QString* error = nullptr);
  bool Remove(const QString& name, QString* error = nullptr);
  // Adds the searches of an exported file; a name already taken gets " (2)",
  // " (3)"...; the number added, or -1 with *error (also when the list would
  // pass kMaxSearches). Linear in the searches, however many share a name.
  int Import(const QString& path, QString* error = nullptr);
  // Writes the whole list to path in the same format.
  bool Export(const QString& path, QString* error = nullptr) const;

  // Moves a damaged file aside ("searches.json.broken-<time>"); the new name, or empty.
  QString SetAside() const;

  // Any file in this format.
  static Status Read(const QString& path, std::vector<SavedSearch>& out, QString* error);
  static bool Write(const QString& path, const std::vector<SavedSearch>& list, QString* error);

 private:
  QString m_strPath;
};

// `name`, or the first of "name (2)", "name (3)"... that no search in list has.
QString FreeName(const std::vector<SavedSearch>& list, const QString& name);

}  // namespace tenseki::shell
