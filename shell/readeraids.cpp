/*
 * Adds the reader's aids to the main window: reading style (vertical text, zoom, typeface, theme),
 * bookmarks, saved searches, back and forward, find in page, character info and restoring the last
 * position. The constructor registers commands through the frame's AddCommand and then places them
 * in menus that it looks up by exact title, so each menu must already be on the bar when its items
 * are added. OnInitialUpdate runs afterwards to hook up the panel's history, the context menu and
 * the welcome page. A position is a catalogue slot and a page; volumes are also kept as a
 * backslash-joined path of node names, so bookmarks and the last position can be found again after
 * slot numbers shift.
 */
#include "shell/readeraids.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <functional>
#include <initializer_list>
#include <utility>

#include "panel/history.h"
#include "panel/keywordinput.h"
#include "panel/leftform.h"
#include "platform/qt/platform.h"
#include "shell/bookmarkdlg.h"
#include "shell/bookview.h"
#include "shell/charinfo.h"
#include "shell/mainfrm.h"
#include "shell/collection.h"
#include "shell/preferencesdlg.h"
#include "shell/welcome.h"
#include "shell/readercommands.h"
#include "shell/scrolltoolbar.h"

namespace tenseki::shell {

namespace {
// Prefix for the profile keys of the reading position and the restore option.
const QString kReading = QStringLiteral("Reading/");
// Cap on how many characters PickCharacter takes from a selection.
constexpr int kMaxPickedChars = 20;

QString PlaceText(const QString& volumePath, int32_t page) {
  QString place = volumePath;
  place.replace(QLatin1Char('\\'), QStringLiteral(" › "));
  return place + QStringLiteral("　%1頁").arg(page);
}

// The typeface and text size of the reading view; false when cancelled.
bool AskFont(QWidget* parent, ReadingStyle& style) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("readingFont"));
  dialog.setWindowTitle(QStringLiteral("書体と文字の大きさ"));
  auto* form = new QFormLayout(&dialog);
  auto* ownFamily = new QCheckBox(QStringLiteral("頁の書体のまま"), &dialog);
  ownFamily->setObjectName(QStringLiteral("ownFamily"));
  auto* family = new QFontComboBox(&dialog);
  family->setObjectName(QStringLiteral("family"));
  family->setWritingSystem(QFontDatabase::TraditionalChinese);
  if (!style.fontFamily.isEmpty()) family->setCurrentFont(QFont(style.fontFamily));
  // An empty fontFamily means the page's own typeface, shown by checking the box and disabling the
  // family combo.
  ownFamily->setChecked(style.fontFamily.isEmpty());
  family->setEnabled(!ownFamily->isChecked());
  QObject::connect(ownFamily, &QCheckBox::toggled, family,
                   [family](bool on) { family->setEnabled(!on); });
  auto* size = new QSpinBox(&dialog);
  size->setObjectName(QStringLiteral("size"));
  size->setRange(ReadingStyle::kMinFontPixels - 1, ReadingStyle::kMaxFontPixels);
  size->setSpecialValueText(QStringLiteral("頁の大きさのまま"));
  size->setSuffix(QStringLiteral(" px"));
  size->setValue(style.fontPixels > 0 ? style.fontPixels : ReadingStyle::kMinFontPixels - 1);
  form->addRow(ownFamily);
  form->addRow(QStringLiteral("書体："), family);
  form->addRow(QStringLiteral("文字の大きさ："), size);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
  form->addRow(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // On cancel it returns before touching style, so the caller's copy keeps its values.
  if (dialog.exec() != QDialog::Accepted) return false;
  // A checked box clears fontFamily; the spin box's special lowest value becomes fontPixels 0.
  style.fontFamily = ownFamily->isChecked() ? QString() : family->currentFont().family();
  style.fontPixels = size->value() >= ReadingStyle::kMinFontPixels ? size->value() : 0;
  return true;
}
}  // namespace

// The styler is created on the book view and given the saved style before any command is
// registered, because the checked tests read m_pStyler->Style(). The Add calls that follow append
// menu items in call order, and AddSavedSearchItems adds items only if a 研究 menu already exists.
CReaderAids::CReaderAids(CMainFrame* frame)
    : QObject(frame),
      m_pFrame(frame),
      m_bookmarks(CBookmarkFile::DefaultPath()),
      m_searches(CSavedSearchFile::DefaultPath()) {
  m_pStyler = new CReadingStyler(frame->m_pBookView);
  m_pStyler->Apply(ReadingStyle::Load());
  m_bRestoreAtStart =
      platform::Profile()->value(kReading + QStringLiteral("RestoreLastPosition"), false).toBool();
  AddCommands();
  AddMenuItems();
  AddViewKeys();
  AddViewOptionItems();
  AddSavedSearchItems();
  AddTrail();
  AddFindBar();
}

// May return null; every caller in this class checks before use.
CLeftForm* CReaderAids::Panel() const { return m_pFrame->m_pLeftForm; }

// Matches the full action text including its mnemonic, e.g. "表示(&V)"; a menu under any other title
// is not found, and its items are skipped.
QMenu* CReaderAids::Menu(const QString& title) const {
  for (QAction* a : m_pFrame->menuBar()->actions())
    if (a->menu() && a->text() == title) return a->menu();
  return nullptr;
}

// A blank view gives an empty string, which keeps the pick-character command disabled.
QString CReaderAids::SelectedText() const {
  CBookView* view = m_pFrame->m_pBookView;
  return view && !view->IsBlank() ? view->page()->selectedText() : QString();
}

void CReaderAids::AddCommands() {
  CMainFrame* f = m_pFrame;
  auto always = [] { return true; };
  f->AddCommand(ID_VIEW_VERTICAL, always, [this] {
    ReadingStyle s = m_pStyler->Style();
    s.vertical = !s.vertical;
    SetStyle(s);
  });
  f->m_commands[ID_VIEW_VERTICAL].checked = [this] { return m_pStyler->Style().vertical; };
  // The zoom commands are enabled only below 300 and above 50 percent; the reset is always
  // enabled.
  f->AddCommand(
      ID_VIEW_ZOOM_IN, [this] { return m_pStyler->Style().zoomPercent < 300; },
      [this] { Zoom(1); });
  f->AddCommand(
      ID_VIEW_ZOOM_OUT, [this] { return m_pStyler->Style().zoomPercent > 50; },
      [this] { Zoom(-1); });
  f->AddCommand(ID_VIEW_ZOOM_RESET, always, [this] { Zoom(0); });
  f->AddCommand(ID_VIEW_FONT, always, [this] { ChooseFont(); });
  // Exclusive style choices, each checked while the style has it.
  auto choice = [this, f, always](int id, std::function<void(ReadingStyle&)> set,
                                  std::function<bool(const ReadingStyle&)> has) {
    f->AddCommand(id, always, [this, set] {
      ReadingStyle s = m_pStyler->Style();
      set(s);
      SetStyle(s);
    });
    f->m_commands[id].checked = [this, has] { return has(m_pStyler->Style()); };
  };
  // Each pass registers one command of the pair. For dark = true, ID_VIEW_THEME_DARK sets s.dark
  // to true and is checked while s.dark is true, so exactly one of the pair is checked.
  for (bool dark : {false, true})
    choice(
        dark ? ID_VIEW_THEME_DARK : ID_VIEW_THEME_LIGHT, [dark](ReadingStyle& s) { s.dark = dark; },
        [dark](const ReadingStyle& s) { return s.dark == dark; });
  for (bool serif : {false, true})
    choice(
        serif ? ID_VIEW_TYPEFACE_SERIF : ID_VIEW_TYPEFACE_SANS,
        [serif](ReadingStyle& s) { s.serif = serif; },
        [serif](const ReadingStyle& s) { return s.serif == serif; });
  // Slot 0 means CurrentPosition found no volume and page, so there is nothing to bookmark.
  f->AddCommand(
      ID_BOOKMARK_ADD, [this] { return CurrentPosition().slot != 0; }, [this] { AddBookmark(); });
  f->AddCommand(ID_BOOKMARK_LIST, always, [this] { ShowBookmarkList(); });
  f->AddCommand(ID_RESTORE_POSITION, always, [this] { SetRestoreAtStart(!m_bRestoreAtStart); });
  f->m_commands[ID_RESTORE_POSITION].checked = [this] { return m_bRestoreAtStart; };
  // The run lambda uses m_pHistory without a check, so this test has to keep requiring an existing
  // history with entries; m_pHistory exists only after OnInitialUpdate.
  f->AddCommand(
      ID_CLEAR_HISTORY, [this] { return m_pHistory && !m_pHistory->Entries().empty(); },
      [this] { m_pHistory->Clear(); });
  f->AddCommand(
      ID_PICK_CHARACTER, [this] { return !SelectedText().isEmpty(); }, [this] { PickCharacter(); });
  f->AddCommand(ID_CHAR_INFO, always, [this] { ShowCharacterInfo(); });
}

void CReaderAids::AddMenuItems() {
  CMainFrame* f = m_pFrame;
  if (QMenu* view = Menu(QStringLiteral("表示(&V)"))) {
    view->addSeparator();
    f->AddMenuItem(view, ID_VIEW_VERTICAL, QStringLiteral("縦書き(&W)"))->setCheckable(true);
    // Text after the tab only shows the key in the menu; the keys themselves are bound in
    // AddViewKeys.
    f->AddMenuItem(view, ID_VIEW_ZOOM_IN, QStringLiteral("文字を大きく(&L)\t+"));
    f->AddMenuItem(view, ID_VIEW_ZOOM_OUT, QStringLiteral("文字を小さく(&M)\t-"));
    f->AddMenuItem(view, ID_VIEW_ZOOM_RESET, QStringLiteral("標準の大きさ(&R)\t0"));
    f->AddMenuItem(view, ID_VIEW_FONT, QStringLiteral("書体と文字の大きさ(&F)..."));
    // Exclusive choices: light or dark, sans or serif.
    auto group = [this, f, view](std::initializer_list<std::pair<int, QString>> items) {
      view->addSeparator();
      auto* actions = new QActionGroup(this);
      for (const auto& [id, text] : items) {
        QAction* a = f->AddMenuItem(view, id, text);
        a->setCheckable(true);
        actions->addAction(a);
      }
    };
    group({{ID_VIEW_THEME_LIGHT, QStringLiteral("明るい配色(&H)")},
           {ID_VIEW_THEME_DARK, QStringLiteral("暗い配色(&D)")}});
    group({{ID_VIEW_TYPEFACE_SANS, QStringLiteral("ゴシック体(&G)")},
           {ID_VIEW_TYPEFACE_SERIF, QStringLiteral("明朝体(&N)")}});
  }
  if (QMenu* list = Menu(QStringLiteral("一覧(&L)"))) {
    list->addSeparator();
    f->AddMenuItem(list, ID_BOOKMARK_ADD, QStringLiteral("しおりを挟む(&B)..."));
    f->AddMenuItem(list, ID_BOOKMARK_LIST, QStringLiteral("しおりの一覧(&K)..."));
    list->addSeparator();
    f->AddMenuItem(list, ID_RESTORE_POSITION, QStringLiteral("起動時に前回の頁を開く(&R)"))
        ->setCheckable(true);
    f->AddMenuItem(list, ID_CLEAR_HISTORY, QStringLiteral("検索履歴を消す(&H)"));
  }
  if (QMenu* edit = Menu(QStringLiteral("編集(&E)"))) {
    edit->addSeparator();
    f->AddMenuItem(edit, ID_PICK_CHARACTER, QStringLiteral("選んだ字を検索語に入れる(&W)"));
    f->AddMenuItem(edit, ID_CHAR_INFO, QStringLiteral("文字情報(&I)..."));
  }
}

void CReaderAids::AddTrail() {
  CMainFrame* f = m_pFrame;
  m_pTrail = new CReadingTrail(f, this);
  f->AddCommand(ID_NAV_BACK, [this] { return m_pTrail->CanGoBack(); }, [this] { m_pTrail->GoBack(); });
  f->AddCommand(ID_NAV_FORWARD, [this] { return m_pTrail->CanGoForward(); },
                [this] { m_pTrail->GoForward(); });
  QAction* back = nullptr;
  QAction* forward = nullptr;
  if (QMenu* list = Menu(QStringLiteral("一覧(&L)"))) {
    list->addSeparator();
    back = f->AddMenuItem(list, ID_NAV_BACK, QStringLiteral("戻る(&U)"));
    forward = f->AddMenuItem(list, ID_NAV_FORWARD, QStringLiteral("進む(&O)"));
  }
  // Alt+Left and Alt+Right act anywhere in the window.
  const std::pair<int, QKeySequence> keys[] = {{ID_NAV_BACK, QKeySequence(Qt::ALT | Qt::Key_Left)},
                                               {ID_NAV_FORWARD, QKeySequence(Qt::ALT | Qt::Key_Right)}};
  for (const auto& [id, key] : keys) {
    // A separate action added to the frame holds the working shortcut and runs the command through
    // RunCommand, so the command's enable test still applies; it is also recorded under the id in
    // m_accelerators.
    auto* a = new QAction(f);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    a->setData(id);
    connect(a, &QAction::triggered, this, [f, id] { f->RunCommand(id); });
    f->addAction(a);
    f->m_accelerators[id].append(a);
    // Giving the menu item a window-wide shortcut as well would make two actions claim the same
    // key at once.
    if (QAction* item = f->Action(id)) {
      item->setShortcut(key);
      item->setShortcutContext(Qt::WidgetShortcut);  // shown in the menu; the key is the action above
    }
  }
  // Icons and toolbar buttons are added only when both menu items were created and a toolbar
  // exists.
  if (back && forward && f->m_wndToolBar) {
    back->setIcon(f->style()->standardIcon(QStyle::SP_ArrowBack));
    forward->setIcon(f->style()->standardIcon(QStyle::SP_ArrowForward));
    back->setToolTip(QStringLiteral("戻る (Alt+←)"));
    forward->setToolTip(QStringLiteral("進む (Alt+→)"));
    // head is null on an empty toolbar, and the actions are then appended. Otherwise back, forward
    // and the separator end up before the old first item, because the separator, inserted while
    // the list is built, is moved behind forward.
    QAction* head = f->m_wndToolBar->actions().value(0);
    f->m_wndToolBar->insertActions(head, {back, forward, f->m_wndToolBar->insertSeparator(head)});
  }
}

void CReaderAids::AddFindBar() {
  CMainFrame* f = m_pFrame;
  m_pFindBar = new CFindBar(f->m_pBookView);
  // Variants as the search panel's check box has them now.
  m_pFindBar->SetExpander([this](char32_t cp) {
    CLeftForm* panel = Panel();
    std::vector<char32_t> also;
    // Returns an empty list without a panel or check box, or with the box unchecked, so find in
    // page then matches only the typed character; otherwise it adds DescribeCharacter's finds for
    // that character.
    if (!panel || !panel->m_chkVariants || !panel->m_chkVariants->isChecked()) return also;
    for (uint32_t v : DescribeCharacter(panel->Index(), cp).finds) also.push_back(char32_t(v));
    return also;
  });
  f->AddCommand(ID_PREFERENCES, [] { return true; }, [this] { ShowPreferences(); });
  // Find in page is enabled only while the reading view shows a page.
  f->AddCommand(ID_FIND_IN_PAGE, [f] { return f->ReadingViewShowsPage(); }, [this] { m_pFindBar->Open(); });
  if (QMenu* edit = Menu(QStringLiteral("編集(&E)"))) {
    QAction* item = f->AddMenuItem(edit, ID_FIND_IN_PAGE, QStringLiteral("頁内を検索(&G)..."));
    item->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    edit->addSeparator();
    f->AddMenuItem(edit, ID_PREFERENCES, QStringLiteral("設定(&O)..."));
  }
}

// The dialog gets the current style; its two search boxes are then set from the panel's own boxes.
// After OK, the style goes through SetStyle and the panel's boxes take the dialog's values. Cancel
// changes nothing here, and the variants box is not copied in either direction.
void CReaderAids::ShowPreferences() {
  CPreferencesDlg dialog(m_pStyler->Style(), m_pFrame);
  // The search tab's own check boxes say what is in force now.
  CLeftForm* panel = Panel();
  // Each pair is a live panel box and the matching dialog box; a null live box is skipped in both
  // loops.
  const std::pair<QCheckBox*, QCheckBox*> options[] = {
      {panel ? panel->m_chkNoCross : nullptr, dialog.NoCrossPunctuation()},
      {panel ? panel->m_chkWithinPiece : nullptr, dialog.WithinPiece()}};
  for (const auto& [live, box] : options)
    if (live) box->setChecked(live->isChecked());
  if (dialog.exec() != QDialog::Accepted) return;
  SetStyle(dialog.Style());
  for (const auto& [live, box] : options)
    if (live) live->setChecked(box->isChecked());
}

void CReaderAids::AddViewOptionItems() {
  CMainFrame* f = m_pFrame;
  m_pViewOptions = new CViewOptions(f);
  auto always = [] { return true; };
  const std::pair<int, ViewForm> forms[] = {{ID_VIEW_FORM_STORED, ViewForm::Stored},
                                           {ID_VIEW_FORM_TRADITIONAL, ViewForm::Traditional},
                                           {ID_VIEW_FORM_JAPANESE, ViewForm::Japanese}};
  // Each form gets a command that sets it and is checked while Forms().Form() equals it.
  for (const auto& [id, form] : forms) {
    f->AddCommand(id, always, [this, form] { m_pViewOptions->SetForm(form); });
    f->m_commands[id].checked = [this, form] { return m_pViewOptions->Forms().Form() == form; };
  }
  f->AddCommand(ID_VIEW_PUNCTUATION, always,
                [this] { m_pViewOptions->SetPunctuation(!m_pViewOptions->Forms().Punctuation()); });
  f->m_commands[ID_VIEW_PUNCTUATION].checked = [this] { return m_pViewOptions->Forms().Punctuation(); };
  // The commands stay registered without a 表示 menu; only the menu items are skipped.
  QMenu* view = Menu(QStringLiteral("表示(&V)"));
  if (!view) return;
  view->addSeparator();
  auto* group = new QActionGroup(this);
  const QString texts[] = {QStringLiteral("原文のまま(&O)"), QStringLiteral("繁体字(&K)"),
                           QStringLiteral("日本の字体 (新字体)(&J)")};
  // texts[k] labels forms[k], so the two arrays must keep the same order and length.
  for (int k = 0; k < 3; ++k) {
    QAction* a = f->AddMenuItem(view, forms[k].first, texts[k]);
    a->setCheckable(true);
    group->addAction(a);
  }
  f->AddMenuItem(view, ID_VIEW_PUNCTUATION, QStringLiteral("句読点を表示(&U)"))->setCheckable(true);
}

void CReaderAids::AddSavedSearchItems() {
  CMainFrame* f = m_pFrame;
  auto hasPanel = [this] { return Panel() != nullptr; };
  // Saving is enabled only with a panel whose query has keywords, which the run lambda relies on
  // when it dereferences Panel().
  f->AddCommand(ID_SEARCH_SAVE, [this] { return Panel() && !Panel()->Query().keywords.isEmpty(); },
                [this, f] { SaveLastSearch(f, m_searches, *Panel()); });
  f->AddCommand(ID_SEARCH_SAVED, hasPanel, [this] { ShowSavedSearches(); });
  if (QMenu* menu = Menu(QStringLiteral("研究(&R)"))) {
    menu->addSeparator();
    f->AddMenuItem(menu, ID_SEARCH_SAVE, QStringLiteral("検索を保存(&A)..."));
    f->AddMenuItem(menu, ID_SEARCH_SAVED, QStringLiteral("保存した検索(&L)..."));
  }
}

void CReaderAids::ShowSavedSearches() {
  if (!Panel()) return;
  // The dialog is built once and kept, and the search file is prepared only then; its run callback
  // checks Panel() again each time it runs.
  if (!m_pSearchList) {
    PrepareSavedSearchFile(m_pFrame, m_searches);
    m_pSearchList = new CSavedSearchDlg(
        m_searches, [this](const SavedSearch& s) { return Panel() && RunSavedSearch(*Panel(), s); },
        m_pFrame);
  }
  m_pSearchList->show();
  m_pSearchList->raise();
  m_pSearchList->activateWindow();
}

void CReaderAids::AddViewKeys() {
  // Keys of the reading view alone, none with the Control key (the view keeps that
  // for its copy hint) and none from the window's accelerator table.
  const std::pair<int, QKeySequence> keys[] = {
      {ID_VIEW_ZOOM_IN, QKeySequence(Qt::Key_Plus)},
      {ID_VIEW_ZOOM_IN, QKeySequence(Qt::Key_Equal)},
      {ID_VIEW_ZOOM_OUT, QKeySequence(Qt::Key_Minus)},
      {ID_VIEW_ZOOM_RESET, QKeySequence(Qt::Key_0)},
  };
  for (const auto& [id, key] : keys) {
    // The actions belong to the book view with WidgetWithChildrenShortcut, so the keys work only
    // while focus is in the view or its children; + and = both zoom in.
    auto* a = new QAction(m_pFrame->m_pBookView);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    a->setData(id);
    connect(a, &QAction::triggered, this, [this, id] { m_pFrame->RunCommand(id); });
    m_pFrame->m_pBookView->addAction(a);
  }
}

void CReaderAids::OnInitialUpdate() {
  if (CLeftForm* panel = Panel()) {
    // 異体字の関連 as the settings ask at start.
    if (panel->m_chkVariants) {
      // Sets the variants box from the profile's start value, then calls the panel's
      // UpdateData(true).
      panel->m_chkVariants->setChecked(SearchPreferences::Load().variantsAtStart);
      panel->UpdateData(true);
    }
    m_pHistory = new panel::CKeywordHistory(panel);
    // Each hit page the panel shows moves the reading position through FollowHitPage.
    connect(panel, &CLeftForm::HitPageShown, this, &CReaderAids::FollowHitPage);
  }
  ExtendContextMenu();
  AttachWelcomePage();
  // The last position is restored only when the option is on.
  if (RestoreAtStart()) RestoreLastPosition();
}

WelcomeFacts CReaderAids::Welcome() const {
  WelcomeFacts facts;
  const CLeftForm* f = Panel();
  facts.collection = m_pFrame->CollectionTitle();
  facts.open = f && f->Index().IsOpen();
  if (f)
    for (int32_t s = 1; s <= f->EntryCount() && s < int32_t(f->Catalogue().size()); ++s) {
      const CatalogueEntry& e = f->Entry(s);
      if (e.level == 1) ++facts.categories;
      if (e.level == 2) ++facts.books;
      if (e.level == 3) {
        ++facts.volumes;
        facts.pages += e.docNo;
      }
    }
  if (m_pHistory)
    for (const panel::SearchHistoryEntry& e : m_pHistory->Entries()) {
      // At most 8 recent searches, taken in the order Entries() returns them.
      if (facts.recentSearches.size() == 8) break;
      facts.recentSearches << e.keyword;
    }
  const QString open = QDir::cleanPath(platform::DataFolder());
  for (const QString& folder : CRecentCollections::Load())
    if (QDir::cleanPath(folder) != open && facts.recentCollections.size() < 5)
      facts.recentCollections << folder;
  facts.examples = WelcomeExamples();
  return facts;
}

void CReaderAids::AttachWelcomePage() {
  CBookView* view = m_pFrame->m_pBookView;
  // The page's HTML comes from a lambda, so it is built from the current facts when the view asks
  // for it.
  view->SetWelcomePage([this] { return WelcomeHtml(Welcome()); }, WelcomeBase());
  connect(view, &CBookView::WelcomeLink, this, [this](const QUrl& url) {
    const QUrlQuery query(url);
    // A search link takes its keywords from the link, but the scope from the panel's current query
    // and variants from its check box (true without one), then fills the panel and runs the
    // search. Without a panel, the link is checked for a collection instead.
    if (query.hasQueryItem(QStringLiteral("search")) && Panel()) {
      CLeftForm::Request r;
      r.keywords = query.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded);
      r.scope = Panel()->Query().scope;  // the text part chosen now
      r.variants = Panel()->m_chkVariants ? Panel()->m_chkVariants->isChecked() : true;
      Panel()->FillRequest(r);
      Panel()->OnSearch();
    } else if (query.hasQueryItem(QStringLiteral("collection"))) {
      m_pFrame->OpenCollection(query.queryItemValue(QStringLiteral("collection"), QUrl::FullyDecoded));
    }
  });
  if (view->IsBlank()) view->Navigate2(QStringLiteral("about:blank"));
}

void CReaderAids::ExtendContextMenu() {
  QMenu* menu = m_pFrame->m_pBookView->ContextMenu();
  if (!menu) return;
  menu->addSeparator();
  // Adds the frame's own actions, so these items share enabling and run the same commands; an id
  // without an action is skipped.
  for (int id : {ID_PICK_CHARACTER, ID_CHAR_INFO, ID_BOOKMARK_ADD})
    if (QAction* a = m_pFrame->Action(id)) menu->addAction(a);
  // After the view's own handler, which enables every item of its menu alike.
  connect(menu, &QMenu::aboutToShow, m_pFrame, &CMainFrame::UpdateCommandUI);
}

void CReaderAids::OnClosing() {
  m_pTrail->Clear();  // the places belong to the collection open now
  // The three modeless dialogs are deleted before the position is stored.
  if (m_pBookmarkList) delete m_pBookmarkList;
  if (m_pCharInfo) delete m_pCharInfo;
  if (m_pSearchList) delete m_pSearchList;
  const Position p = CurrentPosition();
  // Without a position nothing is written, and the previously stored position stays.
  if (p.slot == 0) return;
  auto profile = platform::Profile();
  // Slot, page and volume path are stored together, so RestoreLastPosition can still find the
  // volume if slot numbers change.
  profile->setValue(kReading + QStringLiteral("LastSlot"), p.slot);
  profile->setValue(kReading + QStringLiteral("LastPage"), p.page);
  profile->setValue(kReading + QStringLiteral("LastVolume"), VolumePath(p.slot));
}

void CReaderAids::SetRestoreAtStart(bool on) {
  m_bRestoreAtStart = on;
  platform::Profile()->setValue(kReading + QStringLiteral("RestoreLastPosition"), on);
  // Refreshes the command UI so the menu check mark follows the new value.
  m_pFrame->UpdateCommandUI();
}

void CReaderAids::RestoreLastPosition() {
  auto profile = platform::Profile();
  const int32_t slot = profile->value(kReading + QStringLiteral("LastSlot"), 0).toInt();
  const int32_t page = profile->value(kReading + QStringLiteral("LastPage"), 0).toInt();
  const QString path = profile->value(kReading + QStringLiteral("LastVolume")).toString();
  // The slot when it still names the same volume, else the volume of that name.
  int32_t target = slot > 0 && VolumePath(slot) == path ? slot : FindVolume(path);
  // Stored slot 7 whose path still matches is used as it is; if slot 7 now holds another volume,
  // the path is searched instead. A target of 0 does nothing, and GoTo also rejects a page outside
  // the volume.
  if (target != 0) GoTo(target, page);
}

// Two cases. When the view shows the panel's hit file (the URL without its fragment) and there is
// a hit record, the volume is the one whose records cover it. Otherwise it is the panel's current
// entry and page. Anything else gives the empty Position, whose slot is 0.
CReaderAids::Position CReaderAids::CurrentPosition() const {
  const IPanelView* f = Panel();
  const CBookView* view = m_pFrame->m_pBookView;
  if (!f || !view || view->IsBlank()) return {};
  const QString path = view->GetLocationURL().section(QLatin1Char('#'), 0, 0);
  if (!path.isEmpty() && path == f->HitFile() && f->HitRecord() >= 0) {
    const int64_t d = f->HitRecord();
    for (int32_t s = 1; s <= f->EntryCount() && s < int32_t(f->Catalogue().size()); ++s) {
      const ContentsNodeTag* v = f->Contents().Slot(s);
      // A volume covers records docID−1 through docID+docNo−2; e.g. docID 101 with docNo 50 covers
      // records 100 to 149. The arithmetic is in 64 bits so the sum cannot overflow.
      if (v && v->level == 3 && int64_t(v->docID) - 1 <= d && d <= int64_t(v->docID) + v->docNo - 2)
        return {s, int32_t(v->PageOf(uint32_t(d)))};
    }
    // A hit record outside every volume gives no position rather than the panel's current entry.
    return {};
  }
  if (f->CurrentEntry() > 0) return {f->CurrentEntry(), f->CurrentPage()};
  return {};
}

QString CReaderAids::VolumePath(int32_t slot) const {
  const IPanelView* f = Panel();
  if (!f || !f->Contents().Slot(slot)) return {};
  QStringList names;
  // Climbs parent links while level is above 0, prepending each name, so the level-0 root is left
  // out; a volume under book B in category C gives "C\B\volume".
  for (const ContentsNodeTag* n = f->Contents().Slot(slot); n && n->level > 0; n = n->pParent)
    names.prepend(NodeText(n));
  return names.join(QLatin1Char('\\'));
}

// Linear search of level-3 entries for the first whose path matches; 0 when none matches, the path
// is empty or there is no panel.
int32_t CReaderAids::FindVolume(const QString& path) const {
  const IPanelView* f = Panel();
  if (!f || path.isEmpty()) return 0;
  for (int32_t s = 1; s <= f->EntryCount() && s < int32_t(f->Catalogue().size()); ++s)
    if (f->Entry(s).level == 3 && VolumePath(s) == path) return s;
  return 0;
}

// Accepts only a slot from 1 to EntryCount that is inside the catalogue and is a volume, and a
// page from curFileName to curFileName+docNo−1. For example, curFileName 1 with docNo 300 accepts
// pages 1 to 300, and anything else returns false with nothing changed.
bool CReaderAids::GoTo(int32_t slot, int32_t page) {
  IPanelView* f = Panel();
  if (!f || slot <= 0 || slot > f->EntryCount() || slot >= int32_t(f->Catalogue().size()))
    return false;
  const CatalogueEntry& e = f->Entry(slot);
  const int64_t first = e.curFileName, last = int64_t(e.curFileName) + e.docNo - 1;
  if (e.level != 3 || page < first || page > last) return false;
  // The tree follows, so the search range is the volume read.
  if (CContentsTree* tree = f->ContentsControl()) {
    QTreeWidgetItem* item = tree->FindSlot(slot);
    // The tree's selection changes only when another item is selected.
    if (item && item != tree->SelectedItem()) tree->SelectItem(item);
  }
  f->SetPosition(slot, page);
  f->ShowPage(slot, 0, page);
  m_pFrame->SetPageSliderRange(int(first), int(last), true);
  m_pFrame->SetPageSliderPos(page);
  m_pFrame->SetLabelFromPanel();
  return true;
}

// Unlike GoTo, this neither shows a page nor moves the tree: the panel has already shown the hit,
// so only the position, slider and label follow it.
void CReaderAids::FollowHitPage() {
  IPanelView* f = Panel();
  const Position p = CurrentPosition();
  if (!f || p.slot == 0) return;
  // The reading position moves to the hit's volume and page, so paging goes on
  // from there and the slider and label tell where the hit lies.
  const CatalogueEntry& e = f->Entry(p.slot);
  f->SetPosition(p.slot, p.page);
  m_pFrame->SetPageSliderRange(int(e.curFileName), int(int64_t(e.curFileName) + e.docNo - 1), true);
  m_pFrame->SetPageSliderPos(p.page);
  m_pFrame->SetLabelFromPanel();
}

bool CReaderAids::OpenBookmark(const Bookmark& b) {
  int32_t slot = b.slot;
  // The stored slot is used when the bookmark has no path or the path still matches; otherwise the
  // volume is looked up by path.
  if (!b.volumePath.isEmpty() && VolumePath(slot) != b.volumePath) slot = FindVolume(b.volumePath);
  if (slot != 0 && GoTo(slot, b.page)) return true;
  // Slot 0 means the volume is missing from the catalogue; any other failure means GoTo refused
  // the page for that volume. The list dialog receives the false result.
  platform::MessageBox(
      m_pFrame->m_pBookView,
      slot == 0 ? QStringLiteral("このしおりの巻は、今のデータの目録にありません。\n%1")
                      .arg(PlaceText(b.volumePath, b.page))
                : QStringLiteral("このしおりの頁は、今のデータのこの巻にありません。\n%1")
                      .arg(PlaceText(b.volumePath, b.page)));
  return false;
}

// Applies, saves, then refreshes the check marks, in that order.
void CReaderAids::SetStyle(const ReadingStyle& style) {
  m_pStyler->Apply(style);
  style.Save();
  m_pFrame->UpdateCommandUI();
}

void CReaderAids::Zoom(int direction) {
  ReadingStyle s = m_pStyler->Style();
  // Direction 0 resets to 100 percent, and ±1 steps through NextZoomStep. When the result equals
  // the current style, nothing is applied or saved.
  s.zoomPercent = direction == 0 ? 100 : NextZoomStep(s.zoomPercent, direction);
  if (!(s == m_pStyler->Style())) SetStyle(s);
}

void CReaderAids::ChooseFont() {
  ReadingStyle s = m_pStyler->Style();
  // AskFont edits a copy, so a cancelled dialog leaves the style untouched.
  if (AskFont(m_pFrame, s)) SetStyle(s);
}

// Each step can stop the flow: no position, a cancelled note, an unprepared file or a failed add
// all return false. A failed add shows the file's path and the reason.
bool CReaderAids::AddBookmark() {
  const Position p = CurrentPosition();
  if (p.slot == 0) return false;
  const QString path = VolumePath(p.slot);
  QString note;
  if (!AskBookmarkNote(m_pFrame, PlaceText(path, p.page), note)) return false;
  if (!PrepareBookmarkFile(m_pFrame, m_bookmarks)) return false;
  QString why;
  if (!m_bookmarks.Add(MakeBookmark(p.slot, p.page, path, note), &why)) {
    platform::MessageBox(m_pFrame, QStringLiteral("しおりを保存できませんでした。\n%1\n%2")
                                       .arg(QDir::toNativeSeparators(m_bookmarks.Path()), why));
    return false;
  }
  // An open list is reloaded so it shows the new bookmark.
  if (m_pBookmarkList) m_pBookmarkList->Reload();
  return true;
}

void CReaderAids::ShowBookmarkList() {
  if (!PrepareBookmarkFile(m_pFrame, m_bookmarks)) return;
  // Built once and kept; it is reloaded every time it is shown, so it includes bookmarks added
  // since.
  if (!m_pBookmarkList)
    m_pBookmarkList = new CBookmarkListDlg(
        m_bookmarks, [this](const Bookmark& b) { return OpenBookmark(b); }, m_pFrame);
  m_pBookmarkList->show();
  m_pBookmarkList->raise();
  m_pBookmarkList->activateWindow();
  m_pBookmarkList->Reload();
}

void CReaderAids::PickCharacter() {
  // Takes at most kMaxPickedChars characters from the selection; an empty result, including a
  // blank view, shows the prompt instead.
  const QString chars = panel::KeywordCharacters(SelectedText(), kMaxPickedChars);
  if (chars.isEmpty()) {
    platform::MessageBox(m_pFrame,
                         QStringLiteral("読んでいる頁の中で、検索語に入れる字を選んで下さい。"));
    return;
  }
  panel::InsertIntoKeywordField(Panel(), chars);
}

void CReaderAids::ShowCharacterInfo() {
  CLeftForm* f = Panel();
  if (!f) return;
  // Each character of the selection (a few at most), else an empty field to type into.
  const QString picked = panel::KeywordCharacters(SelectedText(), kMaxReportCharacters);
  static const char16_t* names[3] = {u"全文", u"正文", u"注釈"};
  const int32_t scope = f->Query().scope;
  // Scopes 0 to 2 name the index; any other scope value falls back to 全文.
  const QString indexName = QString::fromUtf16(names[scope >= 0 && scope <= 2 ? scope : 0]);
  // One window at a time; it follows the index that is open now.
  if (m_pCharInfo) delete m_pCharInfo;
  m_pCharInfo = new CCharInfoDlg(f->Index(), indexName, picked, m_pFrame);
  // Closing the window deletes it.
  m_pCharInfo->setAttribute(Qt::WA_DeleteOnClose);
  // The handler captures the panel present when the window opened.
  m_pCharInfo->SetInsertHandler(
      [f](const QString& character) { panel::InsertIntoKeywordField(f, character); });
  m_pCharInfo->show();
  m_pCharInfo->raise();
  m_pCharInfo->activateWindow();
}

}  // namespace tenseki::shell
