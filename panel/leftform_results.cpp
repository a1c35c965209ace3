// The result list: rows of a search within its range, list pages of 100 rows,
// paging, and the hit pages a chosen row opens.
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "panel/leftform.h"
#include "panel/sortlistctrl.h"
#include "panel/tooltipresourcebutton.h"
#include "platform/qt/platform.h"
#include "render/htmlmodel.h"

namespace {
constexpr int kRowsPerListPage = 100;

// The edit's leading decimal number (optional sign); 0 when there is none.
int64_t LeadingNumber(const QString& text) {
  QString s = text.trimmed();
  int i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
    negative = s[i++] == QLatin1Char('-');
  int64_t n = 0;
  for (; i < s.size() && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'); ++i)
    n = std::min<int64_t>(n * 10 + (s[i].unicode() - '0'), INT32_MAX + int64_t{1});
  return negative ? -n : n;
}
}  // namespace

int64_t CLeftForm::BuildResults(const ContentsNodeTag* range) {
  m_vecResults.clear();
  int64_t occurrences = 0;
  if (range) {
    m_vecResults.reserve(m_arrHitRecords.size());
    for (size_t i = 0; i < m_arrHitRecords.size(); ++i) {
      const uint32_t d = m_arrHitRecords[i];
      if (!range->Contains(d)) continue;
      HitLabels labels = LabelHit(*range, d);
      SearchNodeTag row;
      row.strCategory = labels.category;
      row.strBook = labels.book;
      if (const ContentsNodeTag* v = labels.volume) {
        row.strVolume = v->name;
        row.nPage = d + v->curFileName + 1u - static_cast<uint32_t>(v->docID);
      }
      row.nRecord = static_cast<int32_t>(d);
      row.nCount = i < m_arrHitCounts.size() ? static_cast<int32_t>(m_arrHitCounts[i]) : 0;
      occurrences += row.nCount;
      m_vecResults.push_back(std::move(row));
    }
  }
  m_arrHitRecords.clear();
  m_arrHitCounts.clear();
  // By page number; equal page numbers keep the order of the hit list. The
  // rows move once, after sorting their 64-bit keys (page, position).
  std::vector<uint64_t> keys(m_vecResults.size());
  for (size_t i = 0; i < keys.size(); ++i) keys[i] = uint64_t{m_vecResults[i].nPage} << 32 | i;
  std::sort(keys.begin(), keys.end());
  std::vector<SearchNodeTag> sorted;
  sorted.reserve(keys.size());
  for (uint64_t k : keys) sorted.push_back(std::move(m_vecResults[k & 0xFFFFFFFFu]));
  m_vecResults = std::move(sorted);
  return occurrences;
}

void CLeftForm::ShowListPage() {
  if (m_nCurListPage < 1 || m_nCurListPage > m_nListPages) return;
  m_listResults->clear();
  UpdatePageCounter();
  QList<QTreeWidgetItem*> items;
  const size_t first = size_t(m_nCurListPage - 1) * kRowsPerListPage;
  for (size_t idx = first; idx < first + kRowsPerListPage && idx < m_vecResults.size(); ++idx) {
    const SearchNodeTag& row = m_vecResults[idx];
    auto* item = new QTreeWidgetItem;
    item->setText(0, row.strCategory);
    item->setText(1, row.strBook);
    item->setText(2, row.strVolume);
    item->setText(3, QString::number(static_cast<int32_t>(row.nPage)));
    for (int c = 0; c < 3; ++c) item->setToolTip(c, item->text(c));  // narrow columns elide
    item->setData(0, Qt::UserRole, row.nRecord);
    items.append(item);
  }
  m_listResults->addTopLevelItems(items);
  emit ListPageShown();
}

void CLeftForm::UpdatePageCounter() {
  m_btnPrevPage->setEnabled(true);
  m_btnNextPage->setEnabled(true);
  m_editPage->setEnabled(true);
  m_editPage->setText(QString::number(m_nCurListPage));
  m_editPage->setReadOnly(false);
  m_editPage->selectAll();
  m_stcPageCount->setText(QStringLiteral("/%1").arg(m_nListPages));
  if (m_nListPages == 1) {
    m_btnPrevPage->setEnabled(false);
    m_btnNextPage->setEnabled(false);
    m_editPage->setReadOnly(true);
  }
  if (m_nCurListPage == 1) m_btnPrevPage->setEnabled(false);
  if (m_nCurListPage == m_nListPages) m_btnNextPage->setEnabled(false);
}

void CLeftForm::ArrangeResultArea() {
  for (QWidget* w : std::initializer_list<QWidget*>{m_btnPrevPage, m_btnNextPage, m_editPage,
                                                    m_stcPageCount})
    w->setVisible(m_nListPages > 0);
  LayoutControls();
}

void CLeftForm::GotoTypedListPage() {
  const int64_t n = LeadingNumber(m_editPage->text());
  if (n <= 0 || n > m_nListPages) {
    m_editPage->setText(QString::number(m_nCurListPage));
    m_editPage->selectAll();
  } else if (n != m_nCurListPage) {
    m_nCurListPage = static_cast<int32_t>(n);
    ShowListPage();
  }
}

void CLeftForm::OnPrevListPage() {
  if (m_nCurListPage <= 1) return;
  --m_nCurListPage;
  ShowListPage();
}

void CLeftForm::OnNextListPage() {
  if (m_nCurListPage >= m_nListPages) return;
  ++m_nCurListPage;
  ShowListPage();
}

void CLeftForm::OnResultItemChanged() {
  QList<QTreeWidgetItem*> selected = m_listResults->selectedItems();
  if (selected.isEmpty()) return;
  const int32_t record = selected.first()->data(0, Qt::UserRole).toInt();

  ByteString html;
  int32_t anchors = 0;
  try {
    anchors = RenderResultPage(record, html);
    // Should a rendering ever give no bytes, the stored page is shown as it is.
    if (html.empty()) {
      anchors = 0;
      if (record < 0 || !m_index.Store().ReadRecordEntry(static_cast<uint32_t>(record), nullptr, &html))
        html.clear();
    }
  } catch (const std::exception&) {
    return;  // a read error of the store: the page is not shown
  }
  if (html.empty()) return;  // nothing to show (the data set is closed)

  const QString& target = m_bHitFileToggle ? m_strHitFile1 : m_strHitFile2;
  if (!WritePageFile(target, QByteArray(reinterpret_cast<const char*>(html.data()),
                                        static_cast<qsizetype>(html.size()))))
    return;
  m_nHitCount = anchors;
  m_nCurHit = 0;
  Navigate(target + QLatin1Char('#') + QString::fromStdString(AnchorName(0)));
  m_strHitFile = target;
  m_bHitFileToggle = !m_bHitFileToggle;
  m_nHitRecord = record;
  emit HitPageShown(record);
}
