// Helpers of the screenshot programs that drive the real window under an X
// server: their output folder, the reader started on a data set, waiting while
// Qt runs its events, and one shot of the screen (or a part of it) through
// ImageMagick's `import` into a folder (the X screen as Qt grabs it without it).
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QString>
#include <cstdio>
#include <QApplication>
#include <QTimer>
#include <functional>
#include <utility>
#include <vector>

#include "shell/book.h"
#include "shell/mainfrm.h"

namespace tenseki::test {

// argv[1] made absolute and created; "" (after printing "usage: USAGE") when
// fewer than `needed` arguments follow the program's name.
inline QString OutputFolder(int argc, char** argv, int needed, const char* usage) {
  if (argc < needed + 1) {
    std::fprintf(stderr, "usage: %s\n", usage);
    return {};
  }
  const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  QDir().mkpath(folder);
  return folder;
}

// Starts the reader on the data set in `data` (without its splash unless
// asked); its main window, or null when it would not start.
inline CMainFrame* StartReader(CBookApp& app, const QString& data, bool splash = false) {
  CommandLine cl;
  cl.splash = splash;
  cl.dataFolder = data;
  return app.InitInstance(cl) ? app.MainFrame() : nullptr;
}

inline void Wait(int ms) {
  QDeadlineTimer until(ms);
  while (!until.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// True when `done` came true within `ms`.
inline bool WaitFor(const std::function<bool()>& done, int ms = 60000) {
  QDeadlineTimer until(ms);
  while (!done()) {
    if (until.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Runs the steps one after another, each `first` ms after the one before, in
// the application's event loop; the exit code of that loop.
inline int RunSteps(const std::vector<std::pair<int, std::function<void()>>>& steps) {
  int delay = 0;
  for (const auto& [wait, step] : steps) {
    delay += wait;
    QTimer::singleShot(delay, step);
  }
  return QApplication::exec();
}

// Writes folder/name from the root window, cropped to `area` when it is valid;
// prints "shot NAME" or "FAILED NAME".
inline void Shot(const QString& folder, const QString& name, const QRect& area = {}) {
  QStringList args{"-window", "root"};
  if (area.isValid())
    args << "-crop" << QString("%1x%2+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y());
  args << folder + "/" + name;
  int rc = QProcess::execute("import", args);
  if (rc == -2)  // no ImageMagick: the root window through Qt
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect r = area.isValid() ? area : screen->geometry();
      rc = screen->grabWindow(0, r.x(), r.y(), r.width(), r.height()).save(folder + "/" + name) ? 0 : 1;
    }
  std::printf("%s %s\n", rc == 0 ? "shot" : "FAILED", qPrintable(name));
}

}  // namespace tenseki::test
