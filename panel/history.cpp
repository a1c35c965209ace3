#include "panel/history.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCoreApplication>
#include <QCompleter>
#include <QKeyEvent>
#include <QLockFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSettings>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>

#include "panel/htmlctrl.h"
#include "panel/leftform.h"
#include "platform/qt/platform.h"

namespace tenseki::panel {

namespace {
constexpr int kKeywordRole = Qt::UserRole + 1;  // what the completer matches and inserts
constexpr int kEntryRole = Qt::UserRole + 2;    // index into the entries
const QString kSection = QStringLiteral("SearchHistory");
}  // namespace

QString SearchHistoryEntry::Label() const {
  static const char16_t* scopes[3] = {u"全文", u"正文", u"注釈"};
  QString options = (andOr == 1 ? QStringLiteral("or") : QStringLiteral("and")) +
                    QStringLiteral("・") +
                    QString::fromUtf16(scopes[scope >= 0 && scope <= 2 ? scope : 0]);
  if (variants) options += QStringLiteral("・異体字");
  return keyword + QStringLiteral("　〔") + options + QStringLiteral("〕");
}

std::vector<SearchHistoryEntry> CSearchHistory::Load() {
  std::vector<SearchHistoryEntry> entries;
  auto profile = platform::Profile();
  const int n = profile->beginReadArray(kSection);
  for (int i = 0; i < n && int(entries.size()) < kMaxEntries; ++i) {
    profile->setArrayIndex(i);
    SearchHistoryEntry e;
    e.keyword = profile->value(QStringLiteral("Keyword")).toString();
    e.andOr = profile->value(QStringLiteral("Method")).toInt() == 1 ? 1 : 0;
    e.scope = std::clamp(profile->value(QStringLiteral("Scope")).toInt(), 0, 2);
    e.variants = profile->value(QStringLiteral("Variants"), true).toBool();
    if (!e.keyword.trimmed().isEmpty() && e.keyword.size() <= kMaxKeywordLength) entries.push_back(e);
  }
  profile->endArray();
  return entries;
}

void CSearchHistory::Save(const std::vector<SearchHistoryEntry>& entries) {
  auto profile = platform::Profile();
  profile->remove(kSection);
  profile->beginWriteArray(kSection, int(entries.size()));
  for (int i = 0; i < int(entries.size()); ++i) {
    profile->setArrayIndex(i);
    profile->setValue(QStringLiteral("Keyword"), entries[size_t(i)].keyword);
    profile->setValue(QStringLiteral("Method"), entries[size_t(i)].andOr);
    profile->setValue(QStringLiteral("Scope"), entries[size_t(i)].scope);
    profile->setValue(QStringLiteral("Variants"), entries[size_t(i)].variants);
  }
  profile->endArray();
}

void CSearchHistory::Add(std::vector<SearchHistoryEntry>& entries,
                         const SearchHistoryEntry& entry) {
  entries.erase(std::remove(entries.begin(), entries.end(), entry), entries.end());
  entries.insert(entries.begin(), entry);
  if (entries.size() > size_t(kMaxEntries)) entries.resize(kMaxEntries);
}

std::vector<SearchHistoryEntry> CSearchHistory::Record(const SearchHistoryEntry& entry) {
  // Another reader on this profile may have added searches since: the list is
  // read again under a lock and this search put first. Without the lock (it
  // could not be had in time) the search is still recorded.
  if (entry.keyword.size() > kMaxKeywordLength) return Load();
  QLockFile lock(platform::Profile()->fileName() + QStringLiteral(".history-lock"));
  lock.setStaleLockTime(30000);
  lock.tryLock(5000);
  std::vector<SearchHistoryEntry> entries = Load();
  Add(entries, entry);
  Save(entries);
  return entries;
}

CKeywordHistory::CKeywordHistory(CLeftForm* panel) : QObject(panel), m_pPanel(panel) {
  m_entries = CSearchHistory::Load();
  connect(panel, &CLeftForm::SearchFinished, this, &CKeywordHistory::RecordSearch);
  CHtmlCtrl* field = panel->KeywordField();
  if (!field) return;

  m_pModel = new QStandardItemModel(this);
  m_pCompleter = new QCompleter(m_pModel, this);
  m_pCompleter->setCompletionRole(kKeywordRole);
  m_pCompleter->setFilterMode(Qt::MatchContains);
  m_pCompleter->setCaseSensitivity(Qt::CaseInsensitive);
  m_pCompleter->setMaxVisibleItems(12);
  // Opened on request only (Down, the history button): a drop-down that opened
  // as the user typed would lie over 含まない語, where a click meant for that
  // field would pick an entry and search.
  m_pCompleter->setWidget(field);
  connect(m_pCompleter, QOverload<const QModelIndex&>::of(&QCompleter::activated), this,
          [this](const QModelIndex& index) {
            const int i = index.data(kEntryRole).toInt();
            if (i < 0 || i >= int(m_entries.size())) return;
            // After the completer has finished with the field.
            SearchHistoryEntry entry = m_entries[size_t(i)];
            QTimer::singleShot(0, this, [this, entry] { Rerun(entry); });
          });
  // Seen before the completer's and the panel's own filters (installed earlier).
  m_pCompleter->popup()->installEventFilter(this);
  field->installEventFilter(this);

  m_pButton = field->addAction(field->style()->standardIcon(QStyle::SP_ArrowDown),
                               QLineEdit::TrailingPosition);
  m_pButton->setToolTip(QStringLiteral("検索履歴"));
  connect(m_pButton, &QAction::triggered, this, &CKeywordHistory::ShowAll);
  Rebuild();
}

void CKeywordHistory::Rebuild() {
  if (!m_pModel) return;
  m_pModel->clear();
  for (int i = 0; i < int(m_entries.size()); ++i) {
    auto* item = new QStandardItem(m_entries[size_t(i)].Label());
    item->setData(m_entries[size_t(i)].keyword, kKeywordRole);
    item->setData(i, kEntryRole);
    item->setEditable(false);
    m_pModel->appendRow(item);
  }
  if (m_pButton) m_pButton->setVisible(!m_entries.empty());
}

void CKeywordHistory::RecordSearch() {
  SearchHistoryEntry e;
  const PanelQuery q = m_pPanel->Query();
  QString keyword = m_pPanel->KeywordField() ? m_pPanel->KeywordField()->text() : q.keywords;
  e.keyword = keyword.replace(QChar(0x3000), QChar(0x0020)).trimmed();
  e.andOr = q.andOr == 1 ? 1 : 0;
  e.scope = std::clamp(int(q.scope), 0, 2);
  e.variants = q.variants;
  if (e.keyword.isEmpty()) return;
  m_entries = CSearchHistory::Record(e);
  Rebuild();
}

void CKeywordHistory::ShowAll() { ShowMatching(QString()); }

void CKeywordHistory::ShowMatching(const QString& typed) {
  if (!m_pCompleter || m_entries.empty()) return;
  m_pPanel->KeywordField()->setFocus(Qt::OtherFocusReason);
  m_pCompleter->setCompletionPrefix(typed.trimmed());
  // Every entry when none holds what was typed.
  if (m_pCompleter->completionCount() == 0) m_pCompleter->setCompletionPrefix(QString());
  m_pCompleter->complete();
}

void CKeywordHistory::Rerun(const SearchHistoryEntry& entry) {
  CLeftForm::Request r;
  r.keywords = entry.keyword;
  r.scope = entry.scope;
  r.andOr = entry.andOr;
  r.variants = entry.variants;
  m_pPanel->FillRequest(r);
  m_pPanel->OnSearch();
}

void CKeywordHistory::Clear() {
  m_entries.clear();
  CSearchHistory::Save(m_entries);
  Rebuild();
}

bool CKeywordHistory::eventFilter(QObject* watched, QEvent* event) {
  QAbstractItemView* popup = m_pCompleter ? m_pCompleter->popup() : nullptr;
  if (watched == popup && event->type() == QEvent::MouseButtonPress) {
    // A press outside the drop-down closes it and goes on to the control under
    // the mouse (an option, the search button), which the completer would swallow.
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (popup->rect().contains(mouse->position().toPoint())) return false;
    const QPointF global = mouse->globalPosition();
    popup->hide();
    QWidget* window = m_pPanel->window();
    QWidget* target = window->childAt(window->mapFromGlobal(global.toPoint()));
    if (target) {
      // The whole click: the release would go to the closed drop-down.
      const QPointF local = target->mapFromGlobal(global);
      QMouseEvent press(QEvent::MouseButtonPress, local, global, mouse->button(), mouse->buttons(),
                        mouse->modifiers());
      QMouseEvent release(QEvent::MouseButtonRelease, local, global, mouse->button(),
                          Qt::NoButton, mouse->modifiers());
      QCoreApplication::sendEvent(target, &press);
      QCoreApplication::sendEvent(target, &release);
    }
    return true;
  }
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (watched == m_pPanel->KeywordField() && key->key() == Qt::Key_Down &&
      (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::AltModifier) && popup &&
      !popup->isVisible()) {
    ShowMatching(m_pPanel->KeywordField()->text());
    return true;
  }
  if (watched == popup && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
      !popup->currentIndex().isValid()) {
    // Enter with no entry chosen searches for what was typed, as without the drop-down.
    popup->hide();
    m_pPanel->OnSearch();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tenseki::panel
