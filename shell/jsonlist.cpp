/*
 * Reads the user's JSON list files and guards their rewriting. ReadJsonList checks the path
 * through the platform layer, reads at most kMaxFileBytes, parses the text and checks the "format"
 * field and the array under the given key, sorting each failure into a JsonListStatus. Before a
 * change, PrepareJsonList turns that status into a decision: Ok and Missing go ahead, Unreadable
 * stops with a message, and Corrupt renames the file aside with SetJsonListAside and starts over.
 * JsonListLock holds a lock file beside the list while it is read, changed and written.
 */
#include "shell/jsonlist.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>

#include "platform/os/file.h"
#include "platform/qt/platform.h"

namespace tenseki::shell {

namespace {
// 64 << 20 is 67,108,864 bytes; ReadWholeFile refuses a larger file, and ReadJsonList counts that
// as Corrupt.
constexpr uint64_t kMaxFileBytes = 64ull << 20;  // far beyond any real list

// Every error text goes through here, so callers that want only the status may pass a null error
// pointer.
void SetError(QString* error, const QString& text) {
  if (error) *error = text;
}
}  // namespace

JsonListStatus ReadJsonList(const QString& path, const QString& format, const QString& key,
                            const QString& notThisFormat, QJsonArray& out, QString* error) {
  // Cleared first, so every return other than Ok leaves the caller an empty array.
  out = QJsonArray();
  // Through the OS layer: opened without blocking (a FIFO in the file's place
  // cannot hang the window), only a regular file is read, and never more than
  // the cap (a link to /dev/zero is refused, not read without end).
  const std::string name = QFile::encodeName(path).toStdString();
  const std::string problem = platform::FileProblem(name);
  if (problem == platform::kNoSuchFile) return JsonListStatus::Missing;
  if (!problem.empty()) {
    SetError(error, QStringLiteral("not a regular file"));
    return JsonListStatus::Unreadable;
  }
  std::string raw, why;
  if (!platform::ReadWholeFile(name, raw, kMaxFileBytes, &why)) {
    // The check above found the file, so a no-such-file reason at this point is shown as "cannot
    // be opened"; any other reason is passed on as it is.
    SetError(error, QString::fromStdString(why == platform::kNoSuchFile ? std::string("cannot be opened") : why));
    // Being over the size cap counts as Corrupt, so PrepareJsonList sets the file aside; any other
    // read failure is Unreadable and the file stays where it is.
    return why.starts_with("larger than") ? JsonListStatus::Corrupt : JsonListStatus::Unreadable;
  }
  const QByteArray bytes = QByteArray::fromStdString(raw);
  QJsonParseError parse;
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
  if (parse.error != QJsonParseError::NoError) {
    SetError(error, QStringLiteral("offset %1: %2").arg(parse.offset).arg(parse.errorString()));
    return JsonListStatus::Corrupt;
  }
  // doc.object() gives an empty object when the document is an array, so the isObject test is what
  // rejects a top-level array.
  const QJsonObject root = doc.object();
  if (!doc.isObject() || root.value(QStringLiteral("format")).toString() != format ||
      !root.value(key).isArray()) {
    SetError(error, notThisFormat);
    return JsonListStatus::Corrupt;
  }
  out = root.value(key).toArray();
  return JsonListStatus::Ok;
}

JsonListLock::JsonListLock(const QString& path) {
  // The folder is created first so that the lock file can be made beside a list whose folder does
  // not exist yet.
  QDir().mkpath(QFileInfo(path).absolutePath());
  m_lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
  // A lock left by a reader that died is taken over; a change takes milliseconds.
  m_lock->setStaleLockTime(30000);
  // Waits up to 10 seconds for another holder. The result is kept for Locked(), and the owned
  // QLockFile releases the lock when this object goes.
  m_bLocked = m_lock->tryLock(10000);
}

JsonListLock::~JsonListLock() = default;  // QLockFile unlocks

bool JsonListLock::Locked(QString* error) const {
  if (!m_bLocked)
    SetError(error, m_lock->error() == QLockFile::LockFailedError
                        ? QStringLiteral("the list is being changed by another program (%1)")
                              .arg(QDir::toNativeSeparators(m_lock->fileName()))
                        : QStringLiteral("cannot write the lock file %1 (the disk may be full or read-only)")
                              .arg(QDir::toNativeSeparators(m_lock->fileName())));
  return m_bLocked;
}

QString SetJsonListAside(const QString& path) {
  // The name carries the time to the second ("<path>.broken-yyyyMMdd-HHmmss"). QFile::rename does
  // not replace an existing file, so a second set-aside within the same second returns empty.
  const QString target = path + QStringLiteral(".broken-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  return QFile::rename(path, target) ? target : QString();
}

bool PrepareJsonList(QWidget* parent, const QString& path, JsonListStatus status,
                     const QString& why, const QString& what) {
  switch (status) {
    case JsonListStatus::Ok:
    case JsonListStatus::Missing:
      return true;
    case JsonListStatus::Unreadable:
      platform::MessageBox(parent, QStringLiteral("%1のファイルを読めませんでした。\n%2\n%3")
                                       .arg(what, QDir::toNativeSeparators(path), why));
      return false;
    case JsonListStatus::Corrupt:
      break;
  }
  // Only Corrupt reaches this point. The damaged file is renamed, so the caller's later write
  // starts a fresh list instead of overwriting it.
  const QString aside = SetJsonListAside(path);
  if (aside.isEmpty()) {
    platform::MessageBox(
        parent, QStringLiteral("%1のファイルが壊れていて、別の名前で残すこともできませんでした。\n%2\n%3")
                    .arg(what, QDir::toNativeSeparators(path), why));
    return false;
  }
  platform::MessageBox(
      parent, QStringLiteral("%1のファイルが壊れていたため、次の名前で残し、新しい一覧を始めます。\n%2\n（%3）")
                  .arg(what, QDir::toNativeSeparators(aside), why));
  return true;
}

}  // namespace tenseki::shell
