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

std::shared_ptr<const PieceFacts> CStatisticsJob::FactsFor(const QString& folder, const tenseki::PieceTable& pieces,
                                                          int32_t kind) {
  if (!pieces.IsOpen()) return nullptr;
  if (!m_facts || m_factsFolder != folder || m_nFactsKind != kind || m_nFactsCount != pieces.Count()) {
    m_facts = std::make_shared<const PieceFacts>(tenseki::scholar::ReadPieceFacts(pieces, kind));
    m_factsFolder = folder;
    m_nFactsKind = kind;
    m_nFactsCount = pieces.Count();
  }
  return m_facts;
}

Statistics CStatisticsJob::Start(StatisticsRequest request, const tenseki::PieceTable& pieces, bool& pending) {
  Cancel();
  pending = false;
  if (request.search != m_nSplitSearch) m_split.reset();
  const std::shared_ptr<const PieceFacts> facts = FactsFor(request.folder, pieces, request.kind);
  Statistics now = ComputeStatistics(request.entries, request.rangeSlot, request.records, request.counts,
                                     facts.get(), m_split.get());
  if (now.unsplit.empty() || !facts) return now;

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

  pending = true;
  m_bBusy = true;
  m_cancel = std::make_shared<std::atomic<bool>>(false);
  const quint64 generation = ++m_nGeneration;
  auto split = std::make_shared<Split>(m_split ? *m_split : Split{});
  m_thread = std::thread([this, index, facts, split, generation, cancel = m_cancel, r = std::move(request),
                          todo = std::move(now.unsplit)] {
    for (uint32_t record : todo) {
      if (cancel->load(std::memory_order_relaxed)) return;
      tenseki::scholar::SplitHits(*index, record, r.query, r.near, r.variants, (*split)[record]);
    }
    auto stats = std::make_shared<const Statistics>(
        ComputeStatistics(r.entries, r.rangeSlot, r.records, r.counts, facts.get(), split.get()));
    if (cancel->load()) return;
    QMetaObject::invokeMethod(this, [this, stats, split, generation, search = r.search] {
      if (generation != m_nGeneration) return;
      m_bBusy = false;
      m_split = split;
      m_nSplitSearch = search;
      emit Ready(stats);
    }, Qt::QueuedConnection);
  });
  return now;
}
