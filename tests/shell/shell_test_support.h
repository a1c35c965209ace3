// Helpers shared by the reader-window tests: the private sandbox folder, waiting
// for the event loop, answering message boxes and reading the profile.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTest>
#include <functional>

#include "platform/qt/platform.h"

namespace tenseki::shelltest {

QString& SandboxRoot();

// Runs the event loop until pred holds or timeoutMs pass; true when it held.
inline bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 15000) {
  QDeadlineTimer deadline(timeoutMs);
  while (!pred()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(10);
  }
  return true;
}

// Collects the texts of message boxes while alive; no box is shown.
class MessageLog {
 public:
  MessageLog() {
    platform::SetMessageBoxHook([this](const QString& text) { texts.append(text); });
  }
  ~MessageLog() { platform::SetMessageBoxHook({}); }
  QStringList texts;
};

inline QString ProfileValue(const QString& key) {
  auto profile = platform::Profile();
  profile->sync();
  return profile->value(key).toString();
}

inline void ClearProfile() {
  auto profile = platform::Profile();
  profile->clear();
  profile->sync();
}

}  // namespace tenseki::shelltest
