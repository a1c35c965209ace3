#include "panel/statsjob.h"

#include <QFile>

#include "core/index.h"
#include "platform/qt/platform.h"

using tenseki::scholar::ComputeStatistics;
using tenseki::scholar::PieceFacts;
using tenseki::scholar::Statistics;

Q_DECLARE_METATYPE(std::shared_ptr<const tenseki::scholar::Statistics>)

CStatisticsJob::CStatisticsJob(QObject* parent) : QObject(parent) {
  qRegisterMetaType<std::shared_ptr<const Statistics>>();
}

CStatisticsJob::~CStatisticsJob() { Cancel(); }

void CStatisticsJob::Cancel() {
  if (m_cancel) m_cancel->store(true);
  if (m_thread.joinable()) m_thread.join();
  ++m_nGeneration;
  m_bBusy = false;
}

bool CStatisticsJob::HaveFacts(const QString& folder, const tenseki::PieceTable& pieces, int32_t kind) const {
  return m_facts && m_factsFolder == folder && m_nFactsKind == kind && m_nFactsCount == pieces.Count();
}

Statistics CStatisticsJob::Start(StatisticsRequest request, const tenseki::PieceTable& pieces, bool& pending) {
  Cancel();
  pending = false;
  if (request.search != m_nSplitSearch) m_split.reset();
  // The pieces' figures are read once per data set, on the thread (a few
  // hundred thousand pieces take a moment); until then the figures have none.
  const bool haveFacts = HaveFacts(request.folder, pieces, request.kind);
  std::shared_ptr<const PieceFacts> facts = haveFacts ? m_facts : nullptr;
  Statistics now = ComputeStatistics(request.entries, request.rangeSlot, request.records, request.counts,
                                     facts.get(), m_split.get());
  if (!pieces.IsOpen() || (haveFacts && now.unsplit.empty())) return now;

  // An index of our own, opened here (a failure shows its message on this
  // thread); the panel's index keeps its hit list.
  auto index = std::make_shared<CIndex>();
  bool opened = false;
  {
    tenseki::platform::CoreMessagesHeld held;
    opened = index->Open(QFile::encodeName(request.folder).toStdString(), "Index", request.kind);
    held.Show(QString::fromStdString(index->LastError()));
  }
  if (!opened) return now;
  index->SetNoCrossBreaks(request.noCrossBreaks);
  index->SetWithinPiece(request.withinPiece);
  index->SetExcludedForms(request.excludedForms);

  pending = true;
  m_bBusy = true;
  m_cancel = std::make_shared<std::atomic<bool>>(false);
  const quint64 generation = ++m_nGeneration;
  auto split = std::make_shared<Split>(m_split ? *m_split : Split{});
  m_thread = std::thread([this, index, facts, split, generation, cancel = m_cancel, r = std::move(request),
                          todo = std::move(now.unsplit)]() mutable {
    if (!facts) {
      facts = std::make_shared<const PieceFacts>(tenseki::scholar::ReadPieceFacts(index->Pieces(), r.kind, r.entries));
      todo = ComputeStatistics(r.entries, r.rangeSlot, r.records, r.counts, facts.get(), split.get()).unsplit;
    }
    // Nothing may leave the thread: a page that cannot be read (a store file
    // cut or damaged since the open) ends the splitting, and the records not
    // split yet are counted as such.
    uint32_t current = 0;
    try {
      for (uint32_t record : todo) {
        if (cancel->load(std::memory_order_relaxed)) return;
        current = record;
        tenseki::scholar::SplitHits(*index, record, r.query, r.near, r.variants, (*split)[record], r.excluded);
      }
    } catch (const std::exception&) {
      split->erase(current);  // half split
    }
    auto stats = std::make_shared<const Statistics>(
        ComputeStatistics(r.entries, r.rangeSlot, r.records, r.counts, facts.get(), split.get()));
    if (cancel->load()) return;
    QMetaObject::invokeMethod(this, [this, stats, split, facts, generation, search = r.search, folder = r.folder,
                                     kind = r.kind, count = index->Pieces().Count()] {
      if (generation != m_nGeneration) return;
      m_bBusy = false;
      m_split = split;
      m_nSplitSearch = search;
      m_facts = facts;
      m_factsFolder = folder;
      m_nFactsKind = kind;
      m_nFactsCount = count;
      emit Ready(stats);
    }, Qt::QueuedConnection);
  });
  return now;
}
