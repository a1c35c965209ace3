/*
 * Builds the small scholar-view data set and prepares each test's reader window on it. SetUp
 * clears the profile and the saved-searches file so saved state never crosses tests. It writes the
 * data only when its directory file is missing, so later tests reuse it, and then starts the
 * reader. The static helpers list a page's tags, read a whole file and return the view's visible
 * text.
 */
#include "scholar_view_fixture.h"

#include <QFile>

#include "reader_data.h"
#include "shell/savedsearches.h"

namespace tenseki::shelltest {

namespace {
// A page as the builder shapes it: the text in the cell its page number picks.
ByteString Page(const std::string& title, int page, const std::string& text) {
  const std::string body = "<div style=\"margin:0 0 18px 0\">" + text + "<br></div>";
  const std::string number = "<div style=\"color:#a8906c\">" + std::to_string(page) + "</div>";
  // Odd pages put the number in the 80-wide cell and the text in the 450-wide one; page 2 swaps
  // them, so its text sits in the narrow cell.
  const bool odd = page % 2 == 1;
  const std::string s = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"
                        "<title>" + title + "</title></head><BODY><TABLE border=1><tr><TD width=80>" +
                        (odd ? number : body) + "</TD><TD width=450>" + (odd ? body : number) +
                        "</TD></tr></table></BODY></html>";
  return ByteString(s.begin(), s.end());
}

bool WriteScholarViewData(const QString& folder, QString* error) {
  // Record numbers follow this order: the two 論語 pages become records 0 and 1, and the 詩經 page
  // becomes record 2.
  const std::vector<PageRecord> pages = {
      {"1\\1.htm", Page("論語 學而 1", 1, "子曰：“学而时习之，不亦说乎？有朋自远方来，不亦乐乎！”")},
      {"1\\2.htm", Page("論語 學而 2", 2, "子曰：“学而不思则罔，思而不学则殆。”")},
      {"2\\1.htm", Page("詩經 周南 1", 1, "關關雎鳩，在河之洲。窈窕淑女，君子好逑。")},
  };
  // Nodes follow the order of the header's slots 1 to 5.
  const std::vector<CatalogueNode> nodes = {{u"經部", 1, 1, 3, 1}, {u"論語", 2, 1, 2, 1},
                                            {u"學而", 3, 1, 2, 1}, {u"詩經", 2, 3, 1, 1},
                                            {u"周南", 3, 3, 1, 1}};
  return WriteTestDataSet(folder, pages, {{0x5B78, 0x5B66}}, nodes, error);
}
}  // namespace

void ScholarViewTest::SetUp() {
  ClearProfile();
  QFile::remove(tenseki::shell::CSavedSearchFile::DefaultPath());
  CMainFrame::SetCompanionProgramForTesting(SandboxRoot() + "/no-companion");
  data = SandboxRoot() + "/scholar-view-data";
  if (!QFile::exists(data + "/kvr.dir")) {
    QString error;
    ASSERT_TRUE(WriteScholarViewData(data, &error)) << error.toStdString();
  }
  Start();
}

QStringList ScholarViewTest::Tags(const QByteArray& html) {
  QStringList tags;
  // Static, so the pattern is compiled once; it matches each <…> in document order, including
  // closing tags.
  static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
  for (const auto& m : tag.globalMatch(QString::fromUtf8(html))) tags << m.captured();
  return tags;
}

QByteArray ScholarViewTest::ReadAll(const QString& path) {
  QFile file(path);
  // A file that cannot be opened yields an empty array instead of an error.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString ScholarViewTest::ShownText() {
  return PageValue(View()->page(), QStringLiteral("document.body.innerText")).toString();
}

}  // namespace tenseki::shelltest
