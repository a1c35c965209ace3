// CStatisticsJob: a search's statistics for the view, counted at once where no
// positions are needed and made exact on a thread of its own (then Ready).
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/catalogue.h"
#include "scholar/stats.h"

class CIndex;

struct StatisticsRequest {
  quint64 search = 0;  // names the search: a later request for it reuses the division
  QString folder;      // data folder
  std::u16string query;
  int32_t kind = 0;  // index kind of the search's text part
  bool variants = true;
  uint32_t near = 0;
  bool noCrossBreaks = false, withinPiece = false;  // as the search ran
  std::u16string excluded;                          // its 含まない語
  std::vector<uint32_t> excludedForms;              // the forms it left out (検索した字形)
  std::vector<CatalogueEntry> entries;
  int32_t rangeSlot = 0;
  std::vector<uint32_t> records, counts;
};

class CStatisticsJob : public QObject {
  Q_OBJECT

 public:
  explicit CStatisticsJob(QObject* parent = nullptr);
  ~CStatisticsJob() override;  // cancels the work and joins the thread

  // The figures now; `pending` is set when exact ones follow through Ready.
  // `pieces`: the pieces of the index the search ran on (may be closed).
  tenseki::scholar::Statistics Start(StatisticsRequest request, const tenseki::PieceTable& pieces, bool& pending);
  void Cancel();
  bool Busy() const { return m_bBusy; }

 signals:
  void Ready(std::shared_ptr<const tenseki::scholar::Statistics> stats);

 private:
  using Split = std::unordered_map<uint32_t, tenseki::scholar::PieceCounts>;

  // True when m_facts were read from these pieces.
  bool HaveFacts(const QString& folder, const tenseki::PieceTable& pieces, int32_t kind) const;

  std::shared_ptr<const tenseki::scholar::PieceFacts> m_facts;
  QString m_factsFolder;
  int32_t m_nFactsKind = -1;
  uint32_t m_nFactsCount = 0;
  quint64 m_nSplitSearch = 0;          // the search m_split was made for
  std::shared_ptr<const Split> m_split;
  std::thread m_thread;
  std::shared_ptr<std::atomic<bool>> m_cancel;
  quint64 m_nGeneration = 0;
  bool m_bBusy = false;
};
