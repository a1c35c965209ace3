/*
 * Links the navigation panel's result list to the scholar tools. After each search it copies the
 * query and the whole hit list from the panel's index, and the statistics view, the forms view,
 * the context column, the concordance window and the exports all work from that copy. List
 * contexts come in chunks from a KWIC worker and are cached per record under a key of the query
 * settings. Statistics may first arrive as provisional figures. The forms count runs on its own
 * std::thread with its own index. Search serials and job and generation numbers let late results
 * from a superseded request be dropped.
 */
#include "panel/scholar.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QScrollBar>
#include <QTimer>

#include "core/index.h"
#include "panel/concordance.h"
#include "panel/contents.h"
#include "panel/kwicdelegate.h"
#include "panel/leftform.h"
#include "panel/sortlistctrl.h"
#include "panel/statistics.h"
#include "platform/qt/platform.h"
#include "scholar/pieces.h"
#include "scholar/queryrun.h"
#include "scholar/stats.h"

using namespace tenseki;

namespace {
QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }
std::u16string U(const QString& s) { return s.toStdU16String(); }

// SCOPE_MAIN and SCOPE_NOTES map to their own index kinds; any other scope value falls back to the
// whole-text index.
int32_t IndexKindOfScope(int32_t scope) {
  return scope == SCOPE_MAIN ? INDEX_MAIN : scope == SCOPE_NOTES ? INDEX_NOTES : INDEX_WHOLE;
}

const char16_t* ScopeName(int32_t scope) {
  return scope == SCOPE_MAIN ? u"正文" : scope == SCOPE_NOTES ? u"注釈" : u"全文";
}

// The rows whose context is made now: those the list shows and one screenful
// below (the first rows while the list is not shown). The rest follow as the
// list scrolls; making every row's context at once cost most of a search's time.
constexpr int kUnshownRows = 40;
// Returns an inclusive row range. When nothing needs filling it returns {0,-1}, so a loop from
// first to last does not run.
std::pair<int, int> RowsToFill(const CSortListCtrl* list) {
  const int n = list->RowCount();
  if (n == 0) return {0, -1};
  // A hidden or collapsed list has no usable geometry, so only the first kUnshownRows rows are
  // taken.
  if (!list->isVisible() || list->viewport()->height() < 4) return {0, std::min(n, kUnshownRows) - 1};
  const QModelIndex top = list->indexAt(QPoint(1, 1));
  const QModelIndex bottom = list->indexAt(QPoint(1, list->viewport()->height() - 2));
  const int first = top.isValid() ? top.row() : 0;
  // When no row sits at the bottom edge, the list is shorter than the viewport, so the range runs
  // to the last row.
  const int last = bottom.isValid() ? bottom.row() : n - 1;
  // Extends the range by one screenful. With rows 10..29 on screen (20 rows) it returns 10..49,
  // clamped to n-1.
  return {first, std::min(n - 1, last + (last - first + 1))};
}
}  // namespace

// The list worker and the statistics job are members, so these connections end with this object.
CScholar::CScholar(CLeftForm* panel, QWidget* window) : QObject(window), m_panel(panel), m_window(window) {
  connect(&m_listWorker, &CKwicWorker::Chunk, this, &CScholar::OnListChunk);
  connect(&m_statsJob, &CStatisticsJob::Ready, this, &CScholar::OnStatisticsReady);
}

CScholar::~CScholar() {
  // Joins the forms thread before the members go; the thread's lambda captures this.
  StopQueryRun();
  m_statsJob.Cancel();
}

void CScholar::Attach() {
  if (!m_panel) return;
  CSortListCtrl* list = m_panel->ResultList();
  // Only ever grows the column count, so the context column at kContextColumn exists without
  // dropping columns already there.
  list->setColumnCount(std::max(list->columnCount(), kContextColumn + 1));
  list->headerItem()->setText(kContextColumn, QStringLiteral("文脈"));
  list->setColumnWidth(kContextColumn, 220);
  // The delegate is parented to the list, which deletes it.
  list->setItemDelegateForColumn(kContextColumn, new CKwicDelegate(list));
  connect(m_panel, &CLeftForm::SearchFinished, this, &CScholar::OnSearchFinished);
  connect(m_panel, &CLeftForm::ListPageShown, this, &CScholar::OnListPageShown);
  // Rows scrolled into view get their contexts (a burst of scrolling asks once).
  auto* scrolled = new QTimer(this);
  scrolled->setSingleShot(true);
  scrolled->setInterval(60);
  // Every scroll-bar change restarts the 60 ms single-shot timer, so only the last change of a
  // burst reaches the timeout.
  connect(list->verticalScrollBar(), &QScrollBar::valueChanged, scrolled, qOverload<>(&QTimer::start));
  connect(scrolled, &QTimer::timeout, this, [this] {
    if (m_panel && m_panel->ResultList()->RowCount() > 0) OnListPageShown();
  });
}

void CScholar::SetViews(CStatisticsView* statistics, CQueryRunView* queryRun) {
  // The old statistics view is always disconnected and the new one reconnected below, so calling
  // again with the same view does not duplicate its connections. The forms view relies on
  // Qt::UniqueConnection instead.
  if (m_statistics) disconnect(m_statistics, nullptr, this, nullptr);
  m_statistics = statistics;
  if (m_queryRun && m_queryRun != queryRun) disconnect(m_queryRun, nullptr, this, nullptr);
  m_queryRun = queryRun;
  if (m_queryRun)
    connect(m_queryRun, &CQueryRunView::FormsTicked, this, &CScholar::OnFormsTicked, Qt::UniqueConnection);
  if (m_statistics) {
    connect(m_statistics, &CStatisticsView::NarrowTo, this, &CScholar::NarrowTo);
    connect(m_statistics, &CStatisticsView::RestoreRange, this, &CScholar::RestoreRange);
  }
  UpdateStatistics();
  // A cached or new forms count is requested only when a search has already been seen.
  if (m_queryRun && m_search.valid) RefreshQueryRun();
}

std::vector<scholar::HitRow> CScholar::Rows() const {
  std::vector<scholar::HitRow> rows;
  if (!m_panel) return rows;
  rows.reserve(m_panel->Rows().size());
  for (const SearchNodeTag& r : m_panel->Rows())
    rows.push_back({scholar::Name(r.category), scholar::Name(r.book), scholar::Name(r.volume), r.record,
                    r.page, uint32_t(std::max(0, int32_t(r.count)))});
  return rows;
}

// ---- After a search ----

void CScholar::OnSearchFinished() {
  CLeftForm* p = m_panel;
  // Resetting the whole struct also clears narrowedSlot, so a new search starts un-narrowed.
  m_search = Search{};
  m_search.valid = true;
  const PanelQuery q = p->Query();
  m_search.query = U(q.keywords);
  m_search.scope = q.scope;
  m_search.variants = q.variants;
  m_search.rangeSlot = q.rangeSlot;
  m_search.rangePath = q.rangePath;
  // The facade still holds the whole hit list the panel just filtered.
  m_search.records = p->Index().GetHitRecords();
  m_search.counts = p->Index().GetHitCounts();
  m_search.excluded = p->Index().LastQueryExclusions();
  // A new serial marks any cached forms count (m_nRunSerial) as stale.
  ++m_nSearchSerial;
  UpdateStatistics();
  if (m_queryRun) RefreshQueryRun();
}

QString CScholar::Description() const {
  // The range shown is the panel's current range path, not m_search.rangePath.
  return QStringLiteral("検索語「%1」　%2　異体字の関連%3　範囲：%4")
      .arg(Q(m_search.query), QString::fromUtf16(ScopeName(m_search.scope)),
           m_search.variants ? QStringLiteral("あり") : QStringLiteral("なし"),
           m_panel ? m_panel->Query().rangePath : QString());
}

void CScholar::OnFormsTicked(const std::vector<uint32_t>& unticked) {
  // The unticked forms go to the panel's index with the flag set to true.
  if (m_panel) m_panel->Index().SetExcludedForms(unticked, true);
}

void CScholar::AddNearStarts(KwicRequest& request) const {
  const int near = m_panel ? m_panel->NearDistanceOfSearch() : 0;
  // Without marked occurrences nothing is added. Otherwise one entry is added per record, in
  // request.records order, so starts line up with records by position.
  if (!m_panel || !m_panel->SearchMarksSome()) return;
  const QString keywords = m_panel->Query().keywords;
  for (uint32_t record : request.records)
    request.starts.push_back(m_panel->NearStartsFor(record, keywords, near, request.variants));
}

// ---- The context column ----

void CScholar::OnListPageShown() {
  CLeftForm* p = m_panel;
  const PanelQuery q = p->Query();
  // The fifth field (noCross) holds SearchMarksSome(), not the index's break setting. A change in
  // any field throws the cached contexts away.
  const ContextKey key{q.keywords, q.scope, q.variants, p->NearDistanceOfSearch(), p->SearchMarksSome(),
                       m_search.excluded};
  if (!(key == m_contextKey)) {
    // Another query, or another marking scope: what the list shows changes.
    m_contexts.clear();
    m_contextKey = key;
  }
  std::vector<uint32_t> missing;
  const auto [first, last] = RowsToFill(p->ResultList());
  // Only rows in the fill range with no cached context are requested. A record listed in two rows
  // is requested twice.
  for (int row = first; row <= last; ++row) {
    const uint32_t record = uint32_t(p->ResultList()->RowRecord(row));
    if (!m_contexts.count(record)) missing.push_back(record);
  }
  // Cached contexts are written at once, before any job runs.
  FillContextColumn();
  if (missing.empty()) {
    // Nothing is missing, so a still-running list job is cancelled, since its records may no
    // longer be the ones shown.
    m_listWorker.Cancel();
    emit ListContextsReady();
    return;
  }
  KwicRequest request;
  request.folder = platform::DataFolder();
  request.query = U(key.query);
  request.scope = key.scope;
  request.variants = key.variants;
  request.context = kListContext;
  request.records = missing;
  request.firstOnly = true;
  request.excludedForms = key.excluded;
  AddNearStarts(request);
  m_listRecords = missing;
  // The new job number makes OnListChunk ignore chunks from any earlier job. m_listRecords is the
  // position-by-position map for the new job's pages.
  m_nListJob = m_listWorker.Start(std::move(request));
}

void CScholar::OnListChunk(quint64 job, std::shared_ptr<const KwicChunk> chunk) {
  if (job != m_nListJob || !chunk) return;
  for (size_t k = 0; k < chunk->pages.size(); ++k) {
    // chunk->first is an offset into m_listRecords, so page k belongs to record
    // m_listRecords[first+k].
    const size_t at = chunk->first + k;
    if (at >= m_listRecords.size()) break;
    Context c;
    // A page with no occurrence is still cached, with found false, so it shows the dash and is not
    // requested again under the same key.
    if (const scholar::Occurrence* o = scholar::FirstOccurrence(chunk->pages[k])) {
      c.found = true;
      c.left = Q(o->left);
      c.hit = Q(o->hit);
      c.right = Q(o->right);
    }
    m_contexts[m_listRecords[at]] = std::move(c);
  }
  FillContextColumn();
  // Signals once the chunks reach the end of the job's record list.
  if (chunk->first + chunk->pages.size() >= m_listRecords.size()) emit ListContextsReady();
}

void CScholar::FillContextColumn() {
  CSortListCtrl* list = m_panel->ResultList();
  for (int row = 0; row < list->RowCount(); ++row) {
    QTreeWidgetItem* item = list->topLevelItem(row);
    auto it = m_contexts.find(uint32_t(list->RowRecord(row)));
    // Rows that already carry KwicHitRole data are left alone. Only found contexts set that role,
    // so not-found rows are rewritten on every call.
    if (it == m_contexts.end() || item->data(kContextColumn, KwicHitRole).isValid()) continue;
    const Context& c = it->second;
    if (!c.found) {
      item->setText(kContextColumn, QStringLiteral("―"));
      item->setToolTip(kContextColumn, QStringLiteral("この頁の印の付く範囲には見つかりません。"));
      continue;
    }
    const QString text = KwicText(c.left, c.hit, c.right);
    item->setText(kContextColumn, text);
    item->setToolTip(kContextColumn, text);
    item->setData(kContextColumn, KwicLeftRole, c.left);
    item->setData(kContextColumn, KwicRightRole, c.right);
    item->setData(kContextColumn, KwicHitRole, c.hit);
  }
}

// ---- Statistics and narrowing ----

void CScholar::UpdateStatistics() {
  if (!m_statistics) return;
  if (!m_search.valid || !m_panel) {
    m_statsJob.Cancel();
    m_statistics->Clear(QStringLiteral("検索するとここに集計が出ます。"));
    return;
  }
  const auto& cat = m_panel->Catalogue();
  StatisticsRequest request;
  // Takes slots 1..EntryCount() and skips slot 0. The end is clamped to the table, so with
  // EntryCount 120 the copy is entries 1..120, and with EntryCount 0 it is empty.
  request.entries.assign(cat.begin() + 1,
                         cat.begin() + std::clamp<int32_t>(m_panel->EntryCount() + 1, 1, int32_t(cat.size())));
  // The serial goes with the request so the job can tell which search its figures belong to.
  request.search = m_nSearchSerial;
  request.folder = platform::DataFolder();
  request.query = m_search.query;
  request.kind = IndexKindOfScope(m_search.scope);
  request.variants = m_search.variants;
  request.near = uint32_t(std::max(0, m_panel->NearDistanceOfSearch()));
  request.noCrossBreaks = m_panel->Index().NoCrossBreaks();
  request.withinPiece = m_panel->Index().WithinPiece();
  request.excluded = U(m_panel->Query().excluded);
  request.excludedForms = m_search.excluded;
  request.rangeSlot = m_search.rangeSlot;
  request.records = m_search.records;
  request.counts = m_search.counts;
  bool pending = false;
  // Start returns figures at once. When pending is set they are provisional, and exact figures
  // arrive later through OnStatisticsReady.
  const scholar::Statistics stats = m_statsJob.Start(std::move(request), m_panel->Index().Pieces(), pending);
  m_statistics->SetStatistics(stats, m_search.rangePath, m_search.narrowedSlot,
                              pending ? QStringLiteral("（字数・重複・作者を作品ごとに数えています…）") : QString());
  if (!pending) emit StatisticsReady();
}

void CScholar::OnStatisticsReady(std::shared_ptr<const scholar::Statistics> stats) {
  // Late figures are dropped when the view is gone or no search is held.
  if (!m_statistics || !m_search.valid || !stats) return;
  m_statistics->SetStatistics(*stats, m_search.rangePath, m_search.narrowedSlot);
  emit StatisticsReady();
}

void CScholar::NarrowTo(int slot) {
  if (!m_search.valid || !m_panel || slot <= 0 || slot > m_panel->EntryCount()) return;
  // Narrowing to the search's own range counts as not narrowed, so narrowedSlot stays 0.
  m_search.narrowedSlot = slot == m_search.rangeSlot ? 0 : slot;
  ApplyRange(slot);
}

void CScholar::RestoreRange() {
  if (!m_search.valid) return;
  m_search.narrowedSlot = 0;
  ApplyRange(m_search.rangeSlot);
}

void CScholar::ApplyRange(int slot) {
  CLeftForm* p = m_panel;
  // A catalogue slot's own node, or the root for the whole collection.
  const ContentsNodeTag* node = slot == kWholeCollection ? &p->RootNode() : p->SlotNode(slot);
  // A slot with no node, or one the panel refuses as a range, leaves the list and the statistics
  // unchanged.
  if (!node || !p->SetSearchRange(slot)) return;

  // The rows of the same query inside the new range, as the search lists them.
  p->ShowHitRows(node, m_search.records, m_search.counts);
  // The statistics request still carries the search's rangeSlot. The narrowed slot reaches only
  // the view, through m_search.narrowedSlot.
  UpdateStatistics();
}

// ---- The query as run ----

void CScholar::StopQueryRun() {
  // Only the cancel flag of the current thread is set; the join then waits for that thread to
  // return.
  if (m_queryCancel) m_queryCancel->store(true);
  if (m_queryThread.joinable()) m_queryThread.join();
  m_bQueryRunBusy = false;
}

void CScholar::RefreshQueryRun() {
  if (!m_queryRun || !m_panel) return;
  // Stops any previous count first, so at most one forms thread runs at a time.
  StopQueryRun();
  if (!m_search.valid) {
    m_queryRun->Clear(QStringLiteral("検索するとここに検索した字形が出ます。"));
    return;
  }
  // Reuses the cached count when it was made for this same search serial, and starts no thread.
  if (m_lastRun && m_nRunSerial == m_nSearchSerial) {
    m_queryRun->SetQueryRun(*m_lastRun, m_search.rangePath, m_panel->Index().ExcludedForms());
    emit QueryRunReady();
    return;
  }
  // An index of our own, opened here (a failure shows its message on this
  // thread); the reader's index keeps its hit list.
  auto index = std::make_shared<CIndex>();
  bool opened = false;
  // No own index is opened while the panel's index is closed, and the view then shows the
  // cannot-open message.
  if (m_panel->Index().IsOpen()) {
    platform::CoreMessagesHeld held;
    opened = index->Open(QFile::encodeName(platform::DataFolder()).toStdString(), "Index",
                         IndexKindOfScope(m_search.scope));
    // Core messages are held while opening and then shown here, on the GUI thread, together with
    // LastError().
    held.Show(QString::fromStdString(index->LastError()));
    index->SetExcludedForms(m_search.excluded);
  }
  if (!opened) {
    m_queryRun->Clear(QStringLiteral("索引を開けないため、字形ごとの数を出せません。"));
    return;
  }
  scholar::RecordRange range;  // every record, as for the whole collection
  // A slot with no node keeps the default range of every record.
  if (m_search.rangeSlot != kWholeCollection)
    if (const ContentsNodeTag* node = m_panel->SlotNode(m_search.rangeSlot)) {
      // docID is one-based and records are zero-based. With docID 5 and docNo 3, the range is
      // records 4..6.
      range.first = uint32_t(node->docID) - 1u;
      range.last = uint32_t(node->docID) + uint32_t(node->docNo) - 2u;
      if (node->docNo <= 0) range = scholar::RecordRange{1, 0};  // covers nothing
    }
  m_queryRun->Clear(QStringLiteral("検索した字形を数えています…"));
  m_queryCancel = std::make_shared<std::atomic<bool>>(false);
  // Each start takes a new generation. A queued result whose generation no longer matches belongs
  // to a superseded run and is dropped.
  const quint64 generation = ++m_nQueryGeneration;
  m_bQueryRunBusy = true;
  // The lambda copies the query, range and serial and shares the index and cancel flag, so it does
  // not read m_search while running.
  m_queryThread = std::thread([this, index, cancel = m_queryCancel, query = m_search.query,
                               variants = m_search.variants, range, generation,
                               rangePath = m_search.rangePath, serial = m_nSearchSerial] {
    std::shared_ptr<const scholar::QueryRun> run;
    try {  // nothing may leave the thread
      run = std::make_shared<const scholar::QueryRun>(
          scholar::DescribeQuery(*index, query, variants, range, 64, cancel.get()));
    } catch (const std::exception&) {
    }
    // A cancelled run posts nothing back.
    if (cancel->load()) return;
    if (!run) {
      // An exception or a failed count leaves run null, and the failure message is shown on the
      // GUI thread.
      QMetaObject::invokeMethod(this, [this, generation] {
        if (generation != m_nQueryGeneration) return;
        m_bQueryRunBusy = false;
        if (m_queryRun) m_queryRun->Clear(QStringLiteral("字形ごとの数を出せませんでした。"));
      }, Qt::QueuedConnection);
      return;
    }
    QMetaObject::invokeMethod(this, [this, run, generation, rangePath, serial] {
      if (generation != m_nQueryGeneration) return;
      m_bQueryRunBusy = false;
      m_lastRun = run;
      // Records which search this count belongs to, for the cache test above.
      m_nRunSerial = serial;
      if (m_queryRun && m_panel) m_queryRun->SetQueryRun(*run, rangePath, m_panel->Index().ExcludedForms());
      emit QueryRunReady();
    }, Qt::QueuedConnection);
  });
}

// ---- Concordance and export ----

CConcordanceWnd* CScholar::OpenConcordance() {
  if (!m_search.valid || !m_panel) {
    platform::MessageBox(m_window, QStringLiteral("先に検索をして下さい。"));
    return nullptr;
  }
  if (!m_concordance) {
    m_concordance = new CConcordanceWnd(m_window);
    // Closing only hides the window, so the QPointer stays valid and the window is reused.
    m_concordance->setAttribute(Qt::WA_DeleteOnClose, false);
    connect(m_concordance, &CConcordanceWnd::OpenOccurrence, this,
            [this](int record, int anchor, const QString& query, int scope, bool variants, int near) {
              if (m_panel) m_panel->ShowHitPageAt(record, anchor, query, scope, variants, near);
            });
  }
  ConcordanceSource source;
  source.folder = platform::DataFolder();
  const PanelQuery q = m_panel->Query();
  source.query = U(q.keywords);
  source.scope = q.scope;
  source.variants = q.variants;
  source.rows = Rows();
  source.near = m_panel->NearDistanceOfSearch();
  source.excludedForms = m_search.excluded;
  // Starts are added only when the search marks some occurrences, one per row in row order,
  // aligned with source.rows.
  if (m_panel->SearchMarksSome())
    for (const scholar::HitRow& r : source.rows)
      source.starts.push_back(m_panel->NearStartsFor(r.record, q.keywords, source.near, source.variants));
  source.description = Description();
  // Each open reloads the window from the current panel state.
  m_concordance->Load(std::move(source));
  m_concordance->show();
  m_concordance->raise();
  m_concordance->activateWindow();
  return m_concordance;
}

CConcordanceWnd* CScholar::Concordance() const { return m_concordance; }

void CScholar::ExportConcordance() {
  // A visible window is exported as it stands. Otherwise OpenConcordance loads it first, or
  // returns null with a message.
  CConcordanceWnd* wnd = m_concordance && m_concordance->isVisible() ? m_concordance.data() : OpenConcordance();
  if (!wnd) return;
  if (!wnd->IsLoading()) {
    wnd->OnExport();
    return;
  }
  // once is a child of the window and is deleted after the first LoadFinished, so its connection
  // fires only once.
  auto* once = new QObject(wnd);
  connect(wnd, &CConcordanceWnd::LoadFinished, once, [wnd, once] {
    once->deleteLater();
    wnd->OnExport();
  });
}

void CScholar::ExportRows() {
  if (!m_panel || m_panel->Rows().empty()) {
    platform::MessageBox(m_window, QStringLiteral("書き出す検索結果がありません。"));
    return;
  }
  // Defaults that AskExportFile may change. An empty path means no file was chosen.
  scholar::TableFormat format = scholar::TableFormat::Csv;
  bool bom = false;
  QString path = AskExportFile(m_window, QStringLiteral("検索結果の書き出し"), QStringLiteral("検索結果"), format, &bom);
  if (!path.isEmpty()) ExportRowsTo(path, format, bom);
}

bool CScholar::ExportRowsTo(const QString& path, scholar::TableFormat format, bool byteOrderMark) {
  if (!m_panel) return false;
  std::vector<scholar::HitRow> rows = Rows();
  bool pieces = false;
  KwicRequest request;
  request.folder = platform::DataFolder();
  const PanelQuery q = m_panel->Query();
  request.query = U(q.keywords);
  request.scope = q.scope;
  request.variants = q.variants;
  // Ten characters either side, wider than the list's kListContext.
  request.context = 10;
  request.firstOnly = true;
  request.excludedForms = m_search.excluded;
  for (const auto& r : rows) request.records.push_back(r.record);
  AddNearStarts(request);

  // The contexts are found in the background; the window stays live and a
  // progress dialog shows once it takes a moment.
  CKwicWorker worker;
  // first is sized once and never resized, so the pointers stored in found stay valid until
  // ResultTable reads them.
  std::vector<scholar::Occurrence> first(rows.size());
  std::vector<const scholar::Occurrence*> found(rows.size(), nullptr);
  QString error;
  bool finished = false;
  QEventLoop loop;
  QProgressDialog progress(QStringLiteral("文脈を集めています…"), QStringLiteral("中止"), 0, int(rows.size()), m_window);
  progress.setWindowModality(Qt::WindowModal);
  // The dialog appears only when gathering takes over 500 ms.
  progress.setMinimumDuration(500);
  connect(&worker, &CKwicWorker::Chunk, &loop, [&](quint64, std::shared_ptr<const KwicChunk> chunk) {
    // Stops at rows.size(), so a chunk running past the rows writes nothing beyond them.
    for (size_t k = 0; k < chunk->pages.size() && chunk->first + k < rows.size(); ++k) {
      rows[chunk->first + k].pieces = chunk->pages[k].pieces;
      pieces = pieces || !chunk->pages[k].pieces.empty();
      if (const scholar::Occurrence* o = scholar::FirstOccurrence(chunk->pages[k])) {
        first[chunk->first + k] = *o;
        found[chunk->first + k] = &first[chunk->first + k];
      }
    }
    progress.setValue(int(chunk->first + chunk->pages.size()));
  });
  connect(&worker, &CKwicWorker::Finished, &loop, [&](quint64, const QString& why) {
    error = why;
    finished = true;
    loop.quit();
  });
  connect(&progress, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
  worker.Start(std::move(request));
  // The nested loop keeps the window responsive until the worker finishes or the dialog is
  // cancelled.
  loop.exec();
  progress.reset();
  // Cancelling quits the loop without Finished, so finished stays false.
  if (!finished) return false;  // cancelled
  if (!error.isEmpty()) {
    platform::MessageBox(m_window, error);
    return false;
  }
  // pieces tells the table to include the pieces columns when any page had pieces.
  return WriteTableFile(m_window, path, scholar::ResultTable(rows, found, format, pieces), byteOrderMark);
}

// ---- Citation source ----

scholar::CitationSource CScholar::SourceOf(const QString& address, const QString& title,
                                           const QString& selected) const {
  scholar::CitationSource src;
  src.pageTitle = U(title);
  if (!m_panel) return src;
  CLeftForm* p = m_panel;
  // Only the part before '#' is compared, so a hit page's anchor does not matter.
  const QString path = address.section(QLatin1Char('#'), 0, 0);
  const ContentsNodeTag* volume = nullptr;
  uint32_t record = UINT32_MAX;
  if (!path.isEmpty() && path == p->PageFile()) {
    volume = p->SlotNode(p->CurrentEntry());
    if (volume) {
      src.page = p->CurrentPage();
      uint32_t found = 0;
      try {
        // The volume's first record is docID-1. FindRecord gives the record of the current page
        // within it.
        if (p->Index().FindRecord(uint32_t(volume->docID) - 1u, p->CurrentPage(), found)) record = found;
      } catch (const std::exception&) {
        // UINT32_MAX skips the piece lookup below.
        record = UINT32_MAX;  // the page's source without its piece
      }
    }
  } else if (!path.isEmpty() && path == p->HitFile() && p->HitRecord() >= 0) {
    // On a hit page, category and book come from the labels and the page from the volume node.
    const uint32_t d = uint32_t(p->HitRecord());
    HitLabels labels = LabelHit(p->RootNode(), d);
    src.category = scholar::Name(labels.category);
    src.book = scholar::Name(labels.book);
    volume = labels.volume;
    if (volume) src.page = volume->PageOf(d);
    record = d;
  }
  // Book and category are filled from the volume's parent and grandparent only where still empty,
  // which is always so for a plain page.
  if (volume) {
    src.volume = volume->name;
    if (src.book.empty() && volume->pParent) src.book = volume->pParent->name;
    if (src.category.empty() && volume->pParent && volume->pParent->pParent)
      src.category = volume->pParent->pParent->name;
  }
  // The piece that holds the selection on that page, matched by variant group
  // (the page may be shown in converted forms).
  if (record != UINT32_MAX && p->Index().IsOpen()) {
    // Only a known record and an open index get piece fields; PieceOfText then looks for the
    // selected text on that record.
    const scholar::PieceLabel piece = scholar::PieceOfText(p->Index(), record, U(selected));
    // index UINT32_MAX means the selection was not found in any piece, and the piece fields stay
    // empty.
    if (piece.index != UINT32_MAX) {
      // Piece fields are std::string and are turned into UTF-16 through QString::fromStdString.
      src.author = QString::fromStdString(piece.author).toStdU16String();
      src.title = QString::fromStdString(piece.title).toStdU16String();
      src.locator = QString::fromStdString(piece.locator).toStdU16String();
      src.number = piece.number;
    }
  }
  return src;
}
