// Reading-aids tests: a data set with long pages, annotations, U+20000 and one variant group,
// and the main window started on it (owned by the fixture), with page-query helpers.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <memory>

#include "panel/leftform.h"
#include "shell/book.h"
#include "shell/bookview.h"
#include "shell/mainfrm.h"
#include "shell/readeraids.h"
#include "shell_test_support.h"

namespace tenseki::shelltest {

// Slots: 1 category 經部, 2 book 論語, 3 volume 學而 (pages 1..3), 4 volume 為政
// (pages 1..2). Record 0 (學而 p. 1) is long: "學" five times in its main text and
// once in an annotation, "𠀀" (U+20000) once. 學 and 学 form a variant group; 学
// stands on record 3 (為政 p. 1).
enum AidsSlot : int { kAidsCategory = 1, kAidsBook = 2, kAidsVolumeA = 3, kAidsVolumeB = 4 };
bool WriteAidsDataSet(const QString& folder, QString* error = nullptr);

// Runs JavaScript in the page and waits for its value.
QVariant PageValue(QWebEnginePage* page, const QString& script);

class ReaderAidsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts (again) the window on the data set, as the program starts.
  void Start();
  void Restart();
  CLeftForm* Panel() const { return frame->m_pLeftForm; }
  CBookView* View() const { return frame->m_pBookView; }
  tenseki::shell::CReaderAids* Aids() const { return frame->m_pReaderAids; }
  // Waits until the view has loaded address (whole, or its path when no fragment is
  // asked for) and the page is ready.
  bool WaitForPage(const QString& address);
  // Selects the contents node of slot (the tree shows its first page for a volume).
  void Select(int slot);
  // Types keyword into the keyword field and presses the search button.
  void Search(const QString& keyword);
  bool Enabled(int id);
  // Runs command id while a modal dialog opens; answer acts on it (then it is closed
  // if still open). Returns the dialog's object name.
  QString WithModal(int id, const std::function<void(QWidget*)>& answer);

  QString data;
  std::unique_ptr<CBookApp> app;
  CMainFrame* frame = nullptr;
};

}  // namespace tenseki::shelltest
