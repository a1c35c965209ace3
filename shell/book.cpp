#include "shell/book.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QVBoxLayout>

#include "platform/qt/platform.h"
#include "shell/bookdoc.h"
#include "shell/collection.h"
#include "shell/mainfrm.h"
#include "shell/splash.h"
#include "panel/leftform.h"

using namespace tenseki;

CommandLine ParseCommandLine(const QStringList& args) {
  CommandLine cl;
  for (qsizetype i = 1; i < args.size(); ++i) {
    const QString& arg = args[i];
    QString lower = arg.toLower();
    if (lower == QLatin1String("-embedding") || lower == QLatin1String("/embedding") ||
        lower == QLatin1String("-automation") || lower == QLatin1String("/automation")) {
      cl.splash = false;
    } else if (arg == QLatin1String("--version")) {
      cl.version = true;
    } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
      cl.help = true;
    } else if (arg == QLatin1String("--data")) {
      if (i + 1 >= args.size()) {
        cl.error = QStringLiteral("--data needs a folder");
        return cl;
      }
      cl.dataFolder = args[++i];
    } else if (arg.startsWith(QLatin1String("--data="))) {
      cl.dataFolder = arg.mid(7);
    } else if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
      cl.error = QStringLiteral("unknown option: %1").arg(arg);
      return cl;
    } else if (QFileInfo(arg).isDir()) {
      // A folder named alone is the data set to open, as with --data.
      if (!cl.dataFolder.isEmpty()) {
        cl.error = QStringLiteral("only one data folder can be given: %1").arg(arg);
        return cl;
      }
      cl.dataFolder = arg;
    } else {
      cl.files.append(arg);
    }
  }
  if (cl.dataFolder.isEmpty() && args.contains(QStringLiteral("--data=")))
    cl.error = QStringLiteral("--data needs a folder");
  return cl;
}

bool IsSoftwareRenderer(const QString& glRenderer) {
  const QString r = glRenderer.toLower();
  for (const char* name : {"llvmpipe", "softpipe", "software rasterizer", "swiftshader", "swr"})
    if (r.contains(QLatin1String(name))) return true;
  return false;
}

bool ChooseSceneGraph() {
  if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
    return false;
  QOffscreenSurface surface;
  surface.create();
  QOpenGLContext context;
  QString renderer;
  if (context.create() && context.makeCurrent(&surface)) {
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    renderer = QString::fromLatin1(name ? name : "");
    context.doneCurrent();
  }
  // No OpenGL at all draws without it too.
  if (!renderer.isEmpty() && !IsSoftwareRenderer(renderer)) return false;
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  return true;
}

QString UsageText() {
  return QStringLiteral(
      "Usage: tenseki [--data DIR | DIR] [-embedding | -automation]\n"
      "  DIR, --data DIR  open the data set in DIR instead of the program's folder\n"
      "  --version        print the version and exit\n");
}

CBookApp::CBookApp() = default;

CBookApp::~CBookApp() { ExitInstance(); }

bool CBookApp::InitInstance(const CommandLine& commandLine) {
  CSplashWnd::EnableSplash(commandLine.splash);
  platform::InstallCoreMessageHandler();
  platform::InstallQtTranslations();  // Qt's own dialogs in the user's language
  if (!commandLine.dataFolder.isEmpty())
    platform::SetDataFolder(QFileInfo(commandLine.dataFolder).absoluteFilePath());
  // A document named on the command line must exist; nothing is read from it.
  for (const QString& file : commandLine.files) {
    if (!QFileInfo::exists(file)) {
      platform::MessageBox(nullptr, QStringLiteral("%1\nファイルが見つかりません。")
                                        .arg(QDir::toNativeSeparators(file)));
      return false;
    }
  }
  m_pDoc = std::make_unique<CBookDoc>();
  m_pMainWnd = std::make_unique<CMainFrame>();
  m_pDoc->OnNewDocument();
  m_pMainWnd->OnInitialUpdate();
  // A collection that opened goes into the recent list.
  if (m_pMainWnd->m_pLeftForm && m_pMainWnd->m_pLeftForm->Index().IsOpen())
    shell::CRecentCollections::Add(platform::DataFolder());
  // The place and size of the last session; the first start fills the screen
  // (the normal geometry too, for desktops that cannot maximize).
  if (m_pMainWnd->RestoreWindowGeometry()) {
    m_pMainWnd->show();
  } else {
    if (QScreen* screen = QGuiApplication::primaryScreen())
      m_pMainWnd->setGeometry(screen->availableGeometry());
    m_pMainWnd->showMaximized();
  }
  m_pMainWnd->repaint();
  CSplashWnd::RaiseSplash();
  return true;
}

void CBookApp::ExitInstance() {
  m_pMainWnd.reset();
  m_pDoc.reset();
}

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setWindowTitle(platform::ApplicationName());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* picture = new QLabel(this);
  picture->setPixmap(QPixmap(QStringLiteral(":/shell/about.png")));
  picture->setFixedSize(500, 350);
  // The picture passes its mouse releases on to the dialog.
  picture->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout->addWidget(picture);
  // The licence and the sources the default collection is built from, under
  // the picture's two lines of description.
  auto* credits = new QLabel(
      QStringLiteral("収録データ: chinese-poetry (MIT)・Unihan (Unicode)・OpenCC (Apache-2.0)\n"
                     "Apache License 2.0 のもとで配布しています"),
      picture);
  credits->setObjectName(QStringLiteral("credits"));
  QFont small = credits->font();
  small.setPixelSize(11);
  credits->setFont(small);
  credits->setStyleSheet(QStringLiteral("color: #785f4a; background: transparent;"));
  credits->adjustSize();
  credits->move(40, 266);
  auto* version = new QLabel(QStringLiteral("バージョン %1").arg(QStringLiteral(TENSEKI_VERSION)), picture);
  version->setObjectName(QStringLiteral("version"));
  version->setStyleSheet(QStringLiteral("color: #785f4a; background: transparent;"));
  version->adjustSize();
  version->move(460 - version->width(), 304);
  setFixedSize(500, 350);
}

void CAboutDlg::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    accept();
    return;
  }
  QDialog::mouseReleaseEvent(event);
}

void CAboutDlg::keyPressEvent(QKeyEvent* event) {
  // A dialog without buttons has no default button for Enter to press; Esc
  // is left to QDialog, which rejects.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    accept();
    return;
  }
  QDialog::keyPressEvent(event);
}
