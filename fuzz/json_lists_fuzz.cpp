// The reader's JSON lists (shell/jsonlist.cpp, shell/bookmarks.cpp,
// shell/savedsearches.cpp): the input is the file's bytes, read as a bookmark
// list and as a list of saved searches. A file read as a list is written back
// and reads again as the same list; one that is refused says why.
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "shell/bookmarks.h"
#include "shell/savedsearches.h"

using namespace tenseki::shell;

namespace {

QString Folder() {
  static const QString folder = [] {
    const QString base = QDir(QFile::exists(QStringLiteral("/dev/shm")) ? QStringLiteral("/dev/shm") : QDir::tempPath())
                             .filePath(QStringLiteral("json_lists_fuzz-%1").arg(::getpid()));
    QDir().mkpath(base);
    return base;
  }();
  return folder;
}

// Strings compared as UTF-8: an unpaired surrogate read from "\\ud800" is
// written as U+FFFD, which reads back as itself.
QByteArray U8(const QString& s) { return s.toUtf8(); }

bool SameBookmarks(const std::vector<Bookmark>& a, const std::vector<Bookmark>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (U8(a[i].id) != U8(b[i].id) || a[i].slot != b[i].slot || a[i].page != b[i].page ||
        U8(a[i].volumePath) != U8(b[i].volumePath) || U8(a[i].note) != U8(b[i].note))
      return false;
  return true;
}

bool SameSearches(const std::vector<SavedSearch>& a, const std::vector<SavedSearch>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    SavedSearch x = a[i], y = b[i];
    x.created = y.created = QDateTime();  // kept to the second
    for (SavedSearch* s : {&x, &y})
      for (QString* t : {&s->name, &s->keywords, &s->excluded, &s->rangePath}) *t = QString::fromUtf8(U8(*t));
    if (!(x == y)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int argc = 1;
  static char name[] = "json_lists_fuzz";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
  (void)app;
  const QString path = Folder() + QStringLiteral("/list.json"), again = Folder() + QStringLiteral("/again.json");
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    f.write(reinterpret_cast<const char*>(data), qint64(size));
  }
  std::vector<Bookmark> bookmarks, bookmarksAgain;
  QString why;
  const JsonListStatus b = CBookmarkFile(path).Load(bookmarks, &why);
  if (b == JsonListStatus::Missing || b == JsonListStatus::Unreadable) std::abort();
  if (b == JsonListStatus::Corrupt && (why.isEmpty() || !bookmarks.empty())) std::abort();
  if (b == JsonListStatus::Ok) {
    if (!CBookmarkFile(again).Save(bookmarks, &why)) std::abort();
    if (CBookmarkFile(again).Load(bookmarksAgain, &why) != JsonListStatus::Ok) std::abort();
    if (!SameBookmarks(bookmarks, bookmarksAgain)) std::abort();
  }
  std::vector<SavedSearch> searches, searchesAgain;
  why.clear();
  const JsonListStatus s = CSavedSearchFile::Read(path, searches, &why);
  if (s == JsonListStatus::Missing || s == JsonListStatus::Unreadable) std::abort();
  if (s == JsonListStatus::Corrupt && (why.isEmpty() || !searches.empty())) std::abort();
  if (s == JsonListStatus::Ok) {
    if (!CSavedSearchFile::Write(again, searches, &why)) std::abort();
    if (CSavedSearchFile::Read(again, searchesAgain, &why) != JsonListStatus::Ok) std::abort();
    if (!SameSearches(searches, searchesAgain)) std::abort();
  }
  return 0;
}
