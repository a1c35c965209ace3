// CBookView: the reading view, a web view that shows the page files. It adds a
// fixed context menu, a copy limited to 600 legacy bytes, select all, printing and short notices.
// Owned by the splitter; it owns its printer objects and context menu.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QPrinter;

namespace tenseki::shell {
// Width of text in the legacy double-byte form: 2 for a character above U+00FF
// (a supplementary character included), 1 otherwise; counted up to the first U+0000.
int LegacyWidth(const QString& text);
// The text cut to at most limit legacy bytes, never inside a character; empty
// when it fits as it is.
std::optional<QString> LimitLegacyWidth(const QString& text, int limit);
inline constexpr int kCopyLimitBytes = 600;
// The text as a copy keeps it: within kCopyLimitBytes, a cut text ending in "…"
// (the mark counted in the limit); empty when it fits as it is.
std::optional<QString> CutForCopy(const QString& text);
// What the window says when a copy was cut.
QString CopyCutNotice();
}  // namespace tenseki::shell

class CBookView : public QWebEngineView {
  Q_OBJECT

 public:
  explicit CBookView(QWidget* parent = nullptr);
  ~CBookView() override;

  void OnInitialUpdate();                  // opens "about:blank"
  // "about:blank" (the welcome page when one is set), or a path with an optional "#anchor".
  void Navigate2(const QString& address);
  QString GetLocationURL() const { return m_strAddress; }
  // True while no page of the data shows (the welcome page counts as blank).
  bool IsBlank() const { return m_strAddress == QStringLiteral("about:blank"); }
  // The HTML shown in place of "about:blank", asked for each time; its links to
  // base ("?search=..." and the like) are not followed but reported by WelcomeLink.
  void SetWelcomePage(std::function<QString()> html, const QUrl& base);

  void CopySelection();  // the browser's copy, then the 600-byte limit (finishes asynchronously)
  // A short message over the bottom of the view that goes by itself after a
  // few seconds; it takes no focus and blocks nothing.
  void ShowNotice(const QString& text);
  QString NoticeText() const;  // the notice showing now, or empty
  void SelectAll();
  void PrintPage();        // default printer without a dialog; a PDF file when there is none
  void PageSetup();        // page setup dialog; its layout is used by later printing
  void PrintPreview();     // print preview dialog
  void PrintWithDialog();  // print dialog, then print
  // True while a print job, a print dialog or a preview is under way: every print
  // path then does nothing, so none of them can start inside another.
  bool IsPrintBusy() const { return m_bPrinting || m_bPrintDialogOpen; }
  bool ShowContextMenu();  // at the mouse position; nothing on the blank view

  // Keys that the main window's commands own: the browser does not claim them.
  // With the focus in the page these keys go to the window's shortcuts; Ctrl+A
  // selects the page and a Ctrl press alone does nothing.
  void SetCommandKeys(const QList<QKeySequence>& keys) { m_commandKeys = keys; }
  // Runs the command of one of those keys when the page received it instead of
  // the window; returns false (the page keeps the key) for a disabled command.
  void SetCommandKeyHandler(std::function<bool(const QKeySequence&)> handler) {
    m_commandKeyHandler = std::move(handler);
  }
  QMenu* ContextMenu() const { return m_pContextMenu; }

 signals:
  void CopyFinished();           // the clipboard holds the limited copy
  void PrintDone(bool success);  // a PrintPage or PrintWithDialog job ended
  void WelcomeLink(const QUrl& url);  // a link of the welcome page was clicked

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool IsOwnWidget(QObject* object) const;
  bool HasKeyboardFocus() const;  // the view or its page surface has the focus
  void FocusPage();
  void ApplyCopyLimit();
  void SavePdfInstead();
  QPrinter& Printer();

  QString m_strAddress;
  QMenu* m_pContextMenu = nullptr;
  QList<QKeySequence> m_commandKeys;
  std::function<bool(const QKeySequence&)> m_commandKeyHandler;
  std::function<QString()> m_welcome;
  QUrl m_welcomeBase;
  QTimer m_copyTimeout;
  QLabel* m_pNotice = nullptr;
  QTimer m_noticeTimer;
  bool m_bCopyPending = false;
  std::unique_ptr<QPrinter> m_pPrinter;  // keeps page setup between jobs
  bool m_bPrinting = false;          // the browser is printing
  bool m_bPrintDialogOpen = false;   // page setup, print dialog or preview shows
};
