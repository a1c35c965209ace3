// Test entry point for the reader window: a QApplication on the offscreen
// platform, with HOME, the profile, caches and the temporary folder inside a
// private folder, so no test touches the real profile.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>

#include "shell_test_support.h"

namespace tenseki::shelltest {
QString& SandboxRoot() {
  static QString root;
  return root;
}
}  // namespace tenseki::shelltest

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QTemporaryDir sandbox;
  if (!sandbox.isValid()) return 1;
  const QString root = sandbox.path();
  for (const char* sub : {"home", "config", "data", "cache", "tmp"}) QDir(root).mkpath(sub);
  qputenv("HOME", QFile::encodeName(root + "/home"));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + "/config"));
  qputenv("XDG_DATA_HOME", QFile::encodeName(root + "/data"));
  qputenv("XDG_CACHE_HOME", QFile::encodeName(root + "/cache"));
  qputenv("TMPDIR", QFile::encodeName(root + "/tmp"));
  tenseki::shelltest::SandboxRoot() = root;

  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
