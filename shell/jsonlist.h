// The user's JSON list files (bookmarks, saved searches): {"format": ..., "version": ...,
// KEY: [...]}, read with the same limits and reasons; an unusable file is never rewritten.
#pragma once

#include <QJsonArray>
#include <QString>
#include <memory>

class QLockFile;
class QWidget;

namespace tenseki::shell {

// Missing: no file yet (an empty list). Corrupt: not such a list (the reason in
// *error); the file is left alone. Unreadable: it could not be read.
enum class JsonListStatus { Ok, Missing, Corrupt, Unreadable };

// The array under `key` of the file at path when its "format" is `format`;
// `notThisFormat` is the reason given otherwise.
JsonListStatus ReadJsonList(const QString& path, const QString& format, const QString& key,
                            const QString& notThisFormat, QJsonArray& out, QString* error);

// Held while a list is re-read, changed and written back: two readers on one
// profile take turns, so each change keeps the other's ("<path>.lock" beside it).
class JsonListLock {
 public:
  explicit JsonListLock(const QString& path);
  ~JsonListLock();
  // False when another program has held the lock for longer than the wait; *error then says so.
  bool Locked(QString* error) const;

 private:
  std::unique_ptr<QLockFile> m_lock;
  bool m_bLocked = false;
};

// Moves a damaged file aside ("<path>.broken-<time>"); the new name, or empty on failure.
QString SetJsonListAside(const QString& path);

// Before a change of the list at path, read with `status` (`why` its reason):
// a damaged file is set aside and the user told where it went; false, with a
// message, when the list cannot be used. `what` names the list ("しおり").
bool PrepareJsonList(QWidget* parent, const QString& path, JsonListStatus status,
                     const QString& why, const QString& what);

}  // namespace tenseki::shell
