/*
 * Builds the welcome page as one HTML string from a WelcomeFacts value. The page shows collection
 * counts, example and recent searches, recent collections and a key summary. Each link is a
 * search= or collection= query on the fixed WelcomeBase address.
 */
#include "shell/welcome.h"

#include <QDir>
#include <QLocale>
#include <QUrlQuery>

namespace tenseki::shell {

QUrl WelcomeBase() { return QUrl(QStringLiteral("file:///tenseki-welcome/")); }

QStringList WelcomeExamples() {
  return {QStringLiteral("明月"), QStringLiteral("春風"), QStringLiteral("白雲"),
          QStringLiteral("之*也")};
}

namespace {
// Non-ASCII keywords come out percent-encoded in the href. Both the address and the link text are
// HTML-escaped, so a keyword containing < or & shows as text.
QString Link(const QString& key, const QString& value, const QString& text) {
  QUrlQuery query;
  query.addQueryItem(key, value);
  QUrl url = WelcomeBase();
  url.setQuery(query);
  return QStringLiteral("<a href=\"%1\">%2</a>")
      .arg(QString::fromUtf8(url.toEncoded()).toHtmlEscaped(), text.toHtmlEscaped());
}
}  // namespace

QString WelcomeHtml(const WelcomeFacts& f) {
  // Counts are grouped with commas whatever the system locale is.
  const QLocale c(QLocale::English, QLocale::UnitedStates);  // 88,564
  QString body;
  body += QStringLiteral("<h1>典籍 Tenseki</h1>");
  // Only an open collection gets counts, reading help and searches. Recent collections and the key
  // list appear in both cases.
  if (f.open) {
    body += QStringLiteral("<p>開いているコレクション：<b>%1</b><br>%2 類・%3 書・%4 巻、%5 頁</p>")
                .arg(f.collection.toHtmlEscaped(), c.toString(f.categories), c.toString(f.books),
                     c.toString(f.volumes), c.toString(f.pages));
    body += QStringLiteral(
        "<h2>読む</h2><p>左の「目録」タブで巻を選ぶと、その最初の頁がここに出ます。"
        "頁は「一覧」メニューやツールバーの矢印で進みます。</p>");
    body += QStringLiteral("<h2>検索の例</h2><p>クリックすると、そのまま検索します（* は任意の字の並び）。</p><ul>");
    for (const QString& k : f.examples) body += QStringLiteral("<li>%1</li>").arg(Link(QStringLiteral("search"), k, k));
    body += QStringLiteral("</ul>");
    if (!f.recentSearches.isEmpty()) {
      body += QStringLiteral("<h2>最近の検索</h2><ul>");
      for (const QString& k : f.recentSearches)
        body += QStringLiteral("<li>%1</li>").arg(Link(QStringLiteral("search"), k, k));
      body += QStringLiteral("</ul>");
    }
  } else {
    body += QStringLiteral(
        "<p>コレクションが開かれていません。「ファイル」メニューの「コレクションを開く」"
        "（Ctrl+O）でデータのフォルダーを選んで下さい。</p>");
  }
  if (!f.recentCollections.isEmpty()) {
    body += QStringLiteral("<h2>最近使ったコレクション</h2><ul>");
    // The link carries the folder as stored, while its text shows native separators.
    for (const QString& folder : f.recentCollections)
      body += QStringLiteral("<li>%1</li>")
                  .arg(Link(QStringLiteral("collection"), folder, QDir::toNativeSeparators(folder)));
    body += QStringLiteral("</ul>");
  }
  body += QStringLiteral(
      "<h2>キー</h2><p>Ctrl+F キーワード欄へ　Ctrl+Shift+F 頁内を検索　Alt+← Alt+→ 戻る・進む　"
      "F3 次の検索結果　F6 パネルと閲覧画面　F1 ヘルプ</p>");
  return QStringLiteral(
             "<!DOCTYPE html><html lang=\"ja\"><head><meta charset=\"utf-8\"><title>ようこそ</title>"
             "<style>body{margin:2em 3em;line-height:1.7;max-width:44em}"
             "h1{font-size:1.6em;margin-bottom:.4em}h2{font-size:1.1em;margin:1.4em 0 .3em}"
             "ul{margin:.2em 0;padding-left:1.4em}</style></head><body>") +
         body + QStringLiteral("</body></html>");
}

}  // namespace tenseki::shell
