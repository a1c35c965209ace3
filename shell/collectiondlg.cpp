/*
 * Runs the collection builder as a child process and shows its progress; it also shows a
 * collection's figures while its characters are counted on a worker thread. Start checks the
 * fields, launches the builder with its arguments, and SetState sets which controls are enabled.
 * ReadOutput turns "stage" and "percent" lines from standard output into the label and the bar,
 * and ReadErrors puts standard error lines into the messages. OnFinished drains both streams and
 * settles the state as Succeeded, Cancelled or Failed, emitting Built on success; Cancel sends
 * terminate and sets a kill timer, and reject routes Esc and the close button through it. The info
 * dialog shows its figures at once and shows them again when the thread's queued result arrives.
 */
#include "shell/collectiondlg.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "shell/collection.h"

namespace tenseki::shell {

namespace {
constexpr int kCancelWaitMs = 30000;  // from SIGTERM to SIGKILL

// Holds a path set only through SetBuilderProgramForTesting; being a function-local static, it is
// built on first use, and empty means the builder beside the executable.
QString& BuilderOverride() {
  static QString path;
  return path;
}

// The builder's stage labels ("stage<TAB>LABEL" lines) as the dialog names them.
QString StageName(const QString& label) {
  static const std::pair<const char*, const char16_t*> kNames[] = {
      {"reading variant data", u"異体字のデータを読んでいます"},
      {"reading the texts", u"テキストを読んでいます"},
      {"laying out and indexing pages", u"頁を組んで索引に入れています"},
      {"indexing character pairs", u"隣り合う字の索引を作っています"},
      {"writing the pair files", u"隣り合う字の索引を書いています"},
      {"writing the catalogue", u"目録を書いています"},
      {"replacing the output folder", u"出力フォルダーを置き換えています"},
  };
  for (const auto& [english, japanese] : kNames)
    if (label == QLatin1String(english)) return QString::fromUtf16(japanese) + QStringLiteral("…");
  // A label that is not in the table is shown as given, in English, so a stage this table lacks
  // still appears.
  return label;
}

// A row of a folder field and its 参照... button (access keys differ per row),
// which asks with PickFolder.
QWidget* FolderRow(QWidget* parent, QLineEdit* edit, const QString& caption, const QString& button) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(edit, 1);
  auto* browse = new QPushButton(button, row);
  // Not auto-default, so Enter in the dialog does not open the folder picker.
  browse->setAutoDefault(false);
  layout->addWidget(browse);
  // The connection's context is edit, so it ends with the field; an empty answer from PickFolder
  // leaves the field's text as it was.
  QObject::connect(browse, &QPushButton::clicked, edit, [edit, caption] {
    const QString folder = PickFolder(edit->window(), caption, edit->text());
    if (!folder.isEmpty()) edit->setText(QDir::toNativeSeparators(folder));
  });
  return row;
}
}  // namespace

CBuildCollectionDlg::CBuildCollectionDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("テキストからコレクションを作る"));
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(
      QStringLiteral("テキストのフォルダー（類/書/巻.txt の形）からコレクションを作ります。\n"
                     "出力フォルダーにある前のコレクションは、作成が終わるまでそのまま残ります。"),
      this);
  intro->setWordWrap(true);
  layout->addWidget(intro);

  auto* form = new QFormLayout;
  m_editTexts = new QLineEdit(this);
  m_editOut = new QLineEdit(this);
  form->addRow(QStringLiteral("テキストのフォルダー(&T)："),
               FolderRow(this, m_editTexts, QStringLiteral("テキストのフォルダー"), QStringLiteral("参照(&B)...")));
  form->addRow(QStringLiteral("出力フォルダー(&O)："),
               FolderRow(this, m_editOut, QStringLiteral("コレクションを書き出すフォルダー"),
                         QStringLiteral("参照(&R)...")));
  m_comboEncoding = new QComboBox(this);
  // The automatic item carries empty data, which Start takes as "pass no --encoding"; the others
  // show, for example, "GB18030" and carry "gb18030".
  m_comboEncoding->addItem(QStringLiteral("自動（UTF-8）"), QString());
  for (const char* name : {"gb18030", "big5", "utf-16le", "utf-16be"})
    m_comboEncoding->addItem(QString::fromLatin1(name).toUpper(), QString::fromLatin1(name));
  form->addRow(QStringLiteral("文字コード(&E)："), m_comboEncoding);
  layout->addLayout(form);

  m_stcStage = new QLabel(this);
  layout->addWidget(m_stcStage);
  m_barProgress = new QProgressBar(this);
  m_barProgress->setRange(0, 100);
  m_barProgress->setValue(0);
  layout->addWidget(m_barProgress);
  layout->addWidget(new QLabel(QStringLiteral("メッセージ："), this));
  m_editMessages = new QPlainTextEdit(this);
  m_editMessages->setReadOnly(true);
  layout->addWidget(m_editMessages, 1);

  auto* buttons = new QDialogButtonBox(this);
  m_btnStart = buttons->addButton(QStringLiteral("作成(&S)"), QDialogButtonBox::AcceptRole);
  m_btnCancel = buttons->addButton(QStringLiteral("閉じる"), QDialogButtonBox::RejectRole);
  // The buttons start and stop the build; only 閉じる closes the dialog.
  disconnect(buttons, nullptr, this, nullptr);
  connect(m_btnStart, &QPushButton::clicked, this, [this] { Start(); });
  // Goes through the overridden reject, which cancels a running build instead of closing.
  connect(m_btnCancel, &QPushButton::clicked, this, [this] { reject(); });
  layout->addWidget(buttons);
  resize(620, 440);
}

CBuildCollectionDlg::~CBuildCollectionDlg() {
  // Runs only when a build is still going as the dialog is destroyed. Disconnecting first keeps
  // OnFinished and the readers away from the dialog being destroyed; it then waits up to 30 s
  // after SIGTERM before killing, and up to 5 s more.
  if (m_pProcess && m_pProcess->state() != QProcess::NotRunning) {
    m_pProcess->disconnect(this);
    m_pProcess->terminate();
    if (!m_pProcess->waitForFinished(30000)) m_pProcess->kill();
    m_pProcess->waitForFinished(5000);
  }
}

QString CBuildCollectionDlg::BuilderProgram() {
  if (!BuilderOverride().isEmpty()) return BuilderOverride();
  return QCoreApplication::applicationDirPath() + QStringLiteral("/tenseki-cli");
}

void CBuildCollectionDlg::SetBuilderProgramForTesting(const QString& path) { BuilderOverride() = path; }

QString CBuildCollectionDlg::Messages() const { return m_editMessages->toPlainText(); }

QString CBuildCollectionDlg::StageText() const { return m_stcStage->text(); }

void CBuildCollectionDlg::SetState(State state, const QString& stage) {
  m_state = state;
  m_stcStage->setText(stage);
  const bool busy = state == State::Running || state == State::Cancelling;
  m_btnStart->setEnabled(!busy);
  // While cancelling, the cancel button is disabled, so no second terminate and timer are started;
  // Start stays disabled until OnFinished moves the state on.
  m_btnCancel->setEnabled(state != State::Cancelling);
  m_btnCancel->setText(busy ? QStringLiteral("キャンセル") : QStringLiteral("閉じる"));
  for (QWidget* w : std::initializer_list<QWidget*>{m_editTexts, m_editOut, m_comboEncoding})
    w->setEnabled(!busy);
}

bool CBuildCollectionDlg::Start() {
  if (m_state == State::Running || m_state == State::Cancelling) return false;
  const QString texts = m_editTexts->text().trimmed();
  const QString out = m_editOut->text().trimmed();
  // Messages are cleared even when a field check fails, so the dialog shows only the current
  // attempt.
  m_editMessages->clear();
  // A missing text folder or an empty output field leaves the state Idle because nothing was
  // tried; a missing builder is reported as Failed.
  if (texts.isEmpty() || !QFileInfo(texts).isDir()) {
    SetState(State::Idle, QStringLiteral("テキストのフォルダーを選んで下さい。"));
    return false;
  }
  if (out.isEmpty()) {
    SetState(State::Idle, QStringLiteral("出力フォルダーを選んで下さい。"));
    return false;
  }
  const QString program = BuilderProgram();
  if (!QFileInfo(program).isExecutable()) {
    SetState(State::Failed, QStringLiteral("作成のプログラムがありません：%1").arg(QDir::toNativeSeparators(program)));
    return false;
  }
  // The output path is made absolute against the current directory and cleaned, e.g. "col/../out"
  // from /work gives "/work/out"; this form goes to the builder and to Built, and OutputFolder
  // returns it.
  m_strOut = QDir::cleanPath(QFileInfo(out).absoluteFilePath());
  QStringList args = {QStringLiteral("build"), QStringLiteral("--folder"), QFileInfo(texts).absoluteFilePath(),
                      QStringLiteral("--out"), m_strOut, QStringLiteral("--progress"), QStringLiteral("--quiet")};
  const QString encoding = m_comboEncoding->currentData().toString();
  if (!encoding.isEmpty()) args << QStringLiteral("--encoding") << encoding;

  // The guard above means any previous process has ended; deleting it also drops its connections
  // and any pending kill timer from Cancel. The buffers are reset so partial lines of the last run
  // cannot join the new one.
  delete m_pProcess;
  m_pProcess = new QProcess(this);
  m_outBuffer.clear();
  m_errBuffer.clear();
  connect(m_pProcess, &QProcess::readyReadStandardOutput, this, &CBuildCollectionDlg::ReadOutput);
  connect(m_pProcess, &QProcess::readyReadStandardError, this, &CBuildCollectionDlg::ReadErrors);
  connect(m_pProcess, &QProcess::finished, this, &CBuildCollectionDlg::OnFinished);
  // Only FailedToStart is handled here; other errors are left to finished and OnFinished.
  connect(m_pProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart)
      SetState(State::Failed, QStringLiteral("作成のプログラムを起動できませんでした：%1").arg(m_pProcess->errorString()));
  });
  m_barProgress->setRange(0, 0);  // busy until the first percentage
  SetState(State::Running, QStringLiteral("作成を始めています…"));
  m_pProcess->start(program, args);
  return true;
}

void CBuildCollectionDlg::Cancel() {
  if (m_state != State::Running || !m_pProcess) return;
  SetState(State::Cancelling, QStringLiteral("取り消しています…"));
  // The builder removes its temporary folder on SIGTERM; an earlier data set
  // in the output folder stays whole. A builder that does not end (stuck in a
  // system call) is killed after a while; the next build removes what it left.
  m_pProcess->terminate();
  // The process is the timer's context, so if Start deletes the process first, the timer is
  // dropped; otherwise the kill comes kCancelWaitMs after terminate, and only if the builder still
  // runs.
  QTimer::singleShot(kCancelWaitMs, m_pProcess, [process = m_pProcess] {
    if (process->state() != QProcess::NotRunning) process->kill();
  });
}

void CBuildCollectionDlg::reject() {
  if (m_state == State::Running) {
    Cancel();
    return;
  }
  if (m_state == State::Cancelling) return;  // closes once the builder has ended
  QDialog::reject();
}

void CBuildCollectionDlg::ReadOutput() {
  m_outBuffer += m_pProcess->readAllStandardOutput();
  qsizetype end;
  // Only complete lines are consumed; a tail without '\n' stays in m_outBuffer until the next
  // read.
  while ((end = m_outBuffer.indexOf('\n')) >= 0) {
    const QString line = QString::fromUtf8(m_outBuffer.left(end));
    m_outBuffer.remove(0, end + 1);
    // Lines read after a cancel are still removed from the buffer but are ignored, so the
    // 取り消しています… label stays.
    if (m_state != State::Running) continue;
    if (line.startsWith(QLatin1String("stage\t"))) {
      // mid(6) skips "stage\t"; each new stage turns the bar back to busy until its first
      // percentage arrives.
      m_stcStage->setText(StageName(line.mid(6)));
      m_barProgress->setRange(0, 0);
    } else if (line.startsWith(QLatin1String("percent\t"))) {
      m_barProgress->setRange(0, 100);
      // mid(8) skips "percent\t", so "percent\t42" sets 42; text that is not a number gives 0.
      m_barProgress->setValue(line.mid(8).toInt());
    }
  }
}

void CBuildCollectionDlg::ReadErrors() {
  m_errBuffer += m_pProcess->readAllStandardError();
  qsizetype end;
  while ((end = m_errBuffer.indexOf('\n')) >= 0) {
    QString line = QString::fromUtf8(m_errBuffer.left(end));
    m_errBuffer.remove(0, end + 1);
    // Strips the 13-character "tenseki-cli: " prefix so messages read without the program name;
    // blank lines are dropped.
    if (line.startsWith(QLatin1String("tenseki-cli: "))) line = line.mid(13);
    if (!line.trimmed().isEmpty()) m_editMessages->appendPlainText(line);
  }
}

void CBuildCollectionDlg::OnFinished(int exitCode, QProcess::ExitStatus status) {
  // Drains output still unread when the process ends; the added '\n' completes a last error line
  // that has no newline, so it is shown too.
  ReadOutput();
  m_errBuffer += '\n';
  ReadErrors();
  m_barProgress->setRange(0, 100);
  // A crash or a nonzero exit code counts as not built.
  const bool built = status == QProcess::NormalExit && exitCode == 0;
  if (m_state == State::Cancelling && !built) {
    m_barProgress->setValue(0);
    SetState(State::Cancelled, QStringLiteral("作成を取り消しました。出力フォルダーは元のままです。"));
    return;
  }
  // A build that ended before the signal came is kept, and said so.
  if (built) {
    m_barProgress->setValue(100);
    SetState(State::Succeeded, QStringLiteral("作成しました：%1").arg(QDir::toNativeSeparators(m_strOut)));
    emit Built(m_strOut);
    return;
  }
  m_barProgress->setValue(0);
  SetState(State::Failed, QStringLiteral("作成できませんでした。メッセージを見て下さい。"));
}

CCollectionInfoDlg::CCollectionInfoDlg(const CollectionFigures& figures, QWidget* parent)
    : QDialog(parent), m_figures(figures) {
  setWindowTitle(QStringLiteral("コレクションの情報"));
  auto* layout = new QVBoxLayout(this);
  m_editText = new QPlainTextEdit(FiguresText(m_figures), this);
  m_editText->setReadOnly(true);
  m_editText->setLineWrapMode(QPlainTextEdit::NoWrap);
  layout->addWidget(m_editText);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
  resize(480, 300);
  // A count is started only when the figures have none (characters below 0); the folder is copied
  // so the thread never reads m_figures.
  if (!Counted()) {
    const QString folder = m_figures.folder;
    m_counter = std::thread([this, folder] {
      int64_t characters = 0, notes = 0;
      QString why;
      // CountCharacters answers every failure; nothing may leave this thread.
      const bool counted = CountCharacters(folder, characters, notes, &m_bStop, &why);
      // After a stop nothing is posted; otherwise the queued call runs ShowCount or ShowCountError
      // on the dialog's thread, not on the counter's.
      if (m_bStop) return;
      QMetaObject::invokeMethod(
          this, [this, counted, characters, notes, why] {
            if (counted)
              ShowCount(characters, notes);
            else
              ShowCountError(why);
          },
          Qt::QueuedConnection);
    });
  }
}

CCollectionInfoDlg::~CCollectionInfoDlg() {
  // Setting the flag before join lets a running count end early; joining keeps the thread from
  // outliving m_bStop and the dialog.
  m_bStop = true;
  if (m_counter.joinable()) m_counter.join();
}

void CCollectionInfoDlg::ShowCount(qint64 characters, qint64 notes) {
  // Characters at or above 0 make Counted true; the whole text is rebuilt from the updated
  // figures.
  m_figures.characters = characters;
  m_figures.noteCharacters = notes;
  m_editText->setPlainText(FiguresText(m_figures));
}

void CCollectionInfoDlg::ShowCountError(const QString& why) {
  // A non-empty reason makes CountFailed true.
  m_figures.countError = why;
  m_editText->setPlainText(FiguresText(m_figures));
}

QString CCollectionInfoDlg::Text() const { return m_editText->toPlainText(); }

}  // namespace tenseki::shell
