#include "platform/qt/platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QTranslator>
#include <QUrl>
#include <utility>

#include "platform/os/file.h"
#include "platform/os/message.h"

namespace tenseki::platform {

namespace {
MessageBoxHook& Hook() {
  static MessageBoxHook hook;
  return hook;
}
QString& DataFolderOverride() {
  static QString folder;
  return folder;
}
CoreMessagesHeld*& HeldMessages() {
  static CoreMessagesHeld* held = nullptr;
  return held;
}
QString& TempRoot() {
  static QString root;
  return root;
}

// Creates dir with mode 0700 if missing; true when it is then a real folder
// owned by us and closed to others.
bool EnsurePrivateDir(const QString& dir) {
  QByteArray path = QFile::encodeName(dir);
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st;
  if (::lstat(path.constData(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0) return false;
  return true;
}
}  // namespace

QString ProductTitle() { return QStringLiteral("典籍 Tenseki"); }

QString ApplicationName() { return QStringLiteral("典籍 Tenseki — 漢籍全文検索"); }

void MessageBox(QWidget* parent, const QString& text) {
  if (Hook()) {
    Hook()(text);
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, ApplicationName(), text, QMessageBox::Ok, parent);
  box.exec();
}

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

void InstallCoreMessageHandler() {
  SetMessageHandler([](std::string_view text) {
    const QString message = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (CoreMessagesHeld* held = HeldMessages())
      held->Add(message);
    else
      MessageBox(nullptr, message);
  });
}

CoreMessagesHeld::CoreMessagesHeld() : m_pOuter(HeldMessages()) { HeldMessages() = this; }

CoreMessagesHeld::~CoreMessagesHeld() {
  HeldMessages() = m_pOuter;
  Show(QString());
}

void CoreMessagesHeld::Show(const QString& detail) {
  const QList<QString> texts = std::exchange(m_texts, {});
  for (const QString& text : texts)
    MessageBox(nullptr, detail.isEmpty() ? text : text + QLatin1Char('\n') + detail);
}

bool InstallQtTranslations() {
  static QTranslator* installed = nullptr;
  if (installed) return true;
  auto translator = std::make_unique<QTranslator>();
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // The window is Japanese only, so Qt's own dialogs are too, whatever the
  // system locale; "qt" gathers the modules' catalogues (qtbase and the rest).
  if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qt"),
                        QStringLiteral("_"), folder))
    return false;
  installed = translator.release();
  installed->setParent(QCoreApplication::instance());
  QCoreApplication::installTranslator(installed);
  return true;
}

QString ProgramFolder() { return QCoreApplication::applicationDirPath(); }

QString DataFolder() {
  return DataFolderOverride().isEmpty() ? ProgramFolder() : DataFolderOverride();
}

void SetDataFolder(const QString& folder) { DataFolderOverride() = folder; }

void SetTempRootForTesting(const QString& root) { TempRoot() = root; }

QString PageFolder() {
  QString root = TempRoot().isEmpty() ? QDir::tempPath() : TempRoot();
  QString base = root + QStringLiteral("/tenseki-") + QString::number(::getuid());
  QString pages = base + QStringLiteral("/page");
  if (!EnsurePrivateDir(base) || !EnsurePrivateDir(pages)) return QString();
  // The hit-page template shows "../Back.gif" beside the text: the open data
  // set's picture, renewed when another data set with another picture opens.
  // Pages are written on every turn, so the pictures are compared only when the
  // data folder (or page folder) is another than at the last look, or the copy is gone.
  static QString lookedAt;
  QString picture = DataFolder() + QStringLiteral("/Back.gif");
  QString target = base + QStringLiteral("/Back.gif");
  const QString look = picture + QLatin1Char('\n') + target;
  if ((lookedAt != look || !QFileInfo::exists(target)) && QFileInfo::exists(picture)) {
    lookedAt = look;
    // Read without blocking (a FIFO there must not stall the reader), a regular
    // file only and no more than a picture needs; anything else shows no picture.
    constexpr uint64_t kMaxPicture = 4u << 20;
    std::string ours, shown;
    if (!ReadWholeFile(QFile::encodeName(picture).toStdString(), ours, kMaxPicture)) {
      QFile::remove(target);
    } else if (!ReadWholeFile(QFile::encodeName(target).toStdString(), shown, kMaxPicture) ||
               shown != ours) {
      QFile::remove(target);
      WriteFileSafely(target, QByteArray::fromStdString(ours));
    }
  }
  return pages;
}

bool WriteFileSafely(const QString& path, const QByteArray& bytes) {
  // Every write error is checked (QSaveFile committed an empty file on a full
  // disk: its buffered write failed unseen).
  return WriteFileAtomically(QFile::encodeName(path).toStdString(),
                             std::string_view(bytes.constData(), size_t(bytes.size())));
}

std::unique_ptr<QSettings> Profile() {
  return std::make_unique<QSettings>(QStringLiteral("Tenseki"), QStringLiteral("Tenseki"));
}

bool StartDetached(const QString& program) {
  if (!QFileInfo(program).isExecutable()) return false;
  return QProcess::startDetached(program, {});
}

bool OpenDocument(const QString& path) {
  if (!QFileInfo::exists(path)) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace tenseki::platform
