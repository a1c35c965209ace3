// Moving about the reading view: a hit page moves the reading position, back
// and forward, the find bar, the welcome page, the settings, the help window.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QWebEnginePage>

#include "frame_fixture.h"
#include "panel/leftform.h"
#include "panel/sortlistctrl.h"
#include "shell/commands.h"
#include "shell/findbar.h"
#include "shell/preferencesdlg.h"
#include "shell/readeraids.h"
#include "shell/readercommands.h"
#include "shell/readingstyle.h"
#include "shell/scrolltoolbar.h"
#include "shell/xedit.h"
#include "shell/xsliderctrl.h"

using namespace tenseki::shelltest;

namespace {

// Fixture that drives the main frame through its public members and panel, adding helpers that
// wait for the web view's asynchronous loads and scripts.
class NavigationTest : public MainFrameTest {
 protected:
  CLeftForm* Panel() { return frame->m_pLeftForm; }
  tenseki::shell::CReaderAids* Aids() { return frame->m_pReaderAids; }
  QString Label() { return frame->m_wndToolBar->m_wndPageLabel->text(); }
  // Cuts the address at the first '#', so a hit page shown at an anchor such as "#0002" still
  // compares equal to the bare file path.
  QString Shown() { return frame->m_pBookView->GetLocationURL().section('#', 0, 0); }

  // The spy is made before the selection, so a load that finishes during SelectItem is still
  // counted. The ASSERT returns only from this helper, and the test goes on after a failure.
  void Select(int slot) {
    QSignalSpy loaded(frame->m_pBookView, &QWebEngineView::loadFinished);
    CContentsTree* tree = Panel()->m_treeContents;
    tree->SelectItem(tree->FindSlot(slot));
    ASSERT_TRUE(loaded.wait(30000));
  }
  // Only the keywords are set here. FillRequest then fills the request from the panel, and
  // OnSearch runs the search.
  void Search(const QString& keywords) {
    CLeftForm::Request r;
    r.keywords = keywords;
    Panel()->FillRequest(r);
    Panel()->OnSearch();
  }
  // Chooses the result row of record, as a click on it does; waits for its page.
  void ChooseRow(int record) {
    CSortListCtrl* list = Panel()->m_listResults;
    ASSERT_TRUE(WaitFor([&] { return list->RowCount() > 0; }));
    for (int row = 0; row < list->RowCount(); ++row)
      if (list->RowRecord(row) == record) {
        // The spy is made before the row changes, so the load it starts cannot finish uncounted.
        QSignalSpy loaded(frame->m_pBookView, &QWebEngineView::loadFinished);
        list->setCurrentItem(list->topLevelItem(row));
        ASSERT_TRUE(loaded.wait(30000));
        return;
      }
    QStringList seen;
    for (int row = 0; row < list->RowCount(); ++row) seen << QString::number(list->RowRecord(row));
    FAIL() << "no row of record " << record << " among " << seen.join(',').toStdString();
  }
  // Events are pumped once after the command, so queued UI updates land before the caller checks
  // the frame.
  bool Run(int id) {
    const bool ran = frame->RunCommand(id);
    QCoreApplication::processEvents();
    return ran;
  }
  // runJavaScript answers through a callback on the event loop. WaitFor spins that loop until the
  // callback sets done. If it never runs, a default QVariant comes back.
  QVariant Js(const QString& script) {
    QVariant result;
    bool done = false;
    frame->m_pBookView->page()->runJavaScript(script, [&](const QVariant& v) {
      result = v;
      done = true;
    });
    WaitFor([&] { return done; });
    return result;
  }
};

}  // namespace

// The search starts from the last volume, but the hit lies on page 2 of volume 1. The panel, label
// and slider must all follow the hit, and the next page must be page 3 of volume 1, not a page of
// volume 4.
TEST_F(NavigationTest, AHitPageMovesTheReadingPositionSoPagingGoesOnFromIt) {
  Select(kVolume4);  // the last volume of the catalogue
  ASSERT_TRUE(Panel()->SetSearchRange(kWholeCollection));
  ASSERT_EQ(Panel()->CurrentEntry(), kVolume4);
  Search(QStringLiteral("學"));
  ChooseRow(1);  // 學而第一, its second page
  EXPECT_EQ(Panel()->CurrentEntry(), kVolume1);
  EXPECT_EQ(Panel()->CurrentPage(), 2);
  EXPECT_EQ(Label(), "2/3");
  EXPECT_EQ(frame->m_wndToolBar->m_wndPageSlider->maximum(), 3);
  EXPECT_EQ(frame->m_wndToolBar->m_wndPageSlider->value(), 2);

  // Spy first, then the command, for the same reason as in Select.
  QSignalSpy loaded(frame->m_pBookView, &QWebEngineView::loadFinished);
  ASSERT_TRUE(Run(ID_NEXT_PAGE));
  ASSERT_TRUE(loaded.wait(30000));
  EXPECT_EQ(Shown(), Panel()->PageFile());
  EXPECT_EQ(Panel()->CurrentEntry(), kVolume1);
  EXPECT_EQ(Panel()->CurrentPage(), 3);
  EXPECT_EQ(Label(), "3/3");
}

// Page 1, page 2 and the hit page make three trail places. Back, back, forward and forward must
// revisit them in that order without adding any.
TEST_F(NavigationTest, BackAndForwardGoThroughPagesAndHitPages) {
  EXPECT_FALSE(frame->IsCommandEnabled(ID_NAV_BACK));
  Select(kVolume1);
  QSignalSpy loaded(frame->m_pBookView, &QWebEngineView::loadFinished);
  ASSERT_TRUE(Run(ID_NEXT_PAGE));
  ASSERT_TRUE(loaded.wait(30000));
  Search(QStringLiteral("學"));
  ChooseRow(1);  // the hit page of page 2
  ASSERT_EQ(Aids()->Trail()->Places().size(), 3u);

  // page is checked only for plain pages. For the hit step it is ignored and the hit record is
  // checked instead.
  struct Step {
    int command;
    bool hit;
    int page;  // of volume 1, for a plain page
  } steps[] = {{ID_NAV_BACK, false, 2}, {ID_NAV_BACK, false, 1}, {ID_NAV_FORWARD, false, 2},
               {ID_NAV_FORWARD, true, 0}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.command == ID_NAV_BACK ? "back" : "forward");
    ASSERT_TRUE(Run(s.command));
    // loaded has counted every load since the first next page, so after the first step this waits
    // mainly on the trail.
    ASSERT_TRUE(WaitFor([&] { return !Aids()->Trail()->Places().empty() && loaded.count() > 0; }));
    // The outcome is not asserted here. The EXPECT below reports a page that never appeared.
    WaitFor([&] { return Shown() == (s.hit ? Panel()->HitFile() : Panel()->PageFile()); });
    EXPECT_EQ(Shown(), s.hit ? Panel()->HitFile() : Panel()->PageFile());
    if (s.hit)
      EXPECT_EQ(Panel()->HitRecord(), 1);
    else
      EXPECT_EQ(Panel()->CurrentPage(), s.page);
    QCoreApplication::processEvents();
    EXPECT_EQ(Aids()->Trail()->Places().size(), 3u) << "going back and forth adds no place";
  }
  // After the last forward step the trail's end is reached.
  EXPECT_FALSE(frame->IsCommandEnabled(ID_NAV_FORWARD));
  ASSERT_TRUE(Run(ID_NAV_BACK));
  ASSERT_TRUE(Run(ID_NAV_BACK));
  WaitFor([&] { return Shown() == Panel()->PageFile() && Panel()->CurrentPage() == 1; });
  // Two backs leave the position at page 1 with two places ahead. A new selection drops those two
  // and appends one place, leaving 2.
  Select(kVolume3);  // a new place drops the ones ahead
  WaitFor([&] { return Aids()->Trail()->Places().size() == 2; }, 3000);
  EXPECT_EQ(Aids()->Trail()->Places().size(), 2u);
  EXPECT_FALSE(frame->IsCommandEnabled(ID_NAV_FORWARD));
  EXPECT_TRUE(frame->IsCommandEnabled(ID_NAV_BACK));
}

// Each character with variants becomes a character class. Characters without variants are copied,
// and regex metacharacters among them are escaped.
TEST(FindPattern, EachCharacterMatchesItsVariantsAndNothingElse) {
  auto variants = [](char32_t cp) {
    // Only 學 has variants here. Every other code point yields an empty list.
    return cp == U'學' ? std::vector<char32_t>{U'學', U'学'} : std::vector<char32_t>{};
  };
  EXPECT_EQ(tenseki::shell::FindPattern(QStringLiteral("學而"), variants), QStringLiteral("[學学]而"));
  EXPECT_EQ(tenseki::shell::FindPattern(QStringLiteral("學而"), {}), QStringLiteral("學而"));
  EXPECT_EQ(tenseki::shell::FindPattern(QStringLiteral("a.b*(c)"), {}), QStringLiteral("a\\.b\\*\\(c\\)"));
}

// The page holds 學 four times: once in the first line, once in the second paragraph and twice in
// the third. Enter steps forward, Shift+Enter steps back, and going back from match 1 wraps to 4.
TEST_F(NavigationTest, TheFindBarMarksEveryMatchAndStepsThroughThem) {
  OpenPage(QStringLiteral("子曰學而時習之<p>學則不固</p><p>學者學也</p>"));
  ASSERT_TRUE(Run(ID_FIND_IN_PAGE));
  tenseki::shell::CFindBar* bar = Aids()->FindBar();
  ASSERT_TRUE(bar->isVisible());
  EXPECT_TRUE(WaitFor([&] { return bar->Field()->hasFocus(); }, 3000));
  QSignalSpy found(bar, &tenseki::shell::CFindBar::Found);
  bar->Field()->setText(QStringLiteral("學"));
  ASSERT_TRUE(WaitFor([&] { return bar->MatchCount() == 4; }));
  EXPECT_EQ(bar->ActiveMatch(), 1);
  EXPECT_EQ(Js("document.querySelectorAll('mark.tenseki-find').length").toInt(), 4);
  QTest::keyClick(bar->Field(), Qt::Key_Return);
  EXPECT_TRUE(WaitFor([&] { return bar->ActiveMatch() == 2; }));
  QTest::keyClick(bar->Field(), Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_TRUE(WaitFor([&] { return bar->ActiveMatch() == 1; }));
  QTest::keyClick(bar->Field(), Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_TRUE(WaitFor([&] { return bar->ActiveMatch() == 4; })) << "from the first to the last";
  bar->Field()->setText(QStringLiteral("學而"));
  EXPECT_TRUE(WaitFor([&] { return bar->MatchCount() == 1; }));
  bar->Field()->setText(QStringLiteral("無"));
  EXPECT_TRUE(WaitFor([&] { return bar->MatchCount() == 0; }));
  QTest::keyClick(bar->Field(), Qt::Key_Escape);
  EXPECT_FALSE(bar->isVisible());
  // Escape must remove every mark and leave the text as it was, with paragraphs separated by blank
  // lines.
  EXPECT_EQ(Js("document.querySelectorAll('mark').length + ':' + document.body.innerText").toString(),
            QStringLiteral("0:子曰學而時習之\n\n學則不固\n\n學者學也"));
}

// With nothing opened, the blank view shows a welcome page with the collection name, its counts
// and example keywords. Clicking the first link loads that example into the query while the view
// stays blank.
TEST_F(NavigationTest, TheEmptyViewWelcomesAndItsExamplesSearch) {
  EXPECT_TRUE(frame->m_pBookView->IsBlank());
  ASSERT_TRUE(WaitFor([&] { return frame->m_pBookView->title() == QStringLiteral("ようこそ"); }));
  const QString text = Js("document.body.innerText").toString();
  for (const char* part : {"data-set", "2 類・2 書・4 巻、8 頁", "明月"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
  EXPECT_FALSE(frame->IsCommandEnabled(ID_PRINT)) << "nothing to print";
  Js("document.querySelector('a').click()");
  EXPECT_TRUE(WaitFor([&] { return Panel()->Query().keywords == QStringLiteral("明月"); }));
  EXPECT_TRUE(frame->m_pBookView->IsBlank());
}

// The dialog runs its own modal loop inside Run. The zero-delay timer fires in that loop, so this
// lambda can fill the dialog and accept it. An ASSERT in it only leaves the lambda.
TEST_F(NavigationTest, SettingsGatherInOneDialog) {
  QTimer::singleShot(0, [&] {
    WaitFor([] { return QApplication::activeModalWidget() != nullptr; });
    auto* dialog = qobject_cast<tenseki::shell::CPreferencesDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Typeface()->currentText(), QStringLiteral("ゴシック体"));
    EXPECT_TRUE(dialog->NoCrossPunctuation()->isChecked());
    EXPECT_FALSE(dialog->WithinPiece()->isChecked());
    dialog->Typeface()->setCurrentIndex(1);  // 明朝体
    dialog->Dark()->setChecked(true);
    dialog->Vertical()->setChecked(true);
    dialog->VariantsAtStart()->setChecked(false);
    dialog->NoCrossPunctuation()->setChecked(false);
    dialog->WithinPiece()->setChecked(true);
    dialog->Rows()->setValue(50);
    dialog->Citation()->setPlainText(QStringLiteral("{text}（{book}）"));
    dialog->accept();
  });
  ASSERT_TRUE(Run(ID_PREFERENCES));
  // The accepted dialog must have stored the reading style, so loading it afresh shows the new
  // values.
  const tenseki::shell::ReadingStyle style = tenseki::shell::ReadingStyle::Load();
  EXPECT_TRUE(style.serif);
  EXPECT_TRUE(style.dark);
  EXPECT_TRUE(style.vertical);
  frame->UpdateCommandUI();
  EXPECT_TRUE(frame->Action(ID_VIEW_VERTICAL)->isChecked());
  EXPECT_EQ(ProfileValue("Search/RowsPerPage"), "50");
  EXPECT_EQ(ProfileValue("Search/NoCrossPunctuation"), "false");
  EXPECT_EQ(ProfileValue("Search/WithinPiece"), "true");
  EXPECT_EQ(ProfileValue("Citation/Format"), QStringLiteral("{text}（{book}）"));
  // Tearing down the application and starting again rebuilds the panel from the stored profile.
  // Turning the start-up variants option off must leave the checkbox unchecked.
  app.reset();
  Start();
  EXPECT_FALSE(frame->m_pLeftForm->m_chkVariants->isChecked()) << "異体字の関連 as the settings say";
}

// The test data folder gives its own title. The program folder gives the default name. The old
// folder is restored so later tests see the same data.
TEST_F(NavigationTest, TheDefaultCollectionHasANameOfItsOwn) {
  EXPECT_EQ(frame->CollectionTitle(), "data-set");
  const QString data = tenseki::platform::DataFolder();
  tenseki::platform::SetDataFolder(tenseki::platform::ProgramFolder());
  EXPECT_EQ(frame->CollectionTitle(), QStringLiteral("標準コレクション"));
  tenseki::platform::SetDataFolder(data);
}

// Runs once for each close key. For Escape, the first press must only hide the find bar, and a
// second press closes the window.
TEST_F(NavigationTest, TheHelpWindowClosesByEscAndCtrlWAndFinds) {
  for (QKeySequence close : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
    ASSERT_TRUE(Run(ID_HELP_FILE));
    // A QPointer goes null if the window is deleted, so the wait below accepts either a deleted or
    // a hidden window.
    QPointer<QWebEngineView> help = frame->m_pHelpView;
    ASSERT_TRUE(help);
    help->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    auto* bar = help->findChild<tenseki::shell::CFindBar*>();
    ASSERT_NE(bar, nullptr);
    QTest::keyClick(help->windowHandle(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(WaitFor([&] { return bar->isVisible(); }, 3000));
    if (close == QKeySequence(Qt::Key_Escape)) {
      QTest::keyClick(bar->Field(), Qt::Key_Escape);  // the bar first
      EXPECT_FALSE(bar->isVisible());
      EXPECT_TRUE(help->isVisible());
      help->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    }
    QTest::keySequence(help->windowHandle(), close);
    EXPECT_TRUE(WaitFor([&] { return !help || !help->isVisible(); }, 3000)) << close.toString().toStdString();
  }
}

// The number sits in its own cell beside the text. After select-all and copy, the clipboard must
// hold only the text.
TEST_F(NavigationTest, ACopyLeavesThePageNumberBesideTheTextOut) {
  OpenPage(QStringLiteral("<table><tr><td><div style=\"color:#a8906c;font-size:12px;margin:8px\">7</div>"
                          "</td><td><div>子曰學而</div></td></tr></table>"));
  CBookView* view = frame->m_pBookView;
  view->SelectAll();
  ASSERT_TRUE(WaitFor([&] { return !view->page()->selectedText().isEmpty(); }));
  QSignalSpy done(view, &CBookView::CopyFinished);
  view->CopySelection();
  // Checking the count first covers a signal emitted before the wait starts.
  ASSERT_TRUE(done.count() > 0 || done.wait(10000));
  EXPECT_EQ(QApplication::clipboard()->text().trimmed(), QStringLiteral("子曰學而"));
}
