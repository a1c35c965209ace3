/*
 * Bridges the search panel and the saved-search file, and provides the dialog that lists saved
 * searches. LastSearch captures the panel's current query as a SavedSearch. SaveLastSearch names
 * it and stores it with CSavedSearchFile::Put. RunSavedSearch resolves the saved range against the
 * current contents tree, loads the options into the panel and starts the search. The dialog
 * rereads the file each time it is shown, keeps each row tied to its index in m_list, and runs a
 * selected search through the RunFn it was given. Every question to the user goes through Hooks(),
 * so tests can answer instead of a modal dialog.
 */
#include "shell/savedsearchdlg.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "panel/contentstree.h"
#include "panel/htmlctrl.h"
#include "panel/leftform.h"
#include "platform/qt/platform.h"

namespace tenseki::shell {

namespace {
// A function-local static, so hooks set once by SetHooksForTesting stay in force for every later
// dialog and free function. An empty std::function falls through to the real Qt dialog.
CSavedSearchDlg::TestHooks& Hooks() {
  static CSavedSearchDlg::TestHooks hooks;
  return hooks;
}

bool Confirm(QWidget* parent, const QString& question) {
  if (Hooks().confirm) return Hooks().confirm(question);
  return QMessageBox::question(parent, platform::ProductTitle(), question) == QMessageBox::Yes;
}

// Cancelling the input dialog and entering only blanks both come back as an empty name, which
// callers treat as cancel.
QString AskName(QWidget* parent, const QString& suggested) {
  if (Hooks().askName) return Hooks().askName(suggested).trimmed();
  bool ok = false;
  const QString name = QInputDialog::getText(parent, QStringLiteral("検索を保存"),
                                             QStringLiteral("この検索の名前："), QLineEdit::Normal,
                                             suggested, &ok);
  return ok ? name.trimmed() : QString();
}

QString ChooseFile(QWidget* parent, bool forExport) {
  if (Hooks().chooseFile) return Hooks().chooseFile(forExport);
  const QString filter = QStringLiteral("保存した検索 (*.json)");
  return forExport ? QFileDialog::getSaveFileName(parent, QStringLiteral("保存した検索のエクスポート"),
                                                  QStringLiteral("searches.json"), filter)
                   : QFileDialog::getOpenFileName(parent, QStringLiteral("保存した検索のインポート"),
                                                  QString(), filter);
}

const char16_t* ScopeName(int32_t scope) {
  return scope == 1 ? u"正文" : scope == 2 ? u"注釈" : u"全文";
}

// The near-by method shows its distance, for example method 2 with distance 10 reads "近接 10字". Any
// method other than 1 or 2 is shown as "and".
QString MethodName(const SavedSearch& s) {
  return s.method == 2 ? QStringLiteral("近接 %1字").arg(s.distance)
         : s.method == 1 ? QStringLiteral("or")
                         : QStringLiteral("and");
}
}  // namespace

QString DescribeSearch(const SavedSearch& s) {
  // The exclusion parts are appended only when present. A search with no excluded word and no
  // excluded forms gives just keywords, method, scope, variants and range.
  QString text = QStringLiteral("「%1」 %2").arg(s.keywords, MethodName(s));
  if (!s.excluded.isEmpty()) text += QStringLiteral("　含まない語「%1」").arg(s.excluded);
  if (!s.excludedForms.isEmpty()) text += QStringLiteral("　除いた字形「%1」").arg(s.excludedForms);
  return text + QStringLiteral("　%1　異体字%2　範囲：%3")
                    .arg(QString::fromUtf16(ScopeName(s.scope)),
                         s.variants ? QStringLiteral("あり") : QStringLiteral("なし"), s.rangePath);
}

// False, with out untouched, when the keyword field is blank. Otherwise out is reset first, so no
// field of an earlier search survives.
bool LastSearch(const IPanelView& panel, const QString& name, SavedSearch& out) {
  const PanelQuery q = panel.Query();
  if (q.keywords.trimmed().isEmpty()) return false;
  out = SavedSearch{};
  out.name = name;
  // Ideographic spaces become ASCII spaces, so keywords typed with either separator are stored the
  // same way.
  out.keywords = QString(q.keywords).replace(QChar(0x3000), QChar(0x0020)).trimmed();
  // Near wins over and/or: a near query is stored as method 2 whatever andOr holds.
  out.method = q.near ? 2 : q.andOr == 1 ? 1 : 0;
  out.distance = q.nearDistance;
  out.excluded = q.excluded;
  out.scope = q.searchScope;
  out.variants = q.variants;
  // The index's current exclusions are stored as a string of code points, one character per
  // excluded form. RunSavedSearch turns them back with toUcs4.
  for (uint32_t cp : panel.Index().LastQueryExclusions())
    out.excludedForms += QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1);
  out.rangeSlot = q.searchRange;
  out.rangePath = q.searchRangePath;
  out.created = QDateTime::currentDateTimeUtc();
  return true;
}

bool RunSavedSearch(CLeftForm& panel, const SavedSearch& s) {
  // The range by its slot while that still has the same path, else by its path.
  int slot = s.rangeSlot;
  auto pathOf = [&panel](int n) {
    if (n == kWholeCollection) return QString::fromUtf16(kWholeCollectionName);
    QTreeWidgetItem* item = panel.ContentsControl()->FindSlot(n);
    return item ? CContentsTree::ItemPath(item) : QString();
  };
  // The saved slot is kept only if it is still a range node and, when a path was saved, still has
  // that path. Otherwise slots 1 to EntryCount are scanned for the first one with the saved path.
  // For example, saved slot 5 "A/B" in a collection where slot 5 is now "A/C" and slot 7 is "A/B"
  // resolves to 7. Slot 0 means nothing matched.
  if (!panel.RangeNode(slot) || (!s.rangePath.isEmpty() && pathOf(slot) != s.rangePath)) {
    slot = 0;
    for (int n = 1; n <= panel.EntryCount() && !slot; ++n)
      if (pathOf(n) == s.rangePath) slot = n;
  }
  if (!slot || !panel.SetSearchRange(slot)) {
    platform::MessageBox(&panel, QStringLiteral("保存した検索の範囲「%1」がこのコレクションにありません。")
                                     .arg(s.rangePath));
    return false;
  }
  CLeftForm::Request r;
  r.keywords = s.keywords;
  r.scope = s.scope;
  r.andOr = s.method == 1 ? 1 : 0;
  r.variants = s.variants;
  r.setOptions = true;
  r.near = s.method == 2;
  r.distance = s.distance;
  r.excluded = s.excluded;
  std::vector<uint32_t> forms;
  for (char32_t cp : s.excludedForms.toUcs4()) forms.push_back(cp);
  // The excluded forms are set on the index before FillRequest and OnSearch, so the search that
  // starts next already uses them.
  panel.Index().SetExcludedForms(forms, true);
  panel.FillRequest(r);
  panel.OnSearch();
  return true;
}

// The loaded list is thrown away. Only the status and reason matter here, and PrepareJsonList
// decides from them, telling the user when it must.
bool PrepareSavedSearchFile(QWidget* parent, CSavedSearchFile& file) {
  std::vector<SavedSearch> list;
  QString why;
  const CSavedSearchFile::Status status = file.Load(list, &why);
  return PrepareJsonList(parent, file.Path(), status, why, QStringLiteral("保存した検索"));
}

bool SaveLastSearch(QWidget* parent, CSavedSearchFile& file, const IPanelView& panel) {
  SavedSearch search;
  if (!LastSearch(panel, QString(), search)) {
    platform::MessageBox(parent, QStringLiteral("先に検索をして下さい。"));
    return false;
  }
  // The keywords are offered as the default name.
  const QString name = AskName(parent, search.keywords);
  if (name.isEmpty() || !PrepareSavedSearchFile(parent, file)) return false;
  search.name = name;
  std::vector<SavedSearch> list;
  // The status is ignored because PrepareSavedSearchFile has just accepted the file. The list is
  // read only to look for a name clash.
  file.Load(list);
  // Returns as soon as the user declines to replace a search of the same name. If they accept, Put
  // overwrites that entry in place rather than adding a second one.
  for (const SavedSearch& s : list)
    if (s.name == name &&
        !Confirm(parent, QStringLiteral("「%1」という名前の検索があります。置き換えますか。").arg(name)))
      return false;
  QString why;
  if (!file.Put(search, &why)) {
    platform::MessageBox(parent, QStringLiteral("検索を保存できませんでした。\n%1").arg(why));
    return false;
  }
  return true;
}

void CSavedSearchDlg::SetHooksForTesting(TestHooks hooks) { Hooks() = std::move(hooks); }

CSavedSearchDlg::CSavedSearchDlg(CSavedSearchFile& file, RunFn run, QWidget* parent)
    : QDialog(parent), m_file(file), m_run(std::move(run)) {
  setObjectName(QStringLiteral("savedSearches"));
  setWindowTitle(QStringLiteral("保存した検索"));
  auto* layout = new QVBoxLayout(this);
  // Each row keeps its index into m_list under Qt::UserRole. Selected uses that index to find the
  // search, so rows must be rebuilt whenever m_list changes.
  m_pList = new QTreeWidget(this);
  m_pList->setColumnCount(2);
  m_pList->setHeaderLabels({QStringLiteral("名前"), QStringLiteral("検索")});
  m_pList->setRootIsDecorated(false);
  m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
  m_pList->setAllColumnsShowFocus(true);
  m_pList->setColumnWidth(0, 160);
  layout->addWidget(m_pList);

  auto* row = new QHBoxLayout;
  m_btnRun = new QPushButton(QStringLiteral("検索する(&S)"), this);
  m_btnDelete = new QPushButton(QStringLiteral("削除(&D)"), this);
  auto* exportButton = new QPushButton(QStringLiteral("エクスポート(&E)..."), this);
  auto* importButton = new QPushButton(QStringLiteral("インポート(&I)..."), this);
  auto* close = new QPushButton(QStringLiteral("閉じる"), this);
  for (QPushButton* b : {m_btnRun, m_btnDelete, exportButton, importButton}) row->addWidget(b);
  row->addStretch();
  row->addWidget(close);
  layout->addLayout(row);
  resize(720, 320);

  connect(m_pList, &QTreeWidget::itemSelectionChanged, this, &CSavedSearchDlg::UpdateButtons);
  connect(m_pList, &QTreeWidget::itemActivated, this, [this] { RunSelected(); });
  connect(m_btnRun, &QPushButton::clicked, this, [this] { RunSelected(); });
  connect(m_btnDelete, &QPushButton::clicked, this, [this] { DeleteSelected(); });
  connect(exportButton, &QPushButton::clicked, this, [this] {
    const QString path = ChooseFile(this, true);
    if (!path.isEmpty()) ExportTo(path);
  });
  connect(importButton, &QPushButton::clicked, this, [this] {
    const QString path = ChooseFile(this, false);
    if (!path.isEmpty()) ImportFrom(path);
  });
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  UpdateButtons();
}

// The list is reread on every show, so searches saved or imported while the dialog was hidden
// appear.
void CSavedSearchDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Reload();
}

void CSavedSearchDlg::Reload() {
  // The name is copied before Load replaces m_list, because Selected points into m_list. Selection
  // is restored by name, which also survives reordering.
  const QString keep = Selected() ? Selected()->name : QString();
  QString why;
  const CSavedSearchFile::Status status = m_file.Load(m_list, &why);
  m_pList->clear();
  // On a damaged file, Read has already emptied m_list, so the dialog shows an empty list after
  // the message. A missing file shows an empty list silently.
  if (status == CSavedSearchFile::Status::Corrupt || status == CSavedSearchFile::Status::Unreadable)
    platform::MessageBox(this, QStringLiteral("保存した検索のファイルを読めませんでした。\n%1\n%2")
                                   .arg(QDir::toNativeSeparators(m_file.Path()), why));
  for (size_t i = 0; i < m_list.size(); ++i) {
    auto* item = new QTreeWidgetItem(m_pList);
    item->setText(0, m_list[i].name);
    item->setText(1, DescribeSearch(m_list[i]));
    item->setToolTip(1, item->text(1));
    item->setData(0, Qt::UserRole, int(i));
    if (m_list[i].name == keep) m_pList->setCurrentItem(item);
  }
  UpdateButtons();
}

const SavedSearch* CSavedSearchDlg::Selected() const {
  const QList<QTreeWidgetItem*> items = m_pList ? m_pList->selectedItems() : QList<QTreeWidgetItem*>();
  if (items.isEmpty()) return nullptr;
  const int i = items.first()->data(0, Qt::UserRole).toInt();
  // An index outside m_list yields no selection rather than a dangling pointer.
  return i >= 0 && size_t(i) < m_list.size() ? &m_list[size_t(i)] : nullptr;
}

void CSavedSearchDlg::UpdateButtons() {
  const bool any = Selected() != nullptr;
  m_btnRun->setEnabled(any);
  m_btnDelete->setEnabled(any);
}

bool CSavedSearchDlg::RunSelected() {
  const SavedSearch* s = Selected();
  // False when nothing is selected, no run function was given, or the run function itself fails.
  return s && m_run && m_run(*s);
}

bool CSavedSearchDlg::DeleteSelected() {
  const SavedSearch* s = Selected();
  if (!s || !Confirm(this, QStringLiteral("「%1」を削除しますか。").arg(s->name))) return false;
  // The name is copied because Reload below replaces m_list and would leave s dangling.
  const QString name = s->name;
  QString why;
  if (!PrepareSavedSearchFile(this, m_file)) return false;
  const bool removed = m_file.Remove(name, &why);
  if (!removed) platform::MessageBox(this, QStringLiteral("削除できませんでした。\n%1").arg(why));
  // Reloads even when removal failed, so the list matches whatever the file now holds.
  Reload();
  return removed;
}

bool CSavedSearchDlg::ExportTo(const QString& path) {
  QString why;
  if (m_file.Export(path, &why)) return true;
  platform::MessageBox(this, QStringLiteral("書き出せませんでした。\n%1\n%2").arg(QDir::toNativeSeparators(path), why));
  return false;
}

int CSavedSearchDlg::ImportFrom(const QString& path) {
  // A -1 from the preparation step carries no message here; PrepareSavedSearchFile has already
  // told the user.
  if (!PrepareSavedSearchFile(this, m_file)) return -1;
  QString why;
  const int added = m_file.Import(path, &why);
  if (added < 0)
    platform::MessageBox(this, QStringLiteral("読み込めませんでした。保存した検索の JSON ファイルではありません。\n%1\n%2")
                                   .arg(QDir::toNativeSeparators(path), why));
  Reload();
  return added;
}

}  // namespace tenseki::shell
