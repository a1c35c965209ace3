/*
 * Dialogs for bookmarks kept in a CBookmarkFile: a prompt for a note, a load check, and a list
 * dialog that opens, edits and deletes bookmarks. The list dialog copies the file into m_list each
 * time it is shown and after each change. Each tree item carries its index in m_list, which is how
 * Selected finds the bookmark. Edits go to the file by the bookmark's id and are followed by a
 * reload. Deletion asks through Confirm, which a test hook can answer in place of a message box.
 */
#include "shell/bookmarkdlg.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/qt/platform.h"

namespace tenseki::shell {

namespace {
// A function-local static, so the hook exists on first use. While it holds a function, Confirm
// asks that function instead of showing a box.
std::function<bool(const QString&)>& ConfirmHook() {
  static std::function<bool(const QString&)> hook;
  return hook;
}

QString PlaceText(const QString& volumePath) {
  QString place = volumePath;
  // Backslashes separate the levels of the volume path, so a path "A\B" shows as "A › B".
  return place.replace(QLatin1Char('\\'), QStringLiteral(" › "));
}

bool Confirm(QWidget* parent, const QString& text) {
  if (ConfirmHook()) return ConfirmHook()(text);
  QMessageBox box(QMessageBox::Question, platform::ApplicationName(), text, QMessageBox::NoButton,
                  parent);
  box.setTextFormat(Qt::PlainText);  // notes and names are text, never markup
  QPushButton* yes = box.addButton(QStringLiteral("削除"), QMessageBox::AcceptRole);
  box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
  box.exec();
  // Closing the box any other way leaves clickedButton different from `yes`, which counts as no.
  return box.clickedButton() == yes;
}
}  // namespace

void CBookmarkListDlg::SetConfirmHookForTesting(std::function<bool(const QString&)> hook) {
  ConfirmHook() = std::move(hook);
}

bool AskBookmarkNote(QWidget* parent, const QString& place, QString& note) {
  QInputDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("bookmarkNote"));
  dialog.setWindowTitle(QStringLiteral("しおり"));
  dialog.setLabelText(place + QStringLiteral("\n\nメモ（なくてもかまいません）："));
  dialog.setTextValue(note);
  dialog.setOkButtonText(QStringLiteral("OK"));
  dialog.setCancelButtonText(QStringLiteral("キャンセル"));
  // Every label in the dialog shows plain text, so a place or note containing markup is shown
  // exactly as typed.
  for (QLabel* label : dialog.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
  dialog.resize(420, dialog.sizeHint().height());
  // On cancel, `note` keeps what the caller passed; on OK, it gets the trimmed text, which may be
  // empty.
  if (dialog.exec() != QDialog::Accepted) return false;
  note = dialog.textValue().trimmed();
  return true;
}

bool PrepareBookmarkFile(QWidget* parent, CBookmarkFile& file) {
  std::vector<Bookmark> list;
  QString why;
  // Only the status and the reason are used here; the loaded list is discarded.
  const CBookmarkFile::Status status = file.Load(list, &why);
  return PrepareJsonList(parent, file.Path(), status, why, QStringLiteral("しおり"));
}

CBookmarkListDlg::CBookmarkListDlg(CBookmarkFile& file, OpenFn open, QWidget* parent)
    : QDialog(parent), m_file(file), m_open(std::move(open)) {
  setObjectName(QStringLiteral("bookmarkList"));
  setWindowTitle(QStringLiteral("しおりの一覧"));
  auto* layout = new QVBoxLayout(this);
  m_pList = new QTreeWidget(this);
  m_pList->setColumnCount(4);
  m_pList->setHeaderLabels({QStringLiteral("場所"), QStringLiteral("頁"), QStringLiteral("メモ"),
                            QStringLiteral("日時")});
  m_pList->setRootIsDecorated(false);
  m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
  m_pList->setAllColumnsShowFocus(true);
  m_pList->setColumnWidth(0, 260);
  m_pList->setColumnWidth(1, 50);
  m_pList->setColumnWidth(2, 220);
  layout->addWidget(m_pList);

  auto* row = new QHBoxLayout;
  m_btnOpen = new QPushButton(QStringLiteral("開く(&O)"), this);
  m_btnNote = new QPushButton(QStringLiteral("メモの編集(&E)..."), this);
  m_btnDelete = new QPushButton(QStringLiteral("削除(&D)"), this);
  auto* close = new QPushButton(QStringLiteral("閉じる"), this);
  for (QPushButton* b : {m_btnOpen, m_btnNote, m_btnDelete}) row->addWidget(b);
  row->addStretch();
  row->addWidget(close);
  layout->addLayout(row);
  resize(720, 360);

  connect(m_pList, &QTreeWidget::itemSelectionChanged, this, &CBookmarkListDlg::UpdateButtons);
  connect(m_pList, &QTreeWidget::itemActivated, this, [this] { OpenSelected(); });
  connect(m_btnOpen, &QPushButton::clicked, this, [this] { OpenSelected(); });
  connect(m_btnNote, &QPushButton::clicked, this, [this] {
    const Bookmark* b = Selected();
    if (!b) return;
    QString note = b->note;
    if (AskBookmarkNote(this, PlaceText(b->volumePath) + QStringLiteral("　%1頁").arg(b->page),
                        note))
      EditSelectedNote(note);
  });
  connect(m_btnDelete, &QPushButton::clicked, this, [this] { DeleteSelected(); });
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  UpdateButtons();
}

void CBookmarkListDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Reloading on each showing picks up changes made to the file while the dialog was hidden.
  Reload();
}

void CBookmarkListDlg::Reload() {
  // The id is taken before m_list is cleared, because Selected points into it. After the reload,
  // the row with that id is made current again.
  const QString keep = Selected() ? Selected()->id : QString();
  m_list.clear();
  QString why;
  CBookmarkFile::Status status = m_file.Load(m_list, &why);
  m_pList->clear();
  // Only Corrupt and Unreadable are reported; the rows are still built from whatever Load left in
  // m_list.
  if (status == CBookmarkFile::Status::Corrupt || status == CBookmarkFile::Status::Unreadable)
    Report(QStringLiteral("しおりのファイルを読めませんでした。"), why);
  for (size_t i = 0; i < m_list.size(); ++i) {
    const Bookmark& b = m_list[i];
    auto* item = new QTreeWidgetItem(m_pList);
    item->setText(0, PlaceText(b.volumePath));
    item->setText(1, QString::number(b.page));
    item->setText(2, b.note);
    item->setText(3, b.created.isValid()
                         ? b.created.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                         : QString());
    item->setToolTip(0, item->text(0));
    item->setToolTip(2, b.note);
    // The item stores its index into m_list, which stays valid until the next Reload rebuilds
    // both.
    item->setData(0, Qt::UserRole, qulonglong(i));
    if (b.id == keep) m_pList->setCurrentItem(item);
  }
  UpdateButtons();
}

const Bookmark* CBookmarkListDlg::Selected() const {
  QList<QTreeWidgetItem*> items = m_pList ? m_pList->selectedItems() : QList<QTreeWidgetItem*>{};
  if (items.isEmpty()) return nullptr;
  const size_t i = items.first()->data(0, Qt::UserRole).toULongLong();
  // An index past the end of m_list is treated as no selection.
  return i < m_list.size() ? &m_list[i] : nullptr;
}

void CBookmarkListDlg::UpdateButtons() {
  const bool any = Selected() != nullptr;
  for (QPushButton* b : {m_btnOpen, m_btnNote, m_btnDelete}) b->setEnabled(any);
}

bool CBookmarkListDlg::OpenSelected() {
  const Bookmark* b = Selected();
  // False when nothing is selected, when no callback was given, or when the callback returns
  // false.
  return b && m_open && m_open(*b);
}

bool CBookmarkListDlg::EditSelectedNote(const QString& note) {
  const Bookmark* b = Selected();
  if (!b) return false;
  QString why;
  // The bookmark is named by id, because the Reload below replaces m_list and with it `b`.
  const bool ok = m_file.SetNote(b->id, note, &why);
  if (!ok) Report(QStringLiteral("メモを保存できませんでした。"), why);
  // The list is reloaded whether or not the save worked, so it shows what the file now holds.
  Reload();
  return ok;
}

bool CBookmarkListDlg::DeleteSelected() {
  const Bookmark* b = Selected();
  if (!b) return false;
  if (!Confirm(this, QStringLiteral("このしおりを削除しますか？\n%1　%2頁\n%3")
                         .arg(PlaceText(b->volumePath))
                         .arg(b->page)
                         .arg(b->note)))
    return false;
  QString why;
  const bool ok = m_file.Remove(b->id, &why);
  if (!ok) Report(QStringLiteral("しおりを削除できませんでした。"), why);
  Reload();
  return ok;
}

void CBookmarkListDlg::Report(const QString& what, const QString& why) {
  // The message puts what failed, the file's path with native separators, and the reason each on
  // its own line.
  platform::MessageBox(this, what + QLatin1Char('\n') + QDir::toNativeSeparators(m_file.Path()) +
                                 QLatin1Char('\n') + why);
}

}  // namespace tenseki::shell
