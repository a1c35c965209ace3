// CBuildCollectionDlg builds a data set from a folder of texts by running tenseki-cli as a
// child process, with its stages, a bar, Cancel and its messages; CCollectionInfoDlg shows figures.
#pragma once

#include <QDialog>
#include <QProcess>
#include <QString>
#include <atomic>
#include <thread>

#include "shell/collection.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace tenseki::shell {

class CBuildCollectionDlg : public QDialog {
  Q_OBJECT

 public:
  enum class State { Idle, Running, Cancelling, Cancelled, Failed, Succeeded };

  explicit CBuildCollectionDlg(QWidget* parent = nullptr);
  ~CBuildCollectionDlg() override;  // a build still running is stopped and waited for

  // Starts the build of the folders in the fields; false, with the reason in
  // the dialog, when a field is empty or the builder cannot start.
  bool Start();
  // Sends SIGTERM to the build; the dialog says so once the builder has ended.
  void Cancel();

  State CurrentState() const { return m_state; }
  QString Messages() const;  // the builder's messages, one a line
  QString StageText() const;
  QString OutputFolder() const { return m_strOut; }

  // tenseki-cli beside the reader's executable; tests name another.
  static QString BuilderProgram();
  static void SetBuilderProgramForTesting(const QString& path);

  QLineEdit* m_editTexts = nullptr;
  QLineEdit* m_editOut = nullptr;
  QComboBox* m_comboEncoding = nullptr;  // item data: the --encoding value, empty for 自動
  QPushButton* m_btnStart = nullptr;
  QPushButton* m_btnCancel = nullptr;  // キャンセル while building, 閉じる after
  QLabel* m_stcStage = nullptr;
  QProgressBar* m_barProgress = nullptr;
  QPlainTextEdit* m_editMessages = nullptr;

 signals:
  void Built(const QString& folder);  // a build has succeeded into folder

 protected:
  void reject() override;  // Esc and the title bar's close: cancel first

 private:
  void ReadOutput();
  void ReadErrors();
  void OnFinished(int exitCode, QProcess::ExitStatus status);
  void SetState(State state, const QString& stage);

  QProcess* m_pProcess = nullptr;
  State m_state = State::Idle;
  QString m_strOut;
  QByteArray m_outBuffer, m_errBuffer;  // partial lines
};

// The figures of the open collection, read-only; the characters are counted on
// a thread of their own and filled in when done.
class CCollectionInfoDlg : public QDialog {
  Q_OBJECT

 public:
  CCollectionInfoDlg(const CollectionFigures& figures, QWidget* parent = nullptr);
  ~CCollectionInfoDlg() override;  // stops the count and waits for it
  QString Text() const;
  bool Counted() const { return m_figures.characters >= 0; }
  bool CountFailed() const { return !m_figures.countError.isEmpty(); }

 private:
  void ShowCount(qint64 characters, qint64 notes);
  void ShowCountError(const QString& why);

  CollectionFigures m_figures;
  QPlainTextEdit* m_editText = nullptr;
  std::atomic<bool> m_bStop{false};
  std::thread m_counter;
};

}  // namespace tenseki::shell
