// CBookApp: start-up and shutdown of the reader (command line, main window,
// document); CAboutDlg: the About box. CBookApp owns the document and the main window.
#pragma once

#include <QDialog>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class CBookDoc;
class CMainFrame;

// What the command line asks for. Qt's own switches are removed before parsing.
struct CommandLine {
  bool splash = true;  // false with -embedding, -automation, /Embedding or /Automation
  bool version = false;
  bool help = false;
  QString dataFolder;  // --data DIR
  QStringList files;   // a document named on the command line
  QString error;       // not empty: the command line is wrong
};
CommandLine ParseCommandLine(const QStringList& args);  // args[0] is the program
QString UsageText();

// Where OpenGL is drawn by the processor (no graphics card: Xvfb, many virtual
// machines), the window's scenes are drawn without OpenGL, which costs the
// processor several times less; QT_QUICK_BACKEND, when set, decides instead.
// Call after the application object exists and before any window; true when
// the software scene graph was chosen.
bool ChooseSceneGraph();
bool IsSoftwareRenderer(const QString& glRenderer);  // llvmpipe, softpipe and the like

class CBookApp : public QObject {
  Q_OBJECT

 public:
  CBookApp();
  ~CBookApp() override;

  // Creates the document and the main window and shows it maximized; false ends
  // the program at once.
  bool InitInstance(const CommandLine& commandLine);
  // Destroys the main window (the companion program starts then).
  void ExitInstance();
  CMainFrame* MainFrame() const { return m_pMainWnd.get(); }

 private:
  std::unique_ptr<CBookDoc> m_pDoc;
  std::unique_ptr<CMainFrame> m_pMainWnd;
};

// The About box: one picture, closed by releasing the left mouse button over it
// (Enter and Esc close it too).
class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};
