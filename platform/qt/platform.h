// What the reader asks of its platform, in the shape it asks for it: message
// boxes with the application name as caption, the program and data folders, a
// private folder for page files, the user profile, and starting programs or
// documents with the desktop.
#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QSettings;
class QWidget;

namespace tenseki::platform {

// Product title (main window caption) and application name (message-box caption).
QString ProductTitle();
QString ApplicationName();

// A modal message box with an OK button and the application name as caption.
// Tests install a hook that receives the text instead (no box is shown).
void MessageBox(QWidget* parent, const QString& text);
using MessageBoxHook = std::function<void(const QString& text)>;
void SetMessageBoxHook(MessageBoxHook hook);  // empty: show real boxes
// Routes the core's messages (platform/os/message.h) to MessageBox.
void InstallCoreMessageHandler();
// While alive, the core's messages wait instead of showing; Show(detail) then
// shows each with detail (what failed and why) as its second line. Messages
// still waiting when it goes are shown as they are.
class CoreMessagesHeld {
 public:
  CoreMessagesHeld();
  ~CoreMessagesHeld();
  CoreMessagesHeld(const CoreMessagesHeld&) = delete;
  CoreMessagesHeld& operator=(const CoreMessagesHeld&) = delete;
  void Add(const QString& text) { m_texts.append(text); }
  void Show(const QString& detail);

 private:
  QList<QString> m_texts;
  CoreMessagesHeld* m_pOuter;
};

// Installs Qt's own Japanese translations (its dialogs and buttons) whatever the
// system locale; once. False when they could not be loaded.
bool InstallQtTranslations();

// The executable's folder.
QString ProgramFolder();
// Folder of the data set: --data DIR when given, else the program folder.
QString DataFolder();
void SetDataFolder(const QString& folder);

// A private folder for the page files: "<temp>/tenseki-<uid>/page", created with
// owner-only rights; refuses (empty string) a folder that is a link, is owned by
// another user or is open to others. The data set's display picture "Back.gif"
// is copied one folder above it, where the page template expects it.
QString PageFolder();
void SetTempRootForTesting(const QString& root);  // empty: the system temp folder

// Writes bytes to path through a temporary file and a rename, never following a
// link at path; false on failure.
bool WriteFileSafely(const QString& path, const QByteArray& bytes);

// The user profile (section/key/value); owned by the caller.
std::unique_ptr<QSettings> Profile();

// Starts a program detached (no arguments); false when it does not exist.
bool StartDetached(const QString& program);
// Opens a document with the desktop's viewer; false on failure.
bool OpenDocument(const QString& path);

}  // namespace tenseki::platform
