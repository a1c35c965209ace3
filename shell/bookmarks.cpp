/*
 * Keeps the bookmark list in a JSON file whose outer shape ReadJsonList checks. Load turns each
 * entry into a Bookmark and rejects the whole file if any entry lacks a whole-number slot or page.
 * Save builds the full document and replaces the file through a chunked atomic write, reporting
 * each chunk to the shared test hook. Add, Remove and SetNote all go through Modify. Modify holds
 * a lock on the path, re-reads the current file, applies the change and saves only when the change
 * reports something to write.
 */
#include "shell/bookmarks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QUuid>
#include <algorithm>
#include <cmath>

#include "platform/os/file.h"

namespace tenseki::shell {

namespace {
const QString kFormat = QStringLiteral("tenseki-bookmarks");
constexpr int kVersion = 1;
// Save writes in chunks of 64 << 10 = 65536 bytes, so the write hook runs once per 64 KiB block.
constexpr qint64 kChunk = 64 << 10;

// A function-local static, so one hook is shared by every CBookmarkFile; it starts empty, and Save
// then calls nothing.
CBookmarkFile::WriteHook& Hook() {
  static CBookmarkFile::WriteHook hook;
  return hook;
}

// The range first: converting a double outside qint64's range (-2e114 in a
// damaged file) is undefined behaviour.
bool IsWholeNumber(const QJsonValue& v) {
  if (!v.isDouble()) return false;
  const double d = v.toDouble();
  // For example, 3.0 passes, 3.5 fails the floor test, and 3e9 fails because it is above INT32_MAX
  // (2147483647), so a later toInt never sees an out-of-range value.
  return d >= INT32_MIN && d <= INT32_MAX && d == std::floor(d);
}

QJsonObject ToJson(const Bookmark& b) {
  return QJsonObject{{QStringLiteral("id"), b.id},
                     {QStringLiteral("slot"), b.slot},
                     {QStringLiteral("page"), b.page},
                     {QStringLiteral("volume"), b.volumePath},
                     {QStringLiteral("note"), b.note},
                     {QStringLiteral("created"), b.created.toUTC().toString(Qt::ISODate)}};
}

void SetError(QString* error, const QString& text) {
  if (error) *error = text;
}
}  // namespace

CBookmarkFile::CBookmarkFile(QString path) : m_strPath(std::move(path)) {}

QString CBookmarkFile::DefaultPath() {
  return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
         QStringLiteral("/bookmarks.json");
}

void CBookmarkFile::SetWriteHookForTesting(WriteHook hook) { Hook() = std::move(hook); }

CBookmarkFile::Status CBookmarkFile::Load(std::vector<Bookmark>& out, QString* error) const {
  out.clear();
  QJsonArray list;
  const Status status = ReadJsonList(m_strPath, kFormat, QStringLiteral("bookmarks"),
                                     QStringLiteral("not a bookmark list"), list, error);
  if (status != Status::Ok) return status;
  for (qsizetype i = 0; i < list.size(); ++i) {
    const QJsonObject o = list.at(i).toObject();
    if (!list.at(i).isObject() || !IsWholeNumber(o.value(QStringLiteral("slot"))) ||
        !IsWholeNumber(o.value(QStringLiteral("page")))) {
      // One unreadable entry makes the whole file suspect: nothing is dropped silently.
      SetError(error, QStringLiteral("entry %1 has no slot and page").arg(i + 1));
      out.clear();
      return Status::Corrupt;
    }
    Bookmark b;
    b.id = o.value(QStringLiteral("id")).toString();
    // An entry without an id gets a fresh UUID so Remove and SetNote can still name it. The new id
    // reaches the file only when a later Modify saves the list.
    if (b.id.isEmpty()) b.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    b.slot = o.value(QStringLiteral("slot")).toInt();
    b.page = o.value(QStringLiteral("page")).toInt();
    b.volumePath = o.value(QStringLiteral("volume")).toString();
    b.note = o.value(QStringLiteral("note")).toString();
    // A missing or unparsable date yields an invalid QDateTime rather than an error.
    b.created = QDateTime::fromString(o.value(QStringLiteral("created")).toString(), Qt::ISODate);
    out.push_back(std::move(b));
  }
  return Status::Ok;
}

bool CBookmarkFile::Save(const std::vector<Bookmark>& list, QString* error) const {
  QJsonArray array;
  for (const Bookmark& b : list) array.append(ToJson(b));
  const QByteArray bytes = QJsonDocument(QJsonObject{{QStringLiteral("format"), kFormat},
                                                     {QStringLiteral("version"), kVersion},
                                                     {QStringLiteral("bookmarks"), array}})
                               .toJson(QJsonDocument::Indented);

  const QString folder = QFileInfo(m_strPath).absolutePath();
  // mkpath also succeeds when the folder already exists, so only a real failure to create it stops
  // the save.
  if (!QDir().mkpath(folder)) {
    SetError(error, QStringLiteral("cannot create %1").arg(QDir::toNativeSeparators(folder)));
    return false;
  }
  // A temporary file beside the list, renamed over it once complete and synced;
  // every write error (a full disk) is seen, and the old list then stays.
  std::string why;
  const bool written = platform::WriteFileAtomically(
      QFile::encodeName(m_strPath).toStdString(), std::string_view(bytes.constData(), size_t(bytes.size())), &why,
      [&](size_t done) {
        // done counts bytes written so far; total is the size of the whole document.
        if (Hook()) Hook()(qint64(done), bytes.size());
      },
      size_t(kChunk));
  if (!written) {
    SetError(error, QStringLiteral("cannot write %1: %2")
                        .arg(QDir::toNativeSeparators(m_strPath), QString::fromLocal8Bit(why.c_str())));
    return false;
  }
  return true;
}

bool CBookmarkFile::Modify(const Change& change, QString* error) {
  // The lock lives until Modify returns, so it covers the read, the change and the save together.
  const JsonListLock lock(m_strPath);
  if (!lock.Locked(error)) return false;
  std::vector<Bookmark> list;
  QString why;
  switch (Load(list, &why)) {
    case Status::Ok:
    // A missing file counts as an empty list, so the first Add creates the file.
    case Status::Missing:
      break;
    case Status::Corrupt:
    case Status::Unreadable:
      SetError(error, why);
      return false;
  }
  // A change that finds nothing to do (an unknown id) reports success without rewriting the file.
  if (!change(list)) return true;
  return Save(list, error);
}

bool CBookmarkFile::Add(const Bookmark& bookmark, QString* error) {
  return Modify(
      [&](std::vector<Bookmark>& list) {
        list.push_back(bookmark);
        return true;
      },
      error);
}

bool CBookmarkFile::Remove(const QString& id, QString* error) {
  return Modify(
      [&](std::vector<Bookmark>& list) {
        auto end =
            std::remove_if(list.begin(), list.end(), [&](const Bookmark& b) { return b.id == id; });
        // Every entry carrying the id is removed, duplicates included.
        bool removed = end != list.end();
        list.erase(end, list.end());
        return removed;
      },
      error);
}

bool CBookmarkFile::SetNote(const QString& id, const QString& note, QString* error) {
  return Modify(
      [&](std::vector<Bookmark>& list) {
        for (Bookmark& b : list)
          if (b.id == id) {
            b.note = note;
            // Only the first entry with the id gets the note; the lambda returns at once.
            return true;
          }
        return false;
      },
      error);
}

QString CBookmarkFile::SetAside() const { return SetJsonListAside(m_strPath); }

Bookmark MakeBookmark(int32_t slot, int32_t page, const QString& volumePath, const QString& note) {
  Bookmark b;
  b.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  b.slot = slot;
  b.page = page;
  b.volumePath = volumePath;
  b.note = note;
  b.created = QDateTime::currentDateTimeUtc();
  return b;
}

}  // namespace tenseki::shell
