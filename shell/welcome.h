// The welcome page of the empty reading view: what the open collection holds,
// the recent searches and collections, and example searches that run on a click.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace tenseki::shell {

struct WelcomeFacts {
  QString collection;         // its name as the title shows it
  bool open = false;          // false: no collection could be opened
  int categories = 0, books = 0, volumes = 0;
  long long pages = 0;
  QStringList recentSearches;      // keywords, most recent first
  QStringList recentCollections;   // folders, most recent first (the open one left out)
  QStringList examples;            // keywords of the example searches
};

// The address the page's links go to; a link is the query "?search=..." or
// "?collection=..." on it.
QUrl WelcomeBase();
QString WelcomeHtml(const WelcomeFacts& facts);

// The example searches offered: those of the default collection's texts.
QStringList WelcomeExamples();

}  // namespace tenseki::shell
