/*
 * Builds and runs the main window: a splitter with the panel in pane 0 and the reading view in
 * pane 1, the menus, the window-wide accelerator actions and the help window. Every menu item,
 * accelerator and key routed from the reading view ends in RunCommand, which looks up a Command in
 * m_commands by id, refreshes the enabling state and runs the command only when its rule allows. A
 * command must be registered with AddCommand before AddMenuItem or the accelerator table refers to
 * it. OnInitialUpdate must follow construction so that the reading view receives the finished key
 * list.
 */
#include "shell/mainfrm.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QShortcut>
#include <QUrl>
#include <QWebEngineView>

#include "platform/qt/platform.h"
#include "shell/bookview.h"
#include "shell/readeraids.h"
#include "shell/commands.h"
#include "shell/findbar.h"
#include "shell/splash.h"
#include "shell/st_splitterwnd.h"
#include "shell/xtoolbar.h"
#include "panel/leftform.h"

using namespace tenseki;

namespace {
// A function-local static, so the override exists before its first use and is shared by every
// CMainFrame; empty means the default companion path.
QString& CompanionOverride() {
  static QString path;
  return path;
}
}  // namespace

// Order matters here. The panes must exist before the menus' rules can reach them, and the
// commands must be registered before CreateToolBar looks up their actions. The reader aids come
// after the menus they add to.
CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent) {
  SetCaption(platform::ProductTitle());
  // The splash comes first; the panel opens the data set while it shows.
  CSplashWnd::ShowSplash(this);
  OnCreateClient();
  BuildMenus();
  BuildScholarTools();
  BuildAccelerators();
  CreateToolBar();
  m_pReaderAids = new tenseki::shell::CReaderAids(this);
  SetCaption(platform::ProductTitle());
  setAcceptDrops(true);
  CatchFolderDrops();
  // Two icon files go into one QIcon, and the platform picks the size it needs.
  QIcon icon(tenseki::shell::ResourcePath(tenseki::shell::IDI_SMALL));
  icon.addFile(tenseki::shell::ResourcePath(tenseki::shell::IDR_MAINFRAME));
  setWindowIcon(icon);
  // Toolbar buttons follow their enabling rules whenever the program goes idle.
  connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
          &CMainFrame::UpdateCommandUI);
}

namespace {
const QString kGeometryKey = QStringLiteral("Window/Geometry");
}

CMainFrame::~CMainFrame() {
  {
    // In its own block, so the profile handle ends right after the geometry is stored and before
    // any pane is torn down.
    auto profile = platform::Profile();
    profile->setValue(kGeometryKey, saveGeometry());
  }
  if (m_pReaderAids) m_pReaderAids->OnClosing();  // while the panes still show the position
  // The left pane is fetched before anything is deleted. Both pane pointers are cleared
  // afterwards, so later code sees null rather than deleted panes.
  QWidget* leftPane = m_wndSplitter ? m_wndSplitter->GetPane(0) : nullptr;
  if (m_wndSplitter) m_wndSplitter->CaptureSizes();
  // The panes go first: the panel closes the data set and deletes its page files.
  delete leftPane;
  delete m_pBookView;
  m_pLeftForm = nullptr;
  m_pBookView = nullptr;
  // Then the companion program; a missing one is not reported.
  platform::StartDetached(CompanionProgram());
  // Last the splitter, which writes its layout record.
  delete m_wndSplitter;
  m_wndSplitter = nullptr;
}

bool CMainFrame::RestoreWindowGeometry() {
  const QByteArray geometry = platform::Profile()->value(kGeometryKey).toByteArray();
  // An empty record returns false without calling restoreGeometry, which leaves the window at its
  // default size.
  return !geometry.isEmpty() && restoreGeometry(geometry);
}

QString CMainFrame::CompanionProgram() {
  // The test override wins over the per-platform default in the program folder.
  if (!CompanionOverride().isEmpty()) return CompanionOverride();
#ifdef Q_OS_WIN
  return platform::ProgramFolder() + QStringLiteral("/end.exe");
#else
  return platform::ProgramFolder() + QStringLiteral("/end");
#endif
}

void CMainFrame::SetCompanionProgramForTesting(const QString& path) { CompanionOverride() = path; }

void CMainFrame::OnCreateClient() {
  m_wndSplitter = new ST_SplitterWnd(0, this);
  QWidget* left = nullptr;
  m_pLeftForm = new CLeftForm(this, m_wndSplitter);
  left = m_pLeftForm;
  m_pBookView = new CBookView(m_wndSplitter);
  // The panel is passed first and the reading view second, which is why ReadingViewActive and
  // FocusKeywordField treat pane 0 as the panel and pane 1 as the reading view.
  m_wndSplitter->CreatePanes(left, m_pBookView, true);
  setCentralWidget(m_wndSplitter);
}

void CMainFrame::OnInitialUpdate() {
  // The panel's update runs before AttachScholarTools because that function hooks into the panel.
  m_pLeftForm->OnInitialUpdate();
  AttachScholarTools();
  m_pBookView->OnInitialUpdate();
  // The accelerators' keys and the menu items' own (Ctrl+Q, F1, ...); an
  // accelerator wins where both have a key (Ctrl+P prints with the dialog).
  QList<std::pair<QKeySequence, int>> keys;
  // Accelerators are listed before menu items, and the handler below returns on the first match.
  // So Ctrl+P, which both ID_FILE_PRINT and ID_PRINT hold, runs ID_FILE_PRINT.
  for (const auto& [id, actions] : m_accelerators)
    for (QAction* a : actions)
      for (const QKeySequence& k : a->shortcuts()) keys.append({k, id});
  for (const auto& [id, c] : m_commands)
    if (c.action)
      for (const QKeySequence& k : c.action->shortcuts()) keys.append({k, id});
  QList<QKeySequence> sequences;
  for (const auto& [k, id] : keys) sequences += k;
  m_pBookView->SetCommandKeys(sequences);
  // The key list is copied into the lambda, so the reading view does not see any shortcut added
  // after this call.
  m_pBookView->SetCommandKeyHandler([this, keys](const QKeySequence& key) {
    for (const auto& [k, id] : keys)
      if (k == key) return RunCommand(id);
    return false;
  });
  if (m_pReaderAids) m_pReaderAids->OnInitialUpdate();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // Hides the splash in case the window closes while it still shows; the close always goes ahead.
  HideSplashIfShown();
  event->accept();
}

// --- IReaderHost ---

void CMainFrame::Navigate2(const QString& address) {
  if (m_pBookView) m_pBookView->Navigate2(address);
  // The reader aids' trail is told about each navigation that passes through here.
  if (m_pReaderAids) m_pReaderAids->Trail()->Navigated();
}

void CMainFrame::SetCaption(const QString& text) {
  m_strCaption = text;
  UpdateTitle();
}

// --- Commands ---

void CMainFrame::AddCommand(int id, std::function<bool()> enabled, std::function<void()> run) {
  // operator[] creates the entry or reuses it. A second AddCommand for the same id replaces the
  // rules but keeps any action and checked rule already set.
  Command& c = m_commands[id];
  c.enabled = std::move(enabled);
  c.run = std::move(run);
}

QAction* CMainFrame::AddMenuItem(QMenu* menu, int id, const QString& text) {
  // at() throws for an id that has no command, so AddCommand must come first. A second menu item
  // for the same id reuses the same QAction, so both places share the enabled and checked state.
  Command& c = m_commands.at(id);
  if (!c.action) {
    c.action = new QAction(text, this);
    c.action->setData(id);
    c.action->setIconVisibleInMenu(false);
    connect(c.action, &QAction::triggered, this, [this, id] { RunCommand(id); });
  }
  menu->addAction(c.action);
  return c.action;
}

QAction* CMainFrame::Action(int id) const {
  auto it = m_commands.find(id);
  return it == m_commands.end() ? nullptr : it->second.action;
}

bool CMainFrame::IsCommandEnabled(int id) const {
  auto it = m_commands.find(id);
  // A command with no enabling rule counts as disabled, and so does an unknown id.
  return it != m_commands.end() && it->second.enabled && it->second.enabled();
}

bool CMainFrame::RunCommand(int id) {
  // Refreshing first makes the actions match the current state, even when a key arrives before the
  // loop has gone idle.
  UpdateCommandUI();
  if (!IsCommandEnabled(id)) return false;
  m_commands.at(id).run();
  return true;
}

// Runs on every aboutToBlock of the event loop and before each menu opens, so each enabling rule
// is asked very often and must be cheap.
void CMainFrame::UpdateCommandUI() {
  for (auto& [id, c] : m_commands) {
    bool on = c.enabled && c.enabled();
    if (c.action) {
      c.action->setEnabled(on);
      // The checked state is set only for commands that were given a checked rule.
      if (c.checked) c.action->setChecked(c.checked());
    }
    auto acc = m_accelerators.find(id);
    if (acc != m_accelerators.end())
      for (QAction* a : acc->second) a->setEnabled(on);
  }
}

bool CMainFrame::ReadingViewShowsPage() const { return m_pBookView && !m_pBookView->IsBlank(); }

bool CMainFrame::ReadingViewActive() const {
  // Pane 1 is the reading view, as OnCreateClient sets it.
  return m_wndSplitter && m_wndSplitter->GetActivePane() == 1;
}

void CMainFrame::BuildMenus() {
  auto always = [] { return true; };
  // page enables the commands that act on the shown page; a blank reading view disables them.
  auto page = [this] { return ReadingViewShowsPage(); };
  // No print path starts while another one's dialog or job is under way.
  auto printable = [this] { return ReadingViewShowsPage() && !m_pBookView->IsPrintBusy(); };

  AddCommand(ID_PRINT_SETUP, printable, [this] {
    // The active pane decides: page setup when the reading view is active, otherwise the print
    // preview.
    if (ReadingViewActive())
      m_pBookView->PageSetup();
    else
      m_pBookView->PrintPreview();
  });
  // Both routes print at once on the default printer.
  AddCommand(ID_PRINT, printable, [this] { m_pBookView->PrintPage(); });
  AddCommand(ID_APP_EXIT, always, [this] { close(); });
  AddCommand(ID_EDIT_COPY, page, [this] { m_pBookView->CopySelection(); });
  AddCommand(ID_SELECT_ALL, page, [this] { m_pBookView->SelectAll(); });
  AddCommand(ID_VIEW_TOOLBAR, always, [this] { ToggleToolBar(); });
  m_commands[ID_VIEW_TOOLBAR].checked = [this] { return ToolBarShown(); };
  AddCommand(ID_VIEW_STATUS_BAR, always, [] {});  // there is no status bar
  // Hides or shows pane 0, the panel, so the reading view can take the whole window.
  AddCommand(ID_VIEW_FULLSCREEN, always, [this] { m_wndSplitter->ToggleHiddenPane(0); });
  AddCommand(ID_PREV_PAGE, [this] { return CanPrevPage(); }, [this] { OnPrevPage(); });
  AddCommand(ID_NEXT_PAGE, [this] { return CanNextPage(); }, [this] { OnNextPage(); });
  AddCommand(ID_PREV_VOLUME, [this] { return CanPrevVolume(); }, [this] { OnPrevVolume(); });
  AddCommand(ID_NEXT_VOLUME, [this] { return CanNextVolume(); }, [this] { OnNextVolume(); });
  AddCommand(ID_PREV_HIT, [this] { return CanPrevHit(); }, [this] { OnPrevHit(); });
  AddCommand(ID_NEXT_HIT, [this] { return CanNextHit(); }, [this] { OnNextHit(); });
  AddCommand(ID_APP_ABOUT, always, [this] { OnAbout(); });
  AddCommand(ID_HELP_FILE, always, [this] { OnHelp(); });
  AddCommand(ID_FIND_KEYWORD, [this] { return HasKeywordField(); }, [this] { FocusKeywordField(); });

  QMenuBar* bar = menuBar();
  auto popup = [this, bar](const QString& title) {
    QMenu* menu = bar->addMenu(title);
    // Enabling rules are asked again before a menu opens.
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
    return menu;
  };
  QMenu* file = popup(QStringLiteral("ファイル(&F)"));
  AddCollectionItems(file);
  AddMenuItem(file, ID_PRINT_SETUP, QStringLiteral("印刷設定(&S)"));
  // Ctrl+P is shown here; the key itself opens the print dialog (ID_FILE_PRINT),
  // so the menu item's own shortcut never fires outside its menu.
  QAction* print = AddMenuItem(file, ID_PRINT, QStringLiteral("印刷(&P)"));
  print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  print->setShortcutContext(Qt::WidgetShortcut);
  AddMenuItem(file, ID_APP_EXIT, QStringLiteral("終了(&X)"))
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  QMenu* edit = popup(QStringLiteral("編集(&E)"));
  AddMenuItem(edit, ID_EDIT_COPY, QStringLiteral("コピー(&C)"));
  AddMenuItem(edit, ID_SELECT_ALL, QStringLiteral("すべて選択(&A)"));
  edit->addSeparator();
  AddMenuItem(edit, ID_FIND_KEYWORD, QStringLiteral("検索語の入力(&F)"))
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  QMenu* view = popup(QStringLiteral("表示(&V)"));
  // Made checkable so that the checked rule set on ID_VIEW_TOOLBAR shows in the menu.
  AddMenuItem(view, ID_VIEW_TOOLBAR, QStringLiteral("ツールバー(&T)"))->setCheckable(true);
  AddMenuItem(view, ID_VIEW_STATUS_BAR, QStringLiteral("状態バー(&S)"));
  AddMenuItem(view, ID_VIEW_FULLSCREEN, QStringLiteral("全表示(&p)"));
  QMenu* list = popup(QStringLiteral("一覧(&L)"));
  AddMenuItem(list, ID_PREV_PAGE, QStringLiteral("上の頁へ(&P)"));
  AddMenuItem(list, ID_NEXT_PAGE, QStringLiteral("次の頁へ(&N)"));
  list->addSeparator();
  AddMenuItem(list, ID_PREV_VOLUME, QStringLiteral("上の巻へ"));
  AddMenuItem(list, ID_NEXT_VOLUME, QStringLiteral("次の巻へ"));
  list->addSeparator();
  AddMenuItem(list, ID_PREV_HIT, QStringLiteral("上の検索結果"));
  AddMenuItem(list, ID_NEXT_HIT, QStringLiteral("次の検索結果"));
  QMenu* help = popup(QStringLiteral("ヘルプ(&H)"));
  AddMenuItem(help, ID_APP_ABOUT, QStringLiteral("バージョン(&A)..."));
  AddMenuItem(help, ID_HELP_FILE, QStringLiteral("ヘルプ"))->setShortcut(QKeySequence(Qt::Key_F1));
}

void CMainFrame::BuildAccelerators() {
  // never keeps a command permanently disabled.
  auto never = [] { return false; };
  // Print with the dialog (Ctrl+P), from either pane, while a page shows.
  AddCommand(ID_FILE_PRINT, [this] { return ReadingViewShowsPage() && !m_pBookView->IsPrintBusy(); },
             [this] { m_pBookView->PrintWithDialog(); });
  // F10 opens the first menu, as on other desktops; the arrows reach the rest
  // (一覧 has no mnemonic).
  AddCommand(ID_MENU_BAR, [this] { return !menuBar()->actions().isEmpty(); }, [this] {
    menuBar()->setFocus(Qt::ShortcutFocusReason);
    // Activating the first action opens that menu; the enabling rule above ensures such an action
    // exists.
    menuBar()->setActiveAction(menuBar()->actions().first());
  });
  AddCommand(ID_NEXT_PANE, [] { return true; }, [this] { m_wndSplitter->ActivateNextPane(false); });
  AddCommand(ID_PREV_PANE, [] { return true; }, [this] { m_wndSplitter->ActivateNextPane(true); });
  // The standard cut, paste, undo, new and save keys have no command here: they
  // stay disabled, so the key reaches the focused control (an edit pastes).
  // Ctrl+O belongs to コレクションを開く.
  for (int id : {ID_EDIT_CUT, ID_EDIT_PASTE, ID_EDIT_UNDO, ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE})
    AddCommand(id, never, [] {});

  // Several keys may map to one id. Each key gets its own action under m_accelerators[id], and
  // UpdateCommandUI enables or disables all of them together.
  const std::pair<int, QKeySequence> table[] = {
      {ID_EDIT_COPY, QKeySequence(Qt::CTRL | Qt::Key_C)},
      {ID_EDIT_COPY, QKeySequence(Qt::CTRL | Qt::Key_Insert)},
      {ID_NEXT_HIT, QKeySequence(Qt::Key_F3)},
      {ID_PREV_HIT, QKeySequence(Qt::ALT | Qt::Key_F3)},
      {ID_NEXT_PANE, QKeySequence(Qt::Key_F6)},
      {ID_PREV_PANE, QKeySequence(Qt::SHIFT | Qt::Key_F6)},
      {ID_FILE_PRINT, QKeySequence(Qt::CTRL | Qt::Key_P)},
      {ID_MENU_BAR, QKeySequence(Qt::Key_F10)},
      {ID_EDIT_CUT, QKeySequence(Qt::CTRL | Qt::Key_X)},
      {ID_EDIT_CUT, QKeySequence(Qt::SHIFT | Qt::Key_Delete)},
      {ID_EDIT_PASTE, QKeySequence(Qt::CTRL | Qt::Key_V)},
      {ID_EDIT_PASTE, QKeySequence(Qt::SHIFT | Qt::Key_Insert)},
      {ID_EDIT_UNDO, QKeySequence(Qt::CTRL | Qt::Key_Z)},
      {ID_EDIT_UNDO, QKeySequence(Qt::ALT | Qt::Key_Backspace)},
      {ID_FILE_NEW, QKeySequence(Qt::CTRL | Qt::Key_N)},
      {ID_FILE_SAVE, QKeySequence(Qt::CTRL | Qt::Key_S)},
  };
  for (const auto& [id, key] : table) {
    // Kept apart from the menu items, so the menus show their texts exactly.
    auto* a = new QAction(this);
    a->setShortcut(key);
    // WindowShortcut lets the key work from either pane while the main window is active.
    a->setShortcutContext(Qt::WindowShortcut);
    a->setData(id);
    connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
    addAction(a);
    m_accelerators[id].append(a);
  }
}

bool CMainFrame::HasKeywordField() const {
  return m_pLeftForm && m_pLeftForm->HasKeywordField();
}

void CMainFrame::FocusKeywordField() {
  if (m_pLeftForm) {
    // A panel hidden by the full-view command is shown again first, because a hidden widget cannot
    // take focus.
    if (m_wndSplitter->GetPane(0)->isHidden()) m_wndSplitter->ToggleHiddenPane(0);
    m_wndSplitter->SetActivePane(0);
    m_pLeftForm->FocusKeywordField();
  }
}

void CMainFrame::OnHelp() {
  auto profile = platform::Profile();
  // A Help/File value in the profile replaces the default help.html in the program folder.
  QString path = profile->value(QStringLiteral("Help/File"),
                                platform::ProgramFolder() + QStringLiteral("/help/help.html"))
                     .toString();
  QFileInfo file(path);
  // A missing path, a directory or an unreadable file gets a message instead; exists() chooses
  // which of the two reasons is shown.
  if (!file.isFile() || !file.isReadable()) {
    platform::MessageBox(this, QStringLiteral("ヘルプを開けませんでした。\n%1\n%2")
                                   .arg(QDir::toNativeSeparators(path),
                                        file.exists() ? QStringLiteral("ファイルを読めません。")
                                                      : QStringLiteral("ファイルがありません。")));
    return;
  }
  // A window of the reader's own: no web browser needs to be installed.
  if (!m_pHelpView) {
    m_pHelpView = new QWebEngineView(this);
    m_pHelpView->setWindowFlag(Qt::Window);
    m_pHelpView->setAttribute(Qt::WA_DeleteOnClose);
    m_pHelpView->setWindowTitle(QStringLiteral("ヘルプ"));
    m_pHelpView->resize(900, 700);
    // Esc closes the find bar, else the window; Ctrl+W closes; Ctrl+F and F3 find.
    auto* find = new shell::CFindBar(m_pHelpView);
    QWebEngineView* help = m_pHelpView;
    // Each shortcut is a child of the help window with a window context, so the keys act only
    // while that window is active and go away with it.
    auto key = [help](const QKeySequence& k, std::function<void()> run) {
      auto* shortcut = new QShortcut(k, help);
      shortcut->setContext(Qt::WindowShortcut);
      QObject::connect(shortcut, &QShortcut::activated, help, std::move(run));
    };
    key(QKeySequence(Qt::Key_Escape), [help, find] {
      if (find->isVisible())
        find->Close();
      else
        help->close();
    });
    key(QKeySequence(Qt::CTRL | Qt::Key_W), [help] { help->close(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_F), [find] { find->Open(); });
    key(QKeySequence(Qt::Key_F3), [find] { find->isVisible() ? find->Find(false) : find->Open(); });
    key(QKeySequence(Qt::SHIFT | Qt::Key_F3), [find] { find->isVisible() ? find->Find(true) : find->Open(); });
  }
  // The file is loaded on every call, so reopening Help shows the current file; raise and
  // activateWindow bring an existing window to the front.
  m_pHelpView->load(QUrl::fromLocalFile(file.absoluteFilePath()));
  m_pHelpView->show();
  m_pHelpView->raise();
  m_pHelpView->activateWindow();
}
