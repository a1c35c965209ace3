// Bookmarks (しおり) in a JSON file in the user's data folder; every change re-reads the file
// and replaces it whole through a synced temporary file, so a crash leaves the old or new list.
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "shell/jsonlist.h"

namespace tenseki::shell {

struct Bookmark {
  QString id;          // stable identity (a UUID); the list's operations name entries by it
  int32_t slot = 0;    // catalogue slot of the volume
  int32_t page = 0;    // page number within the volume
  QString volumePath;  // "category\book\volume" as the contents tree names it
  QString note;
  QDateTime created;  // UTC
};

class CBookmarkFile {
 public:
  // path: the JSON file; the folder is made when the file is first written.
  explicit CBookmarkFile(QString path);
  // "<AppLocalDataLocation>/bookmarks.json"
  static QString DefaultPath();
  const QString& Path() const { return m_strPath; }

  using Status = JsonListStatus;
  // Missing: no file yet (an empty list). Corrupt: not a bookmark list; the file
  // is left alone and *error says what is wrong.
  Status Load(std::vector<Bookmark>& out, QString* error = nullptr) const;
  // Writes the whole list atomically; false with *error on failure (the old file stays).
  bool Save(const std::vector<Bookmark>& list, QString* error = nullptr) const;

  // Read-modify-write operations: the file as it is now, changed and written back,
  // so another running reader's changes are kept. False with *error when the file
  // cannot be read as a list or cannot be written.
  bool Add(const Bookmark& bookmark, QString* error = nullptr);
  bool Remove(const QString& id, QString* error = nullptr);
  bool SetNote(const QString& id, const QString& note, QString* error = nullptr);

  // Moves a corrupt file aside ("bookmarks.json.broken-<time>") so a fresh list can
  // be written without losing it; the new name, or empty on failure.
  QString SetAside() const;

  // Called after every chunk written by Save (bytes written, bytes in all); tests
  // use it to stop a writer in the middle of a save.
  using WriteHook = std::function<void(qint64 written, qint64 total)>;
  static void SetWriteHookForTesting(WriteHook hook);

 private:
  using Change = std::function<bool(std::vector<Bookmark>&)>;  // false: nothing to write
  bool Modify(const Change& change, QString* error);

  QString m_strPath;
};

// A new bookmark with a fresh id and the current time.
Bookmark MakeBookmark(int32_t slot, int32_t page, const QString& volumePath, const QString& note);

}  // namespace tenseki::shell
