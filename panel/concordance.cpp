/*
 * Holds and drives the concordance window. CConcordanceModel keeps the result rows and the growing
 * list of lines and serves them to the table. Restart sends a request to CKwicWorker, ordered by
 * record and tagged with a job number. OnChunk turns each chunk's pages into lines and appends
 * them, truncating at kMaxLines. OnFinished does the final sort and enables export. Sorting while
 * lines still arrive goes through the single-shot m_resort timer. The free functions AskExportFile
 * and WriteTableFile handle choosing and writing the export file.
 */
#include "panel/concordance.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

#include "panel/kwicdelegate.h"
#include "platform/qt/platform.h"

using tenseki::scholar::ConcordanceLine;
using tenseki::scholar::ConcordanceOrder;
using tenseki::scholar::HitRow;
using tenseki::scholar::TableFormat;

namespace {
QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }

// The array index of an entry is its combo box index: the constructor adds the items in this
// order, and both the activated handler and SetOrder map between index and order through this
// array.
const struct {
  ConcordanceOrder order;
  const char16_t* text;
} kOrders[] = {
    {ConcordanceOrder::Collection, u"出現順"},
    {ConcordanceOrder::Left, u"左文脈順"},
    {ConcordanceOrder::Right, u"右文脈順"},
    {ConcordanceOrder::Hit, u"検索語順"},
};
}  // namespace

// ---- Model ----

int CConcordanceModel::rowCount(const QModelIndex& parent) const {
  // The model is a flat table, so any valid parent has no children.
  return parent.isValid() ? 0 : int(m_lines.size());
}

int CConcordanceModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant CConcordanceModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || size_t(index.row()) >= m_lines.size()) return {};
  const ConcordanceLine& line = m_lines[size_t(index.row())];
  static const HitRow kNone;
  // A line whose row index falls outside m_rows shows the empty fields of a default HitRow instead
  // of reading past the vector.
  const HitRow& row = line.row < m_rows.size() ? m_rows[line.row] : kNone;
  const int col = index.column();
  if (role == Qt::DisplayRole) {
    switch (col) {
      case ColCategory: return Q(row.category);
      case ColBook: return Q(row.book);
      case ColVolume: return Q(row.volume);
      case ColPage: return int(row.page);
      case ColLeft: return Q(line.occ.left);
      case ColHit: return Q(line.occ.hit);
      case ColRight: return Q(line.occ.right);
      case ColAuthor: return QString::fromStdString(line.occ.piece.author);
      case ColTitle: return QString::fromStdString(line.occ.piece.title);
    }
  } else if (role == Qt::TextAlignmentRole) {
    // The left context is right-aligned so that it ends against the centred hit column.
    if (col == ColLeft) return int(Qt::AlignRight | Qt::AlignVCenter);
    if (col == ColHit) return int(Qt::AlignHCenter | Qt::AlignVCenter);
    return int(Qt::AlignLeft | Qt::AlignVCenter);
  } else if (role == Qt::ForegroundRole && col == ColHit) {
    return QColor(255, 0, 0);
  } else if (role == Qt::FontRole && col == ColHit) {
    QFont f;
    f.setBold(true);
    return f;
  } else if (role == Qt::ToolTipRole) {
    if (col == ColAuthor || col == ColTitle) {
      const auto& p = line.occ.piece;
      // The locator is appended after a space only when it is not empty.
      return QString::fromStdString(p.author + "「" + p.title + "」" + (p.locator.empty() ? "" : " " + p.locator));
    }
    // Author and title returned above, so only the left, hit and right columns get the combined
    // context text here.
    if (col >= ColLeft) return KwicText(Q(line.occ.left), Q(line.occ.hit), Q(line.occ.right));
    // The remaining columns (category, book, volume, page) share one tooltip: the backslash-joined
    // path followed by the page.
    return Q(row.category) + QLatin1Char('\\') + Q(row.book) + QLatin1Char('\\') + Q(row.volume) +
           QStringLiteral("  %1頁").arg(row.page);
  }
  return {};
}

QVariant CConcordanceModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Row headers number the lines from 1.
  if (orientation == Qt::Vertical) return section + 1;
  static const char16_t* const kTitles[] = {u"類別", u"書名", u"巻", u"頁", u"左文脈", u"検索語", u"右文脈",
                                            u"作者", u"題名"};
  return section >= 0 && section < ColumnCount ? QString::fromUtf16(kTitles[section]) : QVariant();
}

// Rows are replaced and lines cleared inside one reset, so views drop every line at once before
// the new fill.
void CConcordanceModel::Reset(std::vector<HitRow> rows) {
  beginResetModel();
  m_rows = std::move(rows);
  m_lines.clear();
  endResetModel();
}

void CConcordanceModel::Append(std::vector<ConcordanceLine>& lines) {
  // An empty batch returns early, because beginInsertRows would otherwise be given a last row
  // below its first.
  if (lines.empty()) return;
  // With 10 lines already present and 5 new ones, rows 10 to 14 are announced.
  beginInsertRows({}, int(m_lines.size()), int(m_lines.size() + lines.size()) - 1);
  // The caller's elements are moved from, so its vector is left holding moved-from lines.
  m_lines.insert(m_lines.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
  endInsertRows();
}

void CConcordanceModel::Sort(ConcordanceOrder order) {
  // The layout signals around the in-place sort make attached views fetch every row again
  // afterwards.
  emit layoutAboutToBeChanged();
  tenseki::scholar::SortConcordance(m_lines, order);
  emit layoutChanged();
}

// ---- Window ----

CConcordanceWnd::CConcordanceWnd(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QStringLiteral("用例一覧"));
  resize(980, 640);
  m_stcHead = new QLabel(this);
  m_stcHead->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m_stcStatus = new QLabel(this);
  m_cmbOrder = new QComboBox(this);
  for (const auto& o : kOrders) m_cmbOrder->addItem(QString::fromUtf16(o.text));
  m_spnContext = new QSpinBox(this);
  // The range 1 to 100 matches the clamp in SetContext.
  m_spnContext->setRange(1, 100);
  m_spnContext->setValue(m_nContext);
  m_spnContext->setSuffix(QStringLiteral(" 字"));
  m_btnExport = new QPushButton(QStringLiteral("書き出し(&E)..."), this);
  auto* close = new QPushButton(QStringLiteral("閉じる"), this);

  m_view = new QTableView(this);
  m_view->setModel(&m_model);
  m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_view->setSelectionMode(QAbstractItemView::SingleSelection);
  m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_view->setWordWrap(false);
  m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
  m_view->setItemDelegateForColumn(CConcordanceModel::ColLeft, new CLeftElideDelegate(m_view));
  QHeaderView* header = m_view->horizontalHeader();
  header->setSectionsClickable(true);
  // One width per column, in Column order; there are nine entries for ColumnCount.
  const int widths[] = {60, 90, 140, 50, 260, 80, 260, 80, 140};
  for (int c = 0; c < CConcordanceModel::ColumnCount; ++c) m_view->setColumnWidth(c, widths[c]);
  header->setStretchLastSection(true);

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("並べ方："), this));
  top->addWidget(m_cmbOrder);
  top->addSpacing(12);
  top->addWidget(new QLabel(QStringLiteral("文脈："), this));
  top->addWidget(m_spnContext);
  top->addStretch(1);
  top->addWidget(m_btnExport);
  top->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_stcHead);
  layout->addLayout(top);
  layout->addWidget(m_view, 1);
  layout->addWidget(m_stcStatus);

  m_resort.setSingleShot(true);
  m_resort.setInterval(300);
  // Sorts by whatever m_order is when the timer fires, not by the order when it started.
  connect(&m_resort, &QTimer::timeout, this, [this] { m_model.Sort(m_order); });
  connect(&m_worker, &CKwicWorker::Chunk, this, &CConcordanceWnd::OnChunk);
  connect(&m_worker, &CKwicWorker::Finished, this, &CConcordanceWnd::OnFinished);
  // activated fires only on user choice, so the setCurrentIndex calls in SetOrder do not come back
  // here.
  connect(m_cmbOrder, &QComboBox::activated, this, [this](int i) {
    if (i >= 0 && i < int(std::size(kOrders))) SetOrder(kOrders[i].order);
  });
  connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
    // Clicking the left, right or hit header picks that order; any other column returns to
    // collection order.
    SetOrder(column == CConcordanceModel::ColLeft    ? ConcordanceOrder::Left
             : column == CConcordanceModel::ColRight ? ConcordanceOrder::Right
             : column == CConcordanceModel::ColHit   ? ConcordanceOrder::Hit
                                                     : ConcordanceOrder::Collection);
  });
  // The width is applied once the user stops changing it.
  auto* contextDelay = new QTimer(this);
  contextDelay->setSingleShot(true);
  contextDelay->setInterval(400);
  // Each change restarts the 400 ms delay, so only the value left after a pause reaches SetContext
  // and restarts the fill.
  connect(m_spnContext, &QSpinBox::valueChanged, contextDelay, qOverload<>(&QTimer::start));
  connect(contextDelay, &QTimer::timeout, this, [this] { SetContext(m_spnContext->value()); });
  connect(m_view, &QTableView::activated, this, [this](const QModelIndex& i) { OpenLine(i.row()); });
  connect(m_btnExport, &QPushButton::clicked, this, &CConcordanceWnd::OnExport);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
}

// Cancels any running fill when the window is destroyed.
CConcordanceWnd::~CConcordanceWnd() { m_worker.Cancel(); }

void CConcordanceWnd::Load(ConcordanceSource source) {
  m_source = std::move(source);
  m_stcHead->setText(m_source.description);
  setWindowTitle(QStringLiteral("用例一覧 — %1").arg(Q(m_source.query)));
  Restart();
}

void CConcordanceWnd::SetContext(int characters) {
  // Out-of-range requests are clamped, for example 150 becomes 100.
  characters = std::clamp(characters, 1, 100);
  if (m_spnContext->value() != characters) {
    // The blocker stops this programmatic change from restarting the spin box delay timer and
    // calling SetContext again.
    QSignalBlocker block(m_spnContext);
    m_spnContext->setValue(characters);
  }
  if (characters == m_nContext) return;
  m_nContext = characters;
  // Changing the width re-runs the whole fill, and only when there is a search to fill from.
  if (!m_source.rows.empty()) Restart();
}

void CConcordanceWnd::Restart() {
  // A pending sort would act on the lines that Reset is about to clear.
  m_resort.stop();
  m_model.Reset(m_source.rows);
  m_requestRows.resize(m_source.rows.size());
  // m_requestRows starts as the identity permutation and is stable-sorted by record, so the worker
  // reads records in ascending order while each position still knows its result row. Records [7,
  // 3, 5] give [1, 2, 0]. Equal records keep their result order.
  std::iota(m_requestRows.begin(), m_requestRows.end(), 0u);
  std::stable_sort(m_requestRows.begin(), m_requestRows.end(), [this](uint32_t a, uint32_t b) {
    return m_source.rows[a].record < m_source.rows[b].record;
  });
  KwicRequest request;
  request.folder = m_source.folder;
  request.query = m_source.query;
  request.scope = m_source.scope;
  request.variants = m_source.variants;
  request.excludedForms = m_source.excludedForms;
  request.context = size_t(m_nContext);
  for (uint32_t r : m_requestRows) {
    request.records.push_back(m_source.rows[r].record);
    // Starts are sent only for near-by searches and are then kept parallel to records.
    if (!m_source.starts.empty()) request.starts.push_back(m_source.starts[r]);
  }
  m_nPagesDone = 0;
  m_bTruncated = false;
  m_strError.clear();
  m_bLoading = true;
  // Export stays off until OnFinished, when the line list is complete.
  m_btnExport->setEnabled(false);
  // The job number lets OnChunk and OnFinished ignore output from a fill that has since been
  // replaced.
  m_nJob = m_worker.Start(std::move(request));
  UpdateStatus();
}

void CConcordanceWnd::OnChunk(quint64 job, std::shared_ptr<const KwicChunk> chunk) {
  if (job != m_nJob || !chunk) return;
  std::vector<ConcordanceLine> lines;
  for (size_t k = 0; k < chunk->pages.size(); ++k) {
    // chunk->first is the request position of the chunk's first page; m_requestRows maps each
    // position back to its result row.
    const size_t at = chunk->first + k;
    if (at >= m_requestRows.size()) break;
    const uint32_t row = m_requestRows[at];
    std::vector<tenseki::scholar::Occurrence> occ = chunk->pages[k].occurrences;
    // Within a page, occurrences are sorted by offset and then anchor, so collection order follows
    // the text.
    std::sort(occ.begin(), occ.end(), [](const auto& a, const auto& b) {
      return std::tie(a.offset, a.anchor) < std::tie(b.offset, b.anchor);
    });
    for (auto& o : occ) lines.push_back(ConcordanceLine{row, m_source.rows[row].record, std::move(o)});
  }
  // The pages done count is where this chunk ends, assuming chunks arrive in request order.
  m_nPagesDone = chunk->first + chunk->pages.size();
  // room is the capacity left under kMaxLines. The min keeps the subtraction from going below
  // zero. With 199,990 lines and 25 new ones, room is 10, so 10 are kept and the list is marked
  // truncated.
  const size_t room = kMaxLines - std::min(kMaxLines, m_model.Lines().size());
  if (lines.size() > room) {
    lines.resize(room);
    m_bTruncated = true;
  }
  m_model.Append(lines);
  if (m_bTruncated) {
    m_worker.Cancel();
    // Finishes immediately with no error. Because m_bLoading is then false, a later Finished
    // signal for the same job is ignored.
    OnFinished(job, QString());
    return;
  }
  // Large lists are sorted once, when complete: a sort of each new arrival
  // would hold up the window.
  if (m_order != ConcordanceOrder::Collection && m_model.Lines().size() <= kResortWhileLoading &&
      !m_resort.isActive())
    m_resort.start();
  UpdateStatus();
}

void CConcordanceWnd::OnFinished(quint64 job, const QString& error) {
  // Finish signals are ignored for replaced jobs and for a job that was already finished through
  // truncation.
  if (job != m_nJob || !m_bLoading) return;
  m_bLoading = false;
  m_strError = error;
  m_resort.stop();
  if (m_order != ConcordanceOrder::Collection) m_model.Sort(m_order);
  m_btnExport->setEnabled(!m_model.Lines().empty());
  UpdateStatus();
  emit LoadFinished();
}

void CConcordanceWnd::SetOrder(ConcordanceOrder order) {
  for (int i = 0; i < int(std::size(kOrders)); ++i)
    if (kOrders[i].order == order) m_cmbOrder->setCurrentIndex(i);
  // Setting the same order again does not re-sort.
  if (order == m_order) return;
  m_order = order;
  // The sort below makes any pending timed sort unnecessary.
  m_resort.stop();
  m_model.Sort(order);
}

void CConcordanceWnd::UpdateStatus() {
  uint64_t indexed = 0;
  // indexed sums the per-row counts from the search, shown next to the number of lines actually
  // found.
  for (const HitRow& r : m_source.rows) indexed += r.count;
  QString text;
  if (m_bLoading)
    text = QStringLiteral("読み込み中… %1 / %2 頁、%3 箇所")
               .arg(m_nPagesDone)
               .arg(m_source.rows.size())
               .arg(m_model.Lines().size());
  else
    text = QStringLiteral("%1 頁、%2 箇所（索引の数えでは %3 箇所）")
               .arg(m_source.rows.size())
               .arg(m_model.Lines().size())
               .arg(indexed);
  // Tells the user that sorting is deferred once the list has grown past kResortWhileLoading.
  if (m_bLoading && m_order != ConcordanceOrder::Collection && m_model.Lines().size() > kResortWhileLoading)
    text += QStringLiteral("　並べ替えは読み込みの終わりに行います。");
  if (m_bTruncated) text += QStringLiteral("　多すぎるため最初の %1 箇所だけを表示しています。").arg(kMaxLines);
  if (!m_strError.isEmpty()) text += QStringLiteral("　") + m_strError;
  m_stcStatus->setText(text);
}

void CConcordanceWnd::OpenLine(int viewRow) {
  // View rows index the model's lines directly; out-of-range rows are ignored.
  if (viewRow < 0 || size_t(viewRow) >= m_model.Lines().size()) return;
  const ConcordanceLine& line = m_model.Lines()[size_t(viewRow)];
  // Along with the record and anchor, the signal carries the snapshot's query, scope, variants and
  // near setting, so the page is marked as the concordance saw it.
  emit OpenOccurrence(int(line.record), line.occ.anchor, Q(m_source.query), m_source.scope,
                      m_source.variants, m_source.near);
}

bool CConcordanceWnd::ExportTo(const QString& path, TableFormat format, bool byteOrderMark) {
  // pieces is true when at least one line carries a piece index other than UINT32_MAX; it is
  // passed to ConcordanceTable. The lines are written in their present model order.
  const bool pieces = std::any_of(m_model.Lines().begin(), m_model.Lines().end(),
                                  [](const ConcordanceLine& l) { return l.occ.piece.index != UINT32_MAX; });
  return WriteTableFile(this, path, tenseki::scholar::ConcordanceTable(m_model.Lines(), m_model.Rows(), format, pieces),
                        byteOrderMark);
}

void CConcordanceWnd::OnExport() {
  TableFormat format = TableFormat::Csv;
  bool bom = false;
  // AskExportFile overwrites format and bom when the user picks a file.
  QString path = AskExportFile(this, QStringLiteral("用例一覧の書き出し"), QStringLiteral("用例一覧"), format, &bom);
  if (!path.isEmpty()) ExportTo(path, format, bom);
}

QString AskExportFile(QWidget* parent, const QString& title, const QString& baseName, TableFormat& format,
                      bool* byteOrderMark) {
  const QString csv = QStringLiteral("CSV（カンマ区切り、UTF-8） (*.csv)");
  const QString excel = QStringLiteral("CSV（Excel 用、BOM 付き UTF-8） (*.csv)");
  const QString tsv = QStringLiteral("TSV（タブ区切り、UTF-8） (*.tsv)");
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // Falls back to the home folder when the documents location is unknown or does not exist.
  if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
  // The dialog writes the chosen filter back into filter.
  QString filter = csv;
  QString path = QFileDialog::getSaveFileName(parent, title, folder + QLatin1Char('/') + baseName + QStringLiteral(".csv"),
                                              csv + QStringLiteral(";;") + excel + QStringLiteral(";;") + tsv,
                                              &filter);
  // On cancel, format and the byte-order flag are left as they were.
  if (path.isEmpty()) return {};
  if (byteOrderMark) *byteOrderMark = filter == excel;
  const QString suffix = QFileInfo(path).suffix().toLower();
  // The extension wins over the filter: .tsv or .txt gives TSV and .csv gives CSV. Only other
  // extensions fall back to the filter, so "out.txt" saved under a CSV filter is written as TSV.
  if (suffix == QStringLiteral("tsv") || suffix == QStringLiteral("txt"))
    format = TableFormat::Tsv;
  else if (suffix == QStringLiteral("csv"))
    format = TableFormat::Csv;
  else
    format = filter == tsv ? TableFormat::Tsv : TableFormat::Csv;
  return path;
}

bool WriteTableFile(QWidget* parent, const QString& path, const std::string& bytes, bool byteOrderMark) {
  QByteArray data = QByteArray::fromStdString(bytes);
  if (byteOrderMark) data.prepend(tenseki::scholar::kByteOrderMark);
  // On failure the message shows the path with native separators.
  if (tenseki::platform::WriteFileSafely(path, data)) return true;
  tenseki::platform::MessageBox(
      parent, QStringLiteral("ファイルに書き出せませんでした。\n%1").arg(QDir::toNativeSeparators(path)));
  return false;
}
