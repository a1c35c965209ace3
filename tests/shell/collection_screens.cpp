// Screenshots of the collection items in the real window (run under an X server by
// scripts/screenshots.sh --only collection): the ファイル menu, the message for a folder
// that is no data set, the build dialog while it builds and with an error in a
// text, and the information view.
//   collection_screens OUTDIR [DATA_DIR]
// Without DATA_DIR the small reader data set is written to a temporary folder.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QTemporaryDir>

#include "reader_data.h"
#include "shell/book.h"
#include "shell/collection.h"
#include "shell/collectiondlg.h"
#include "platform/qt/platform.h"
#include "shell/mainfrm.h"
#include "support/screens.h"

using namespace tenseki::shell;

namespace {
QString g_out;
void Shot(const QString& name, QWidget* window = nullptr) {
  tenseki::test::Shot(g_out, name, window ? window->frameGeometry() : QRect());
}

void Write(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(text);
}

// Fills the build dialog and starts it.
void StartBuild(CMainFrame* frame, const QString& texts, const QString& out) {
  frame->RunCommand(ID_COLLECTION_BUILD);
  CBuildCollectionDlg* dialog = frame->BuildDialog();
  dialog->m_editTexts->setText(texts);
  dialog->m_editOut->setText(out);
  dialog->Start();
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  g_out = tenseki::test::OutputFolder(argc, argv, 1, "collection_screens OUTDIR [DATA_DIR]");
  if (g_out.isEmpty()) return 2;
  QTemporaryDir temp;
  const QString data = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path() + "/data";
  if (argc <= 2 && !tenseki::shelltest::WriteReaderDataSet(data)) return 1;

  // Texts for the builds: a large folder (the build takes a while) and one with
  // an annotation that is never closed.
  const QString big = temp.path() + "/千字文", bad = temp.path() + "/列子";
  const QByteArray line = QStringLiteral("天地玄黃宇宙洪荒日月盈昃辰宿列張寒來暑往秋收冬藏").repeated(12).toUtf8() + "\n\n";
  for (int v = 0; v < 40; ++v)
    Write(big + QStringLiteral("/01 集部/01 千字文/%1 卷.txt").arg(v, 2, 10, QChar('0')), line.repeated(300));
  Write(bad + "/01 子部/01 列子/01 天瑞.txt", "# 天瑞\n子列子居鄭圃\n四十年{人無識者\n\n");
  Write(bad + "/01 子部/01 列子/02 黃帝.txt", "# 黃帝\n黃帝即位十有五年\n");
  const QString notData = temp.path() + "/古詩";
  Write(notData + "/readme.txt", "texts, not a data set");

  CBookApp theApp;
  CMainFrame* frame = tenseki::test::StartReader(theApp, data);
  if (!frame) return 1;
  CRecentCollections::Add(QStringLiteral("/srv/texts/莊子集"));  // gone: shown disabled
  CRecentCollections::Add(data);

  // One step after another, each waiting for what it needs: the builds take
  // their own time.
  using tenseki::test::Wait;
  Wait(1500);
  QMenu* file = frame->menuBar()->actions().first()->menu();
  frame->menuBar()->setActiveAction(file->menuAction());
  Wait(800);
  file->setActiveAction(frame->RecentMenu()->menuAction());
  frame->RecentMenu()->popup(file->geometry().topRight() +
                             QPoint(0, file->actionGeometry(frame->RecentMenu()->menuAction()).top()));
  Wait(800);
  Shot("collection-file-menu.png", frame);
  frame->RecentMenu()->close();
  file->close();

  // The message as the window would show it, in a box that waits in no loop of its own.
  QString text;
  tenseki::platform::SetMessageBoxHook([&text](const QString& t) { text = t; });
  frame->OpenCollection(notData);
  tenseki::platform::SetMessageBoxHook({});
  auto* message = new QMessageBox(QMessageBox::NoIcon, tenseki::platform::ApplicationName(), text,
                                  QMessageBox::Ok, frame);
  message->show();
  Wait(1000);
  Shot("collection-not-a-data-set.png", message);
  message->close();

  // The build dialog while the indexes are written, a third or more done; then cancelled.
  StartBuild(frame, big, temp.path() + "/千字文集");
  CBuildCollectionDlg* dialog = frame->BuildDialog();
  auto ended = [dialog] {
    const auto state = dialog->CurrentState();
    return state != CBuildCollectionDlg::State::Running && state != CBuildCollectionDlg::State::Cancelling;
  };
  tenseki::test::WaitFor([&] {
    return ended() || (dialog->StageText().startsWith(QStringLiteral("書庫と索引")) &&
                       dialog->m_barProgress->value() >= 30);
  });
  Wait(200);
  Shot("collection-build-progress.png", dialog);
  dialog->Cancel();
  tenseki::test::WaitFor(ended);

  // A text with an annotation never closed.
  dialog->m_editTexts->setText(bad);
  dialog->m_editOut->setText(temp.path() + "/列子集");
  dialog->Start();
  tenseki::test::WaitFor(ended);
  Wait(500);
  Shot("collection-build-error.png", dialog);
  dialog->close();

  frame->RunCommand(ID_COLLECTION_INFO);
  tenseki::test::WaitFor([&] { return frame->InfoDialog() && frame->InfoDialog()->Counted(); });
  Wait(500);
  Shot("collection-info.png", frame->InfoDialog());
  QApplication::closeAllWindows();
  Wait(500);
  theApp.ExitInstance();
  return 0;
}
