/*
 * Stores saved searches as a JSON object holding a format tag, a version and a "searches" array.
 * ToJson and FromJson convert single entries; Read and Write handle whole files. Load, Save, Put,
 * Remove, Import and Export all work on the file at m_strPath. Put, Remove and Import hold a
 * JsonListLock while they read, change and write the whole list. None of them writes over a list
 * that came back Corrupt or Unreadable. Import and FreeName both resolve name clashes by appending
 * " (2)", " (3)" and so on.
 */
#include "shell/savedsearches.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "core/index.h"
#include "panel/contentstree.h"
#include "platform/qt/platform.h"
#include "shell/bookmarks.h"

namespace tenseki::shell {

namespace {
// Written as the "format" field and passed to ReadJsonList when reading, which is how a file is
// recognised as a list of saved searches.
const QString kFormat = QStringLiteral("tenseki-searches");
constexpr int kVersion = 1;

void SetError(QString* error, const QString& text) {
  if (error) *error = text;
}

// The method is written as "and", "or" or "near" rather than a number. excludedForms is written
// only when non-empty; FromJson reads a missing key back as empty, so both round-trip.
QJsonObject ToJson(const SavedSearch& s) {
  QJsonObject o{{QStringLiteral("name"), s.name},
                     {QStringLiteral("keywords"), s.keywords},
                     {QStringLiteral("method"), s.method == 2 ? QStringLiteral("near")
                                                : s.method == 1 ? QStringLiteral("or")
                                                                : QStringLiteral("and")},
                     {QStringLiteral("distance"), s.distance},
                     {QStringLiteral("exclude"), s.excluded},
                     {QStringLiteral("scope"), s.scope},
                     {QStringLiteral("variants"), s.variants},
                     {QStringLiteral("rangeSlot"), s.rangeSlot},
                     {QStringLiteral("range"), s.rangePath},
                     {QStringLiteral("created"), s.created.toUTC().toString(Qt::ISODate)}};
  if (!s.excludedForms.isEmpty()) o.insert(QStringLiteral("excludedForms"), s.excludedForms);
  return o;
}

// One entry; false when it lacks a name or keywords, or a value is out of bounds.
bool FromJson(const QJsonValue& value, SavedSearch& s) {
  if (!value.isObject()) return false;
  const QJsonObject o = value.toObject();
  s.name = o.value(QStringLiteral("name")).toString().trimmed();
  s.keywords = o.value(QStringLiteral("keywords")).toString();
  // The defaults make a missing key read as "and", distance 10, variants on and the whole
  // collection. An unknown method string still maps to 0 here but fails knownMethod below.
  const QString method = o.value(QStringLiteral("method")).toString(QStringLiteral("and"));
  s.method = method == QStringLiteral("near") ? 2 : method == QStringLiteral("or") ? 1 : 0;
  s.distance = o.value(QStringLiteral("distance")).toInt(10);
  s.excluded = o.value(QStringLiteral("exclude")).toString();
  s.scope = o.value(QStringLiteral("scope")).toInt(0);
  s.variants = o.value(QStringLiteral("variants")).toBool(true);
  s.excludedForms = o.value(QStringLiteral("excludedForms")).toString();
  s.rangeSlot = o.value(QStringLiteral("rangeSlot")).toInt(kWholeCollection);
  s.rangePath = o.value(QStringLiteral("range")).toString();
  // A missing or malformed date gives an invalid QDateTime, and the entry is still accepted.
  s.created = QDateTime::fromString(o.value(QStringLiteral("created")).toString(), Qt::ISODate);
  const bool knownMethod = method == QStringLiteral("and") || method == QStringLiteral("or") ||
                           method == QStringLiteral("near");
  // Distance must be at least 1 even for and/or searches, and rangeSlot must lie in
  // 1..kWholeCollection. An entry edited outside the program with distance 0 therefore fails the
  // whole file.
  return !s.name.isEmpty() && !s.keywords.trimmed().isEmpty() && knownMethod && s.scope >= 0 &&
         s.scope <= 2 && s.distance >= 1 && s.distance <= int32_t(kMaxNearDistance) &&
         s.rangeSlot > 0 && s.rangeSlot <= kWholeCollection;
}
}  // namespace

CSavedSearchFile::CSavedSearchFile(QString path) : m_strPath(std::move(path)) {}

QString CSavedSearchFile::DefaultPath() {
  return QFileInfo(CBookmarkFile::DefaultPath()).absolutePath() + QStringLiteral("/searches.json");
}

CSavedSearchFile::Status CSavedSearchFile::Read(const QString& path, std::vector<SavedSearch>& out,
                                                QString* error) {
  // Cleared first, so every non-Ok return leaves out empty.
  out.clear();
  QJsonArray list;
  const Status status = ReadJsonList(path, kFormat, QStringLiteral("searches"),
                                     QStringLiteral("not a list of saved searches"), list, error);
  if (status != Status::Ok) return status;
  for (qsizetype i = 0; i < list.size(); ++i) {
    SavedSearch s;
    if (!FromJson(list.at(i), s)) {
      // One unreadable entry makes the whole file suspect: nothing is dropped silently.
      SetError(error, QStringLiteral("entry %1 is not a complete search").arg(i + 1));
      out.clear();
      return Status::Corrupt;
    }
    out.push_back(std::move(s));
  }
  return Status::Ok;
}

bool CSavedSearchFile::Write(const QString& path, const std::vector<SavedSearch>& list, QString* error) {
  QJsonArray array;
  for (const SavedSearch& s : list) array.append(ToJson(s));
  const QByteArray bytes = QJsonDocument(QJsonObject{{QStringLiteral("format"), kFormat},
                                                     {QStringLiteral("version"), kVersion},
                                                     {QStringLiteral("searches"), array}})
                               .toJson(QJsonDocument::Indented);
  const QString folder = QFileInfo(path).absolutePath();
  // Creates the folder on the first write, as the constructor's contract promises.
  if (!QDir().mkpath(folder)) {
    SetError(error, QStringLiteral("cannot create %1").arg(QDir::toNativeSeparators(folder)));
    return false;
  }
  if (!platform::WriteFileSafely(path, bytes)) {
    SetError(error, QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(path)));
    return false;
  }
  return true;
}

CSavedSearchFile::Status CSavedSearchFile::Load(std::vector<SavedSearch>& out, QString* error) const {
  return Read(m_strPath, out, error);
}

bool CSavedSearchFile::Save(const std::vector<SavedSearch>& list, QString* error) const {
  return Write(m_strPath, list, error);
}

bool CSavedSearchFile::Put(const SavedSearch& search, QString* error) {
  // The lock spans load, change and save, so two writers cannot both read the old list and lose
  // one another's change.
  const JsonListLock lock(m_strPath);
  if (!lock.Locked(error)) return false;
  std::vector<SavedSearch> list;
  const Status status = Load(list, error);
  // Missing counts as an empty list, so the first Put creates the file.
  if (status == Status::Corrupt || status == Status::Unreadable) return false;
  auto same = std::find_if(list.begin(), list.end(), [&](const SavedSearch& s) { return s.name == search.name; });
  // Replacing an existing name never hits the limit. Only adding a new name when the list already
  // holds kMaxSearches fails.
  if (same != list.end()) {
    *same = search;
  } else if (list.size() >= kMaxSearches) {
    SetError(error, QStringLiteral("more than %1 searches").arg(kMaxSearches));
    return false;
  } else {
    list.push_back(search);
  }
  return Save(list, error);
}

bool CSavedSearchFile::Remove(const QString& name, QString* error) {
  const JsonListLock lock(m_strPath);
  if (!lock.Locked(error)) return false;
  std::vector<SavedSearch> list;
  const Status status = Load(list, error);
  if (status == Status::Corrupt || status == Status::Unreadable) return false;
  auto end = std::remove_if(list.begin(), list.end(), [&](const SavedSearch& s) { return s.name == name; });
  // No match returns true without rewriting the file. Every entry with that name is removed, not
  // just the first.
  if (end == list.end()) return true;
  list.erase(end, list.end());
  return Save(list, error);
}

int CSavedSearchFile::Import(const QString& path, QString* error) {
  std::vector<SavedSearch> incoming;
  // An import source that does not exist is an error, unlike Load, where a missing file means an
  // empty list.
  switch (Read(path, incoming, error)) {
    case Status::Ok:
      break;
    case Status::Missing:
      SetError(error, QStringLiteral("no such file"));
      return -1;
    case Status::Corrupt:
    case Status::Unreadable:
      return -1;
  }
  const JsonListLock lock(m_strPath);
  if (!lock.Locked(error)) return -1;
  std::vector<SavedSearch> list;
  const Status status = Load(list, error);
  if (status == Status::Corrupt || status == Status::Unreadable) return -1;
  // The limit is checked on the counts before renaming, which adds no entries. For example, 9,999
  // saved plus 2 incoming is refused outright rather than importing one.
  if (list.size() + incoming.size() > kMaxSearches) {
    SetError(error, QStringLiteral("more than %1 searches").arg(kMaxSearches));
    return -1;
  }
  // Names taken, and for each name the number its next copy tries first: a
  // thousand searches of one name cost a thousand look-ups, not a million.
  QSet<QString> taken;
  for (const SavedSearch& s : list) taken.insert(s.name);
  QHash<QString, int> next;
  for (SavedSearch& s : incoming) {
    const QString base = s.name;
    QString name = base;
    // next remembers per base name where the suffix search resumes, and taken grows with each
    // imported name. With "A" already saved and two incoming "A", the first becomes "A (2)" and
    // the second tries "A" and then "A (3)". Incoming searches therefore also avoid one another's
    // names.
    int& k = next[base];
    if (k == 0) k = 2;
    while (taken.contains(name)) name = QStringLiteral("%1 (%2)").arg(base).arg(k++);
    taken.insert(name);
    s.name = name;
    list.push_back(std::move(s));
  }
  // The count reported is every incoming search, since none are skipped, only renamed.
  return Save(list, error) ? int(incoming.size()) : -1;
}

bool CSavedSearchFile::Export(const QString& path, QString* error) const {
  std::vector<SavedSearch> list;
  const Status status = Load(list, error);
  // A missing own file exports as an empty list in the same format.
  if (status == Status::Corrupt || status == Status::Unreadable) return false;
  return Write(path, list, error);
}

QString CSavedSearchFile::SetAside() const { return SetJsonListAside(m_strPath); }

// Checks each candidate against the whole list, so it suits one name at a time; Import uses its
// own hashed form of the same scheme.
QString FreeName(const std::vector<SavedSearch>& list, const QString& name) {
  auto taken = [&](const QString& n) {
    return std::any_of(list.begin(), list.end(), [&](const SavedSearch& s) { return s.name == n; });
  };
  QString candidate = name;
  for (int k = 2; taken(candidate); ++k) candidate = QStringLiteral("%1 (%2)").arg(name).arg(k);
  return candidate;
}

}  // namespace tenseki::shell
