/*
 * Builds the search panel's widgets and writes the page files through which pages are shown. The
 * constructor opens the whole-text index and then creates the controls. Each control gets its id
 * as its object name and as its "ctrlId" property, so Control can find it again. OnInitialUpdate
 * then fills the tabs, the list columns, the tree icons and the catalogue, and lays the controls
 * out. Page bytes always pass through WritePageFile, which keeps the composed bytes for each path
 * and applies the view forms when they are set. A failing page folder is reported once, and again
 * only after a write has succeeded in between.
 */
#include "panel/leftform.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QFont>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTabWidget>

#include "panel/htmlctrl.h"
#include "panel/sortlistctrl.h"
#include "panel/tooltipresourcebutton.h"
#include "panel/viewforms.h"
#include "platform/qt/platform.h"

// Q_INIT_RESOURCE cannot be used inside a namespace, so it is wrapped here at file scope. The
// constructor calls it before any ":/panel/" resource is loaded.
static void InitPanelResources() { Q_INIT_RESOURCE(panel); }

namespace {
// The decimal id becomes the object name, so Make<QPushButton>(this, 1011) is named "1011" and
// Control(1011) finds it. The if constexpr keeps setText from being compiled for types that lack
// it; for those types the text is ignored.
template <class T>
T* Make(QWidget* parent, int id, const QString& text = QString()) {
  T* w = new T(parent);
  w->setObjectName(QString::number(id));
  w->setProperty("ctrlId", id);
  if constexpr (std::is_base_of_v<QAbstractButton, T> || std::is_base_of_v<QLabel, T>) {
    if (!text.isEmpty()) w->setText(text);
  }
  return w;
}

// The pixmap is size times dpr in pixels but lays out at size: a 20×20 picture at dpr 2 has 40×40
// pixels. A missing or invalid SVG leaves it transparent rather than failing.
QPixmap RenderPicture(int id, QSize size, qreal dpr) {
  QSvgRenderer svg(QStringLiteral(":/panel/%1.svg").arg(id));
  QPixmap pixmap(size * dpr);
  pixmap.setDevicePixelRatio(dpr);
  pixmap.fill(Qt::transparent);
  if (svg.isValid()) {
    QPainter p(&pixmap);
    svg.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
  }
  return pixmap;
}
}  // namespace

CLeftForm::CLeftForm(IReaderHost* host, QWidget* parent)
    : QWidget(parent), m_catalogue(kCatalogueSlots), m_pHost(host) {
  InitPanelResources();
  // Page files live in the private page folder; it is asked for again at
  // every write, so a folder that could not be made now may still come later.
  QString folder = tenseki::platform::PageFolder();
  // When no folder is available the paths stay empty; the destructor skips empty paths, and
  // EnsurePageFiles tries again at each write.
  if (!folder.isEmpty()) {
    m_strPageFile = folder + QStringLiteral("/windows.html");
    m_strHitFile1 = folder + QStringLiteral("/windows1.html");
    m_strHitFile2 = folder + QStringLiteral("/windows2.html");
  }
  // Opened before the controls exist; when it fails, the panel carries on with the index closed.
  OpenIndex(INDEX_WHOLE);
  CreateControls();
}

bool CLeftForm::OpenIndex(int32_t kind) {
  // The core's message names no file: the box says which one failed and why.
  tenseki::platform::CoreMessagesHeld held;
  const bool ok =
      m_index.Open(QFile::encodeName(tenseki::platform::DataFolder()).toStdString(), "Index", kind);
  held.Show(QString::fromStdString(m_index.LastError()));
  return ok;
}

CLeftForm::~CLeftForm() {
  // The index is closed first. Only paths that were ever set are removed.
  m_index.Close();
  for (const QString* path : {&m_strPageFile, &m_strHitFile1, &m_strHitFile2})
    if (!path->isEmpty()) QFile::remove(*path);
}

void CLeftForm::CreateControls() {
  QFont font(QStringLiteral("Noto Sans CJK JP"));
  font.setPixelSize(12);
  setFont(font);

  // Created first, so every other control lies above it.
  m_tabPanel = Make<QTabWidget>(this, IDC_TABS);
  m_tabPanel->setFocusPolicy(Qt::TabFocus);

  m_stcScopePath = Make<QLabel>(this, IDC_SCOPE_PATH, m_strScopePath);
  QPalette red = m_stcScopePath->palette();
  red.setColor(QPalette::WindowText, QColor(255, 0, 0));
  m_stcScopePath->setPalette(red);
  m_stcScopePath->setTextInteractionFlags(Qt::NoTextInteraction);

  m_grpMethod = Make<QGroupBox>(this, IDC_METHOD_GROUP);
  m_grpMethod->setTitle(QStringLiteral("検索方法："));
  m_grpScope = Make<QGroupBox>(this, IDC_SCOPE_GROUP);
  m_grpScope->setTitle(QStringLiteral("検索対象："));
  m_grpRange = Make<QGroupBox>(this, IDC_RANGE_GROUP);
  m_grpRange->setTitle(QStringLiteral("検索範囲："));
  // Group boxes frame the radios that lie above them, as siblings; the title
  // sits on the frame line, leaving the inside to those controls.
  for (QGroupBox* g : {m_grpMethod, m_grpScope, m_grpRange}) {
    g->setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px solid palette(mid); border-radius: 3px; margin-top: 7px; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
        " left: 6px; top: 0px; padding: 0px 2px; }"));
    g->lower();
  }
  // Lowered after the group boxes, so the tab widget ends up beneath them as well, at the bottom
  // of the stack.
  m_tabPanel->lower();

  m_btnSearch = Make<QPushButton>(this, IDC_SEARCH);
  // This keeps the button from becoming the default button when it takes focus, so Enter is not
  // captured by it.
  m_btnSearch->setAutoDefault(false);
  m_treeContents = Make<CContentsTree>(this, IDC_CONTENTS);
  m_listResults = Make<CSortListCtrl>(this, IDC_RESULTS);
  m_stcPrompt = Make<QLabel>(this, IDC_PROMPT);
  m_editKeyword = Make<QLineEdit>(this, IDC_KEYWORD_EDIT);
  m_editKeyword->hide();

  auto* placeholder = Make<QFrame>(this, IDC_KEYWORD);
  placeholder->setFrameShape(QFrame::Box);
  placeholder->hide();

  m_radAnd = Make<QRadioButton>(this, IDC_AND, QStringLiteral("and"));
  m_radOr = Make<QRadioButton>(this, IDC_OR, QStringLiteral("or"));
  // Group ids 0 and 1 match the values of m_nAndOr.
  auto* method = new QButtonGroup(this);
  method->addButton(m_radAnd, 0);
  method->addButton(m_radOr, 1);
  const char16_t* scopeTexts[3] = {u"全文", u"正文", u"注釈"};
  auto* scopes = new QButtonGroup(this);
  // Ids 0..2 match m_nScopeRadio, and the object names run 1042..1044.
  for (int i = 0; i < 3; ++i) {
    m_radScope[i] = Make<QRadioButton>(this, IDC_SCOPE_WHOLE + i, QString::fromUtf16(scopeTexts[i]));
    scopes->addButton(m_radScope[i], i);
  }
  m_chkVariants = Make<QCheckBox>(this, IDC_VARIANTS, QStringLiteral("簡繁・中日等の異体字の関連"));
  m_stcSummary = Make<QLabel>(this, IDC_SUMMARY);
  m_lineSeparator = Make<QFrame>(this, IDC_SEPARATOR);
  m_lineSeparator->setFrameShape(QFrame::HLine);
  m_lineSeparator->setFrameShadow(QFrame::Plain);
  QPalette line = m_lineSeparator->palette();
  line.setColor(QPalette::WindowText, line.color(QPalette::Mid));
  m_lineSeparator->setPalette(line);

  m_btnPrevPage = Make<CToolTipResourceButton>(this, IDC_PREV_PAGE);
  m_btnNextPage = Make<CToolTipResourceButton>(this, IDC_NEXT_PAGE);
  m_editPage = Make<QLineEdit>(this, IDC_PAGE_EDIT);
  m_editPage->setAlignment(Qt::AlignCenter);
  // The pattern allows only digits and also accepts an empty text, so the page box can be cleared.
  m_editPage->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_editPage));
  m_stcPageCount = Make<QLabel>(this, IDC_PAGE_COUNT);
  for (QWidget* w : std::initializer_list<QWidget*>{m_btnPrevPage, m_btnNextPage, m_editPage,
                                                    m_stcPageCount})
    w->hide();

  connect(m_tabPanel, &QTabWidget::currentChanged, this, [this] { LayoutControls(); });
  connect(m_btnSearch, &QPushButton::clicked, this, [this] { OnSearch(); });
  // Connected to clicked rather than toggled: setChecked in UpdateData(false) does not emit
  // clicked, so it never reopens the index.
  connect(m_radScope[0], &QRadioButton::clicked, this, [this] { OnScopeWhole(); });
  connect(m_radScope[1], &QRadioButton::clicked, this, [this] { OnScopeMain(); });
  connect(m_radScope[2], &QRadioButton::clicked, this, [this] { OnScopeNotes(); });
  connect(m_btnPrevPage, &QPushButton::clicked, this, [this] { OnPrevListPage(); });
  connect(m_btnNextPage, &QPushButton::clicked, this, [this] { OnNextListPage(); });
  // A change of selection, not of the focus item: focusing the tree must not
  // choose its first node.
  connect(m_treeContents, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (m_treeContents->SelectedItem()) OnContentsSelChanged();
  });
  connect(m_listResults->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected) {
            // Only a new selection opens a row; a pure deselection passes an empty set and is
            // ignored.
            if (!selected.isEmpty()) OnResultItemChanged();
          });
}

bool CLeftForm::FocusKeywordField() {
  if (!m_htmlInput) return false;
  // Index 1 is the search tab, because OnInitialUpdate inserts 検索 and then 目録 at index 0.
  m_tabPanel->setCurrentIndex(1);
  m_htmlInput->setFocus(Qt::ShortcutFocusReason);
  m_htmlInput->selectAll();
  return true;
}

void CLeftForm::OnInitialUpdate() {
  // Pushes the stored and/or, text part and variants choices into the radios and the check box.
  UpdateData(false);

  // May return null; the resource is loaded only into a field that was created.
  m_htmlInput = CHtmlCtrl::CreateFromStatic(IDC_KEYWORD, this);
  if (m_htmlInput) m_htmlInput->LoadFromResource(QStringLiteral("input.htm"));

  // The second insertion at 0 pushes 検索 to index 1, leaving 目録 as the first tab.
  m_tabPanel->insertTab(0, new QWidget, QStringLiteral("検索"));
  m_tabPanel->insertTab(0, new QWidget, QStringLiteral("目録"));

  m_stcSummary->setText(QStringLiteral("検索集計："));
  m_stcScopePath->setText(m_strScopePath);

  // Column 4 (文脈) is the scholar tools'; 作者 and 題名 come from the pieces.
  m_listResults->setColumnCount(7);
  m_listResults->setHeaderLabels({QStringLiteral("類別"), QStringLiteral("書名"), QStringLiteral("巻"),
                                  QStringLiteral("頁"), QString(), QStringLiteral("作者"),
                                  QStringLiteral("題名")});
  const int widths[7] = {45, 80, 60, 60, 220, 70, 120};
  for (int c = 0; c < 7; ++c) m_listResults->setColumnWidth(c, widths[c]);
  m_listResults->headerItem()->setTextAlignment(3, Qt::AlignLeft | Qt::AlignVCenter);

  // Every item shows picture 160, and picture 159 while it is selected.
  qreal dpr = devicePixelRatioF();
  // Starts from a fresh icon, with both states rendered at the pixel ratio current at this moment.
  m_imgTree = QIcon();
  m_imgTree.addPixmap(RenderPicture(160, QSize(20, 20), dpr), QIcon::Normal);
  m_imgTree.addPixmap(RenderPicture(159, QSize(20, 20), dpr), QIcon::Selected);
  m_treeContents->setIconSize(QSize(20, 20));

  m_tabPanel->setCurrentIndex(0);
  // Runs after m_imgTree is ready, because LoadCatalogue sets that icon on every tree item.
  LoadCatalogue();

  m_listResults->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_listResults->setAllColumnsShowFocus(true);

  m_btnPrevPage->LoadStateBitmap(184);
  m_btnPrevPage->SetTooltipText(QStringLiteral("検索結果の前の頁"), true);
  m_btnNextPage->LoadStateBitmap(185);
  m_btnNextPage->SetTooltipText(QStringLiteral("検索結果の次の頁"), true);

  WatchKeys(this);
  LayoutControls();
}

QWidget* CLeftForm::Control(int id) const {
  // Only direct children are searched, which are the widgets Make created with this panel as
  // parent. Control(1011) returns the search button, and an unknown id returns null.
  return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

QString CLeftForm::ListingFolder() {
  // May be empty when no cache location exists; callers check for that before writing.
  return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

void CLeftForm::UpdateData(bool saveAndValidate) {
  if (saveAndValidate) {
    m_nAndOr = m_radOr->isChecked() ? 1 : 0;
    // When neither main nor notes is checked, the value is 0 (whole).
    m_nScopeRadio = m_radScope[1]->isChecked() ? 1 : m_radScope[2]->isChecked() ? 2 : 0;
    m_bVariants = m_chkVariants->isChecked() ? 1 : 0;
  } else {
    (m_nAndOr == 1 ? m_radOr : m_radAnd)->setChecked(true);
    // An out-of-range value falls back to whole: for example, m_nScopeRadio 5 checks radio 0.
    m_radScope[m_nScopeRadio >= 0 && m_nScopeRadio <= 2 ? m_nScopeRadio : 0]->setChecked(true);
    m_chkVariants->setChecked(m_bVariants != 0);
  }
}

void CLeftForm::Navigate(const QString& address) {
  // Without a host nothing is opened.
  if (m_pHost) m_pHost->Navigate2(address);
}

bool CLeftForm::EnsurePageFiles() {
  // Asked again on each call, so the paths follow a folder that appears after start-up.
  QString folder = tenseki::platform::PageFolder();
  if (folder.isEmpty()) return false;
  m_strPageFile = folder + QStringLiteral("/windows.html");
  m_strHitFile1 = folder + QStringLiteral("/windows1.html");
  m_strHitFile2 = folder + QStringLiteral("/windows2.html");
  return true;
}

bool CLeftForm::WritePageFile(const QString& path, const QByteArray& bytes) {
  // path is one of the three page-file members, which EnsurePageFiles renews.
  // The page as composed is kept so a change of view options can write it again.
  m_composedPages[path] = bytes;
  // The conversion works on the shown copy only; the map keeps the bytes unconverted.
  const QByteArray shown = m_pViewForms ? m_pViewForms->Apply(bytes) : bytes;
  if (EnsurePageFiles() && tenseki::platform::WriteFileSafely(path, shown)) {
    // A success resets the flag, so the next run of failures shows one box again.
    m_bPageFolderReported = false;
    return true;
  }
  ReportPageFolderProblem();
  return false;
}

void CLeftForm::ReportPageFolderProblem() {
  // Once per run of failures: stepping through pages must not pile up boxes.
  if (m_bPageFolderReported) return;
  m_bPageFolderReported = true;
  tenseki::platform::MessageBox(
      this, QStringLiteral("頁を表示するための一時ファイルを書き込めませんでした。"
                           "一時フォルダーの空き容量と権限を確かめて下さい。"));
}
