// The main window under test: started through CBookApp on the small reader data
// set, with the companion program replaced by a script that logs its starts.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEngineView>
#include <functional>
#include <memory>

#include "reader_data.h"
#include "shell/book.h"
#include "shell/bookview.h"
#include "shell/mainfrm.h"
#include "shell_test_support.h"

namespace tenseki::shelltest {

class MainFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearProfile();
    // A log and script of each test's own: the companion started when an
    // earlier test's window closed may still be writing its line.
    static int tests = 0;
    ++tests;
    companionLog = SandboxRoot() + QStringLiteral("/companion-%1.log").arg(tests);
    QFile::remove(companionLog);
    QString script = SandboxRoot() + QStringLiteral("/end-%1.sh").arg(tests);
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(("#!/bin/sh\necho started >> '" + companionLog + "'\n").toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    CMainFrame::SetCompanionProgramForTesting(script);

    const QString data = SandboxRoot() + "/data-set";
    if (!QFile::exists(data + "/kvr.dir")) {
      QString error;
      ASSERT_TRUE(WriteReaderDataSet(data, &error)) << error.toStdString();
    }
    Start();
  }
  // Starts the reader (again, after app.reset()) on the data set.
  void Start() {
    app = std::make_unique<CBookApp>();
    CommandLine cl;
    cl.splash = false;
    cl.dataFolder = SandboxRoot() + "/data-set";
    ASSERT_TRUE(app->InitInstance(cl));
    frame = app->MainFrame();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    ASSERT_TRUE(WaitFor([&] { return !frame->m_pBookView->url().isEmpty(); }));
  }
  void TearDown() override { app.reset(); }

  void OpenPage(const QString& body) {
    QString path = SandboxRoot() + "/tmp/frame.html";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(("<html><head><meta charset=\"utf-8\"></head><body>" + body + "</body></html>").toUtf8());
    f.close();
    QSignalSpy loaded(frame->m_pBookView, &QWebEngineView::loadFinished);
    frame->Navigate2(path);
    ASSERT_TRUE(loaded.wait(30000));
  }

  // The log is created before its line is written, so wait for a whole line.
  int CompanionStarts() {
    auto lines = [&] {
      QFile f(companionLog);
      return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
    };
    WaitFor([&] { return lines() > 0; }, 3000);
    return lines();
  }

  // Runs command id (or does what opens one) while a modal dialog is expected;
  // returns the dialog's class.
  QString DialogClassOf(int id) {
    return DialogClassOf([&] { frame->RunCommand(id); });
  }
  QString DialogClassOf(const std::function<void()>& open) {
    QString seen;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        seen = modal->metaObject()->className();
        modal->close();
      }
    });
    poll.start();
    open();
    poll.stop();
    return seen;
  }

  std::unique_ptr<CBookApp> app;
  CMainFrame* frame = nullptr;
  QString companionLog;
};


}  // namespace tenseki::shelltest
