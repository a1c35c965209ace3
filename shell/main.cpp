// The reader's entry point: the command line, the application and its main loop.
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstring>

#include "shell/book.h"

int main(int argc, char** argv) {
  // Asked before any window system is needed.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("tenseki %s\n", TENSEKI_VERSION);
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(UsageText().toLocal8Bit().constData(), stdout);
      return 0;
    }
  }
  // The browser's sandbox cannot run for the superuser.
  if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tenseki"));
  QApplication::setApplicationVersion(QStringLiteral(TENSEKI_VERSION));
  // The Wayland app id: the installed desktop entry's name, so the desktop
  // finds the entry's icon and name for the window.
  QGuiApplication::setDesktopFileName(QStringLiteral(TENSEKI_APP_ID));

  ChooseSceneGraph();
  CommandLine commandLine = ParseCommandLine(QApplication::arguments());
  if (!commandLine.error.isEmpty()) {
    std::fprintf(stderr, "tenseki: %s\n%s", commandLine.error.toLocal8Bit().constData(),
                 UsageText().toLocal8Bit().constData());
    return 2;
  }
  CBookApp theApp;
  if (!theApp.InitInstance(commandLine)) return 1;
  int result = QApplication::exec();
  theApp.ExitInstance();
  return result;
}
