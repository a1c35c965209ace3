#include "shell/bookview.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QUrl>
#include <QWebEnginePage>

#include "platform/qt/platform.h"
#include "shell/commands.h"
#include "shell/findbar.h"

namespace tenseki::shell {

namespace {
int CharWidth(char32_t cp) { return cp > 0xFF ? 2 : 1; }
}  // namespace

int LegacyWidth(const QString& text) {
  int width = 0;
  for (char32_t cp : text.toUcs4()) {
    if (cp == 0) break;
    width += CharWidth(cp);
  }
  return width;
}

std::optional<QString> LimitLegacyWidth(const QString& text, int limit) {
  if (LegacyWidth(text) <= limit) return std::nullopt;
  QString out;
  int width = 0;
  for (char32_t cp : text.toUcs4()) {
    // A character whose second byte would fall past the limit is left out whole.
    if (cp == 0 || width + CharWidth(cp) > limit) break;
    width += CharWidth(cp);
    out.append(QString::fromUcs4(&cp, 1));
  }
  return out;
}

std::optional<QString> CutForCopy(const QString& text) {
  if (!LimitLegacyWidth(text, kCopyLimitBytes)) return std::nullopt;
  static const QString mark = QStringLiteral("…");
  return *LimitLegacyWidth(text, kCopyLimitBytes - LegacyWidth(mark)) + mark;
}

QString CopyCutNotice() {
  return QStringLiteral("コピーは300字まで（全角）です。それを超えた分は切り捨て、末尾に「…」を付けました。");
}

}  // namespace tenseki::shell

using namespace tenseki;

namespace {
// The view's page: a click on a link to the welcome page's base is reported,
// not followed.
class CBookPage : public QWebEnginePage {
 public:
  explicit CBookPage(CBookView* view) : QWebEnginePage(view) {}
  std::function<bool(const QUrl&)> intercept;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    if (type == NavigationTypeLinkClicked && intercept && intercept(url)) return false;
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
  }
};
}  // namespace

CBookView::CBookView(QWidget* parent) : QWebEngineView(parent) {
  auto* page = new CBookPage(this);
  page->intercept = [this](const QUrl& url) {
    if (m_welcomeBase.isEmpty() || url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment) != m_welcomeBase)
      return false;
    // After the browser has finished with the click.
    QTimer::singleShot(0, this, [this, url] { emit WelcomeLink(url); });
    return true;
  };
  setPage(page);
  // The browser's own menus never show; the view shows its fixed menu on a right press.
  setContextMenuPolicy(Qt::PreventContextMenu);
  m_pContextMenu = new QMenu(this);
  QAction* copy = m_pContextMenu->addAction(QStringLiteral("コピー(300字以内に制限しています。)"));
  copy->setData(ID_RIGHT_COPY);
  connect(copy, &QAction::triggered, this, [this] {
    if (!IsBlank()) CopySelection();
  });
  QAction* all = m_pContextMenu->addAction(QStringLiteral("すべて選択。"));
  all->setData(ID_RIGHT_SELECTALL);
  connect(all, &QAction::triggered, this, [this] {
    if (!IsBlank()) SelectAll();
  });
  connect(m_pContextMenu, &QMenu::aboutToShow, this, [this] {
    for (QAction* a : m_pContextMenu->actions()) a->setEnabled(!IsBlank());
  });

  m_copyTimeout.setSingleShot(true);
  connect(&m_copyTimeout, &QTimer::timeout, this, &CBookView::ApplyCopyLimit);
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
    if (m_bCopyPending) ApplyCopyLimit();
  });
  connect(this, &QWebEngineView::printFinished, this, [this](bool ok) {
    m_bPrinting = false;
    emit PrintDone(ok);
  });
  m_pNotice = new QLabel(this);
  m_pNotice->setObjectName(QStringLiteral("notice"));
  m_pNotice->setWordWrap(true);
  m_pNotice->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_pNotice->setStyleSheet(QStringLiteral(
      "QLabel { background: #fff8dc; color: #3c2f20; border: 1px solid #b8a07a; padding: 6px; }"));
  m_pNotice->hide();
  m_noticeTimer.setSingleShot(true);
  connect(&m_noticeTimer, &QTimer::timeout, m_pNotice, &QWidget::hide);
  qApp->installEventFilter(this);
}

CBookView::~CBookView() { qApp->removeEventFilter(this); }

void CBookView::OnInitialUpdate() { Navigate2(QStringLiteral("about:blank")); }

void CBookView::Navigate2(const QString& address) {
  m_strAddress = address;
  m_pNotice->hide();  // it spoke of the page before
  if (address == QStringLiteral("about:blank")) {
    if (m_welcome)
      setHtml(m_welcome(), m_welcomeBase);
    else
      load(QUrl(address));
    return;
  }
  QString path = address;
  QString fragment;
  qsizetype hash = address.indexOf(QLatin1Char('#'));
  if (hash >= 0) {
    path = address.left(hash);
    fragment = address.mid(hash + 1);
  }
  QUrl url = QUrl::fromLocalFile(path);
  if (hash >= 0) url.setFragment(fragment);
  load(url);
}

void CBookView::SetWelcomePage(std::function<QString()> html, const QUrl& base) {
  m_welcome = std::move(html);
  m_welcomeBase = base;
}

bool CBookView::IsOwnWidget(QObject* object) const {
  // The view or a widget inside it (bars over the page aside); the view's own
  // popup menu is a window of its own.
  for (QObject* o = object; o; o = o->parent()) {
    if (qobject_cast<tenseki::shell::CFindBar*>(o)) return false;
    if (o == this) return true;
    // qobject_cast, not a static cast: the filter also sees widgets that are
    // being destroyed, whose dynamic type is no longer QWidget.
    if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow()) return false;
  }
  return false;
}

bool CBookView::HasKeyboardFocus() const {
  QWidget* focus = QApplication::focusWidget();
  return focus && (focus == this || focus == focusProxy());
}

bool CBookView::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::RightButton || !IsOwnWidget(watched)) break;
      // The browser never sees a right press; a page gets the view's menu.
      if (!IsBlank()) ShowContextMenu();
      return true;
    }
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (!IsOwnWidget(watched) || !HasKeyboardFocus()) break;
      QKeySequence pressed(key->keyCombination());
      if (pressed == QKeySequence(Qt::CTRL | Qt::Key_A)) {
        if (!IsBlank()) SelectAll();
        return true;
      }
      // A command key arrives here only when the browser claimed it before the
      // window's shortcut could fire (F6 leaving the page): it runs its command.
      if (m_commandKeyHandler && m_commandKeys.contains(pressed) && m_commandKeyHandler(pressed))
        return true;
      break;
    }
    case QEvent::ShortcutOverride: {
      // The override goes to the page's focus object, which may lie inside the
      // browser's own scene rather than among the view's widgets. The window's
      // keys (copy above all) are left to its commands, so the browser cannot
      // copy past the limit; the event stays unaccepted, so the shortcut fires.
      if (!HasKeyboardFocus() || watched != QGuiApplication::focusObject()) break;
      auto* key = static_cast<QKeyEvent*>(event);
      QKeySequence pressed(key->keyCombination());
      if (m_commandKeys.contains(pressed)) {
        key->ignore();
        return true;
      }
      break;
    }
    default:
      break;
  }
  return QWebEngineView::eventFilter(watched, event);
}

bool CBookView::ShowContextMenu() {
  if (m_pContextMenu->isVisible()) m_pContextMenu->hide();
  m_pContextMenu->popup(QCursor::pos());
  return true;
}

void CBookView::CopySelection() {
  if (page()->selectedText().isEmpty()) {
    // Nothing selected: the browser copies nothing; the limit applies to what is there.
    ApplyCopyLimit();
    return;
  }
  FocusPage();
  m_bCopyPending = true;
  m_copyTimeout.start(2000);
  page()->triggerAction(QWebEnginePage::Copy);
}

void CBookView::ApplyCopyLimit() {
  m_bCopyPending = false;
  m_copyTimeout.stop();
  QClipboard* clipboard = QApplication::clipboard();
  const QMimeData* data = clipboard->mimeData();
  if (data && data->hasText()) {
    if (auto cut = shell::CutForCopy(data->text())) {
      clipboard->setText(*cut);  // every other format goes
      ShowNotice(shell::CopyCutNotice());
    }
  }
  emit CopyFinished();
}

void CBookView::ShowNotice(const QString& text) {
  m_pNotice->setText(text);
  const int margin = 12;
  const int w = qMin(width() - 2 * margin, 520);
  m_pNotice->setFixedWidth(qMax(w, 100));
  m_pNotice->adjustSize();
  m_pNotice->move((width() - m_pNotice->width()) / 2, height() - m_pNotice->height() - margin);
  m_pNotice->show();
  m_pNotice->raise();
  m_noticeTimer.start(6000);
}

QString CBookView::NoticeText() const { return m_pNotice->isVisible() ? m_pNotice->text() : QString(); }

void CBookView::FocusPage() {
  // The browser selects and copies in its focused frame only.
  QWidget* surface = focusProxy() ? focusProxy() : this;
  if (!surface->hasFocus()) surface->setFocus(Qt::OtherFocusReason);
}

void CBookView::SelectAll() {
  FocusPage();
  page()->triggerAction(QWebEnginePage::SelectAll);
}

QPrinter& CBookView::Printer() {
  if (!m_pPrinter) m_pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *m_pPrinter;
}

namespace {
// Refuses a window's close while busy is set.
class CCloseGuard : public QObject {
 public:
  explicit CCloseGuard(const bool& busy) : m_busy(busy) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close && m_busy) {
      event->ignore();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  const bool& m_busy;
};

// Marks a print dialog open for its lifetime.
class CPrintDialogScope {
 public:
  explicit CPrintDialogScope(bool& flag) : m_flag(flag) { m_flag = true; }
  ~CPrintDialogScope() { m_flag = false; }
  CPrintDialogScope(const CPrintDialogScope&) = delete;
  CPrintDialogScope& operator=(const CPrintDialogScope&) = delete;

 private:
  bool& m_flag;
};
}  // namespace

void CBookView::PrintPage() {
  if (IsPrintBusy()) return;
  QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (info.isNull()) {
    SavePdfInstead();
    return;
  }
  QPrinter& printer = Printer();
  printer.setOutputFormat(QPrinter::NativeFormat);
  printer.setPrinterName(info.printerName());
  m_bPrinting = true;
  print(&printer);
}

void CBookView::SavePdfInstead() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
  QString path = folder + QStringLiteral("/tenseki-") +
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                 QStringLiteral(".pdf");
  m_bPrinting = true;
  page()->printToPdf(
      [this, path](const QByteArray& pdf) {
        m_bPrinting = false;
        bool ok = !pdf.isEmpty() && platform::WriteFileSafely(path, pdf);
        platform::MessageBox(
            this, ok ? QStringLiteral("プリンターが見つからないため、PDF ファイルに保存しました。\n%1")
                           .arg(QDir::toNativeSeparators(path))
                     : QStringLiteral("プリンターが見つからず、PDF ファイルにも保存できませんでした。\n%1")
                           .arg(QDir::toNativeSeparators(path)));
        emit PrintDone(ok);
      },
      Printer().pageLayout());
}

void CBookView::PageSetup() {
  if (IsPrintBusy()) return;
  CPrintDialogScope open(m_bPrintDialogOpen);
  QPageSetupDialog dialog(&Printer(), this);
  dialog.exec();
}

void CBookView::PrintPreview() {
  if (IsPrintBusy()) return;
  CPrintDialogScope open(m_bPrintDialogOpen);
  // A printer of the preview's own, with the page setup chosen so far: the
  // preview paints into it while it lays out its pages.
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageLayout(Printer().pageLayout());
  QPrintPreviewDialog dialog(&printer, this);
  // Nor may the dialog close under the painting thread (a close from the
  // window manager is no user input): it closes once the paint is done.
  CCloseGuard guard(m_bPrinting);
  dialog.installEventFilter(&guard);
  connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this, &dialog](QPrinter* target) {
    if (m_bPrinting) return;  // the browser is still busy with the previous paint
    // The preview paints synchronously; the browser paints its pages on the
    // printer from a thread of its own, so this waits for it. Meanwhile neither
    // user input (a click on 縦 or 横 would lay the preview out again while the
    // thread paints into it) nor the preview's own painting (its old pages go
    // as the new ones begin) may run.
    QEventLoop loop;
    QMetaObject::Connection done =
        connect(this, &QWebEngineView::printFinished, &loop, &QEventLoop::quit);
    dialog.setUpdatesEnabled(false);
    m_bPrinting = true;
    print(target);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    disconnect(done);
    dialog.setUpdatesEnabled(true);
  });
  dialog.exec();
}

void CBookView::PrintWithDialog() {
  if (IsPrintBusy()) return;
  QPrinter& printer = Printer();
  {
    CPrintDialogScope open(m_bPrintDialogOpen);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
  }
  m_bPrinting = true;
  print(&printer);
}
