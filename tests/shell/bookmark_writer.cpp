// A child process for the bookmark crash tests: writes a bookmark list and is killed
// while it does.
//   bookmark_writer FILE pause N   writes a list of N bookmarks; after the first chunk it
//                                  prints "mid" and waits to be killed
//   bookmark_writer FILE loop N    saves lists of N, N+1, N+2 ... bookmarks for ever,
//                                  printing "saved K" after each
//   bookmark_writer FILE add N     adds N bookmarks one change at a time (a second reader
//                                  on the same profile); also N saved searches to the
//                                  searches FILE.searches and its first 12 to the search history
//   bookmark_writer FILE history N records N / 10000 searches of N % 10000 characters in the
//                                  search history
#include <unistd.h>

#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <cstring>
#include <vector>

#include "panel/contentstree.h"
#include "panel/history.h"
#include "shell/bookmarks.h"
#include "shell/savedsearches.h"

using tenseki::shell::Bookmark;
using tenseki::shell::CBookmarkFile;

static std::vector<Bookmark> List(int n) {
  std::vector<Bookmark> list;
  for (int i = 0; i < n; ++i)
    list.push_back(tenseki::shell::MakeBookmark(
        3, i + 1, QStringLiteral("經部\\論語\\學而"),
        QStringLiteral("メモ %1 ").arg(i) + QString(200, QChar(0x5B78))));
  return list;
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 4) return 2;
  CBookmarkFile file(QString::fromLocal8Bit(argv[1]));
  const int n = std::atoi(argv[3]);
  if (std::strcmp(argv[2], "pause") == 0) {
    CBookmarkFile::SetWriteHookForTesting([](qint64, qint64) {
      std::printf("mid\n");
      std::fflush(stdout);
      for (;;) ::pause();
    });
    file.Save(List(n));
    return 1;  // never reached: the hook waits for the kill
  }
  if (std::strcmp(argv[2], "loop") == 0) {
    for (int k = n;; ++k) {
      if (!file.Save(List(k))) return 1;
      std::printf("saved %d\n", k);
      std::fflush(stdout);
    }
  }
  if (std::strcmp(argv[2], "history") == 0) {  // N searches of N % 10000 characters
    for (int i = 0; i < n / 10000; ++i) {
      tenseki::panel::SearchHistoryEntry e;
      e.keyword = QString(n % 10000, QChar(0x4E00 + i));
      tenseki::panel::CSearchHistory::Record(e);
    }
    return 0;
  }
  if (std::strcmp(argv[2], "add") == 0) {
    tenseki::shell::CSavedSearchFile searches(QString::fromLocal8Bit(argv[1]) + QStringLiteral(".searches"));
    const QString me = QString::number(::getpid());
    for (int i = 0; i < n; ++i) {
      QString why;
      if (!file.Add(tenseki::shell::MakeBookmark(3, i + 1, me, me + QStringLiteral(" %1").arg(i)), &why)) {
        std::fprintf(stderr, "%s\n", why.toLocal8Bit().constData());
        return 1;
      }
      tenseki::shell::SavedSearch s;
      s.name = me + QStringLiteral(" %1").arg(i);
      s.keywords = QStringLiteral("學");
      s.rangeSlot = kWholeCollection;
      if (!searches.Put(s, &why)) {
        std::fprintf(stderr, "%s\n", why.toLocal8Bit().constData());
        return 1;
      }
      if (i < 12) {
        tenseki::panel::SearchHistoryEntry e;
        e.keyword = s.name;
        tenseki::panel::CSearchHistory::Record(e);
      }
    }
    return 0;
  }
  return 2;
}
