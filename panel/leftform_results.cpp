// The result list: rows of a search within its range, list pages of 100 rows (a setting),
// paging, and the hit pages a chosen row opens.
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <algorithm>

#include "panel/leftform.h"
#include "panel/sortlistctrl.h"
#include "panel/tooltipresourcebutton.h"
#include "platform/qt/platform.h"
#include "render/htmlmodel.h"
#include "scholar/pieces.h"

namespace {
// Rows per list page: the user's setting (Search/RowsPerPage, 20..1000), 100 by default.
int RowsPerListPage() {
  bool ok = false;
  const int rows = tenseki::platform::Profile()->value(QStringLiteral("Search/RowsPerPage"), 100).toInt(&ok);
  return ok && rows >= 20 && rows <= 1000 ? rows : 100;
}
// The value read by the last search: its list pages keep it while they are paged.
int g_rowsPerListPage = 100;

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
  uint64_t occurrences = 0;
  if (range)
    m_vecResults = tenseki::scholar::BuildResultRows(*range, m_arrHitRecords, m_arrHitCounts, occurrences);
  m_arrHitRecords.clear();
  m_arrHitCounts.clear();
  return static_cast<int64_t>(occurrences);
}

void CLeftForm::ShowHitRows(const ContentsNodeTag* range, std::vector<uint32_t> records,
                            std::vector<uint32_t> counts) {
  m_listResults->clear();
  m_arrHitRecords = std::move(records);
  m_arrHitCounts = std::move(counts);
  const int64_t occurrences = BuildResults(range);
  g_rowsPerListPage = RowsPerListPage();
  m_nListPages = static_cast<int32_t>((m_vecResults.size() + g_rowsPerListPage - 1) / g_rowsPerListPage);
  m_stcSummary->setText(QStringLiteral("全部で %1 頁で、%2 箇所でした。")
                            .arg(static_cast<qulonglong>(m_vecResults.size()))
                            .arg(occurrences));
  m_nCurListPage = m_nListPages > 0 ? 1 : 0;
  ArrangeResultArea();
  if (m_nListPages > 0) ShowListPage();
}

void CLeftForm::ShowListPage() {
  if (m_nCurListPage < 1 || m_nCurListPage > m_nListPages) return;
  m_listResults->clear();
  UpdatePageCounter();
  QList<QTreeWidgetItem*> items;
  const size_t first = size_t(m_nCurListPage - 1) * g_rowsPerListPage;
  // The pieces the hits fall in, for the rows shown only.
  const std::u16string query = m_strKeyword.toStdU16String();
  const bool pieces = m_index.Pieces().IsOpen();
  for (size_t idx = first; idx < first + g_rowsPerListPage && idx < m_vecResults.size(); ++idx) {
    const SearchNodeTag& row = m_vecResults[idx];
    auto* item = new QTreeWidgetItem;
    item->setText(0, NodeText(row.category));
    item->setText(1, NodeText(row.book));
    item->setText(2, NodeText(row.volume));
    item->setText(3, QString::number(static_cast<int32_t>(row.page)));
    if (pieces) {
      using namespace tenseki::scholar;
      const auto labels = HitPieceLabels(m_index, row.record, query, uint32_t(NearDistanceOfSearch()),
                                         m_bVariants != 0);
      item->setText(CSortListCtrl::kAuthorColumn, QString::fromStdString(JoinField(labels, PieceField::Author)));
      item->setText(CSortListCtrl::kTitleColumn, QString::fromStdString(JoinField(labels, PieceField::Title)));
      QStringList tip;
      for (const PieceLabel& l : labels)
        tip << QString::fromStdString(l.author + "「" + l.title + "」" + (l.locator.empty() ? "" : " " + l.locator));
      item->setToolTip(CSortListCtrl::kTitleColumn, tip.join(QLatin1Char('\n')));
      item->setToolTip(CSortListCtrl::kAuthorColumn, item->text(CSortListCtrl::kAuthorColumn));
    }
    for (int c = 0; c < 3; ++c) item->setToolTip(c, item->text(c));  // narrow columns elide
    item->setData(0, Qt::UserRole, static_cast<int32_t>(row.record));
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
    // A read error of the store (a file cut or damaged since the open): the
    // page is not shown, and the user learns why the view did not follow.
    tenseki::platform::MessageBox(this, QStringLiteral("この頁を読み込めませんでした。コレクションのファイルが開いている間に変わったか、壊れています。"
                                             "コレクションを開き直して下さい。"));
    return;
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
