/*
 * Builds a small reader data set and runs a fresh reader application over it for the reader aids
 * tests. WriteAidsDataSet writes five pages in the builder's page layout plus a four-node
 * catalogue, and SetUp writes them only once per sandbox. Start opens the application on that
 * folder and waits until the window is exposed and the reading view has an address. Restart
 * destroys the running application before starting a new one. The other helpers select, search,
 * wait for pages, run page scripts and answer modal dialogs opened by commands.
 */
#include "aids_fixture.h"

#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/writer.h"
#include "panel/htmlctrl.h"
#include "panel/sortlistctrl.h"
#include "reader_data.h"

namespace tenseki::shelltest {

namespace {
// A page in the shape the builder writes: the text cell chosen by the page number
// (odd: the second), paragraphs in divs, the page number in the other cell.
ByteString Page(const std::string& title, int page, const std::vector<std::string>& paragraphs) {
  std::string text =
      "<div style=\"width:420px;margin:12px 16px;text-align:left;font-size:16px;"
      "line-height:1.8;color:#222\">";
  for (const std::string& p : paragraphs)
    text += "<div style=\"margin:0 0 18px 0\">" + p + "<br></div>";
  text += "</div>";
  const std::string number =
      "<div style=\"color:#a8906c;font-size:12px;margin:8px\">" + std::to_string(page) + "</div>";
  const bool odd = page % 2 == 1;
  std::string s =
      "<html><head>\t\t<meta http-equiv=\"Content-Type\" content=\"text/html; "
      "charset=UTF-8\"><title>" +
      title +
      "</title></head><div align=\"center\"><center><BODY>\t\t<TABLE border=1 cellPadding=0 "
      "cellSpacing=1 class=wd_gray height=477 width=635 bordercolor=\"#FFCC66\">\t\t<tr>  <TD "
      "height=477 width=80 vAlign=top align=\"center\" background=\"../Back.gif\">" +
      (odd ? number : text) + "</TD>\t\t<TD height=477 width=450 vAlign=top align=\"center\">" +
      (odd ? text : number) + "</TD> \t\t</tr></table></div></div>\t\t</center></BODY></html>";
  return ByteString(s.begin(), s.end());
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}
}  // namespace

bool WriteAidsDataSet(const QString& folder, QString* error) {
  const std::string filler = "子曰為政以德譬如北辰居其所而眾星共之";  // 18 characters
  std::vector<std::string> longText;
  // Each paragraph is one character followed by 22 fillers, which makes 1 + 22 × 18 = 397
  // characters. Only the third paragraph (i == 2) also gets the small coloured span.
  for (int i = 0; i < 5; ++i)
    longText.push_back("學" + Repeat(filler, 22) +
                       (i == 2 ? "<font size=-1 color=\"#993366\">學者覺也𠀀</font>" : ""));
  const std::vector<PageRecord> pages = {
      {"1\\1.htm", Page("論語 學而 1", 1, longText)},
      {"1\\2.htm", Page("論語 學而 2", 2, {"學則不固主忠信", "過則勿憚改"})},
      {"1\\3.htm", Page("論語 學而 3", 3, {"曾子曰吾日三省吾身"})},
      {"2\\1.htm", Page("論語 為政 1", 1, {"子曰為政以德学而時習之"})},
      {"2\\2.htm", Page("論語 為政 2", 2, {"子曰詩三百一言以蔽之"})},
  };
  const std::vector<CatalogueNode> nodes = {
      {u"經部", 1, 1, 5, 1}, {u"論語", 2, 1, 5, 1}, {u"學而", 3, 1, 3, 1}, {u"為政", 3, 4, 2, 1}};
  return WriteTestDataSet(folder, pages, {{0x5B78, 0x5B66}}, nodes, error);
}

QVariant PageValue(QWebEnginePage* page, const QString& script) {
  QVariant value;
  bool done = false;
  // ApplicationWorld runs the script in a world kept apart from the page's own scripts. The
  // callback arrives later, from the event loop that WaitFor keeps turning.
  page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
    value = v;
    done = true;
  });
  // If no result arrives within 10000 ms, an invalid QVariant is returned. toBool reads that as
  // false.
  WaitFor([&] { return done; }, 10000);
  return value;
}

void ReaderAidsTest::SetUp() {
  ClearProfile();
  QFile::remove(tenseki::shell::CBookmarkFile::DefaultPath());
  CMainFrame::SetCompanionProgramForTesting(SandboxRoot() + "/no-companion");
  data = SandboxRoot() + "/aids-data";
  // The data set is written only when kvr.dir is missing, so later tests reuse the folder that is
  // already written.
  if (!QFile::exists(data + "/kvr.dir")) {
    QString error;
    ASSERT_TRUE(WriteAidsDataSet(data, &error)) << error.toStdString();
  }
  Start();
}

void ReaderAidsTest::TearDown() {
  // A popup left open by a test is closed before the application is destroyed.
  if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  app.reset();
}

void ReaderAidsTest::Start() {
  app = std::make_unique<CBookApp>();
  CommandLine cl;
  cl.splash = false;
  cl.dataFolder = data;
  ASSERT_TRUE(app->InitInstance(cl));
  frame = app->MainFrame();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
  ASSERT_NE(Aids(), nullptr);
  ASSERT_TRUE(WaitFor([&] { return !View()->url().isEmpty(); }));
}

void ReaderAidsTest::Restart() {
  // The old application and its window go first, so only one reader instance exists when Start
  // runs.
  app.reset();
  frame = nullptr;
  Start();
}

bool ReaderAidsTest::WaitForPage(const QString& address) {
  return WaitFor([&] {
    const QUrl url = View()->url();
    const QString shown =
        url.toLocalFile() + (url.hasFragment() ? "#" + url.fragment() : QString());
    // Both the view's url and GetLocationURL must equal the address, fragment included, before the
    // document's readyState is asked for.
    if (shown != address || View()->GetLocationURL() != address) return false;
    return PageValue(View()->page(), "document.readyState === 'complete'").toBool();
  });
}

void ReaderAidsTest::Select(int slot) {
  CContentsTree* tree = Panel()->m_treeContents;
  tree->SelectItem(tree->FindSlot(slot));
  QCoreApplication::processEvents();
}

void ReaderAidsTest::Search(const QString& keyword) {
  Panel()->m_tabPanel->setCurrentIndex(1);
  Panel()->m_htmlInput->setText(keyword);
  QTest::mouseClick(Panel()->m_btnSearch, Qt::LeftButton);
}

bool ReaderAidsTest::Enabled(int id) {
  QCoreApplication::processEvents();
  frame->UpdateCommandUI();
  return frame->IsCommandEnabled(id);
}

QString ReaderAidsTest::WithModal(int id, const std::function<void(QWidget*)>& answer) {
  QString seen;
  QTimer poll;
  poll.setInterval(30);
  // The timer still fires while RunCommand blocks, because a modal dialog turns its own event
  // loop. Once seen is set, later ticks do nothing, so only the first modal is answered.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !seen.isEmpty()) return;
    seen = modal->objectName().isEmpty() ? modal->metaObject()->className() : modal->objectName();
    answer(modal);
    // The dialog is closed if the answer left it open, so RunCommand can return.
    if (modal->isVisible()) modal->close();
  });
  poll.start();
  frame->RunCommand(id);
  poll.stop();
  // The result is empty when no modal appeared during the command.
  return seen;
}

}  // namespace tenseki::shelltest
