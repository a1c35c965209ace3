// The reading view: blank state, context menu, the Control key, the limited copy,
// select all and printing without a printer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QPrinterInfo>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <memory>

#include "shell/bookview.h"
#include "shell_test_support.h"

using namespace tenseki::shelltest;

namespace {

// Each test gets its own shown view that has loaded its first, blank page. TearDown closes any
// popup menu a test leaves open before the view is destroyed.
class BookViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view = std::make_unique<CBookView>();
    view->resize(800, 600);
    view->show();
    // The view is exposed before OnInitialUpdate, and the spy exists before the call, so the
    // loadFinished of the first page cannot be missed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QSignalSpy loaded(view.get(), &QWebEngineView::loadFinished);
    view->OnInitialUpdate();
    ASSERT_TRUE(loaded.wait(30000));
  }
  void TearDown() override {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    view.reset();
  }

  // Writes a page file and opens it; waits until it is shown.
  void Open(const QString& body, const QString& name = "page.html") {
    // Every call with the default name rewrites the same file; Truncate drops the tail of a longer
    // earlier body.
    QString path = SandboxRoot() + "/tmp/" + name;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The charset meta makes the page read its bytes as UTF-8, and the zero body margin puts the
    // text at the page's top-left corner.
    f.write(("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
             "<body style=\"margin:0\"><span id=\"t\">" + body + "</span></body></html>")
                .toUtf8());
    f.close();
    QSignalSpy loaded(view.get(), &QWebEngineView::loadFinished);
    view->Navigate2(path);
    ASSERT_TRUE(loaded.wait(30000));
    // Mouse and key events must reach the focus proxy, which stands for the web page; until it
    // exists, Surface falls back to the view itself.
    ASSERT_TRUE(WaitFor([&] { return view->focusProxy() != nullptr; }));
  }

  // Selects the whole page and copies it through the view; the clipboard afterwards.
  const QMimeData* SelectAndCopy() {
    QApplication::clipboard()->clear();
    view->SelectAll();
    // Selection happens in the page asynchronously, so the copy waits until the page reports
    // selected text.
    EXPECT_TRUE(WaitFor([&] { return !view->page()->selectedText().isEmpty(); }));
    QSignalSpy done(view.get(), &CBookView::CopyFinished);
    view->CopySelection();
    // The clipboard is read only after CopyFinished, once the view is done with it.
    EXPECT_TRUE(done.wait(10000));
    return QApplication::clipboard()->mimeData();
  }

  QWidget* Surface() { return view->focusProxy() ? view->focusProxy() : view.get(); }

  std::unique_ptr<CBookView> view;
};

}  // namespace

TEST_F(BookViewTest, StartsBlankAndRightClickThereDoesNothing) {
  EXPECT_TRUE(view->IsBlank());
  EXPECT_EQ(view->GetLocationURL(), "about:blank");
  QTest::mousePress(Surface(), Qt::RightButton, {}, QPoint(50, 50));
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(BookViewTest, RightClickOnAPageOpensTheFixedMenu) {
  Open("子曰學而時習之");
  EXPECT_FALSE(view->IsBlank());
  QTest::mousePress(Surface(), Qt::RightButton, {}, QPoint(50, 50));
  ASSERT_TRUE(WaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0]->text(), "コピー(300字以内に制限しています。)");
  EXPECT_EQ(menu->actions()[0]->data().toInt(), 32771);
  EXPECT_EQ(menu->actions()[1]->text(), "すべて選択。");
  EXPECT_EQ(menu->actions()[1]->data().toInt(), 32772);
  EXPECT_TRUE(menu->actions()[0]->isEnabled());
  EXPECT_TRUE(menu->actions()[1]->isEnabled());

  // Items answer the right button too; a right press on the menu keeps it open.
  QTest::mousePress(menu, Qt::RightButton, {}, menu->actionGeometry(menu->actions()[1]).center());
  // A right press on an item leaves the menu open. The right release then runs select all, which
  // the page's selection of the whole text confirms.
  EXPECT_EQ(QApplication::activePopupWidget(), menu);
  QTest::mouseRelease(menu, Qt::RightButton, {}, menu->actionGeometry(menu->actions()[1]).center());
  EXPECT_TRUE(WaitFor([&] { return view->page()->selectedText() == "子曰學而時習之"; }));
}

TEST_F(BookViewTest, ControlKeyAloneShowsNothing) {
  Open("文");
  MessageLog log;
  Surface()->setFocus();
  QTest::keyPress(Surface(), Qt::Key_Control);
  QTest::keyRelease(Surface(), Qt::Key_Control);
  EXPECT_TRUE(log.texts.isEmpty());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(BookViewTest, CopyKeepsUpTo600BytesAndCutsBeyond) {
  // In these cases an ASCII letter counts one byte and 書 (U+66F8) counts two. A cut copy keeps 598
  // bytes and ends in …. So 601 letters give 598 letters, and 250 書 (500 bytes) leave room for 98
  // b. A 書 that would reach byte 601 is dropped whole.
  struct Case {
    const char* name;
    QString body;
    QString expected;
    bool cut;
  } cases[] = {
      {"exactly 600 bytes", QString(600, 'a'), QString(600, 'a'), false},
      {"601 bytes", QString(601, 'a'), QString(598, 'a') + "…", true},
      {"250 CJK + 150 ASCII", QString(250, QChar(0x66F8)) + QString(150, 'b'),
       QString(250, QChar(0x66F8)) + QString(98, 'b') + "…", true},
      {"a character across the limit", QString(599, 'c') + QChar(0x66F8),
       QString(598, 'c') + "…", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.body);
    const QMimeData* data = SelectAndCopy();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), c.expected);
    // A cut copy leaves only plain text on the clipboard; an uncut one keeps the HTML the browser
    // put there.
    if (c.cut)
      EXPECT_EQ(data->formats(), QStringList{"text/plain"});
    else
      EXPECT_TRUE(data->hasHtml()) << "the browser's formats stay";
    // The view says so when the copy was cut, without a box to dismiss.
    EXPECT_EQ(!view->NoticeText().isEmpty(), c.cut);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
}

TEST_F(BookViewTest, CopyWithoutSelectionLimitsWhatIsOnTheClipboard) {
  Open("文");
  QApplication::clipboard()->setText(QString(700, 'x'));
  QSignalSpy done(view.get(), &CBookView::CopyFinished);
  view->CopySelection();
  // The count check covers a CopyFinished sent before wait starts. With nothing selected, the 700
  // letters already on the clipboard are cut to 598 plus ….
  ASSERT_TRUE(done.count() > 0 || done.wait(5000));
  EXPECT_EQ(QApplication::clipboard()->text(), QString(598, 'x') + "…");
}

TEST_F(BookViewTest, PrintWithoutPrinterSavesAPdfAndSaysWhere) {
  // The test covers only machines without a default printer.
  if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "a printer is installed";
  Open("印刷");
  MessageLog log;
  QSignalSpy done(view.get(), &CBookView::PrintDone);
  view->PrintPage();
  ASSERT_TRUE(done.wait(30000));
  // PrintDone's first argument must be true and exactly one message must name the saved file. The
  // home folder must hold exactly one tenseki-*.pdf, which must start with the PDF signature.
  EXPECT_TRUE(done.first().first().toBool());
  ASSERT_EQ(log.texts.size(), 1);
  QStringList pdfs = QDir(QDir::homePath()).entryList({"tenseki-*.pdf"});
  ASSERT_EQ(pdfs.size(), 1);
  EXPECT_TRUE(log.texts[0].contains(QDir::homePath() + "/" + pdfs[0]));
  QFile pdf(QDir::homePath() + "/" + pdfs[0]);
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.read(5) == "%PDF-");
}
