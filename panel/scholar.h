// CScholar: the scholar tools over the panel. It adds the context column to the
// result list, keeps the last search's hit list, narrows the range from the
// statistics, feeds the statistics and query views, opens the concordance and
// exports. Owned by the window; the panel and the views must outlive it or be
// detached (SetViews(nullptr, nullptr)).
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <memory>
#include <thread>
#include <unordered_map>
#include <vector>

#include "panel/kwicworker.h"
#include "panel/statsjob.h"
#include "scholar/citation.h"
#include "scholar/concordance.h"
#include "scholar/queryrun.h"
#include "scholar/table.h"

class CLeftForm;
class CConcordanceWnd;
class CStatisticsView;
class CQueryRunView;

class CScholar : public QObject {
  Q_OBJECT

 public:
  static constexpr int kContextColumn = 4;  // after 類別, 書名, 巻, 頁
  static constexpr size_t kListContext = 8;  // characters either side in the list

  // window: parent of the concordance window and of dialogs.
  CScholar(CLeftForm* panel, QWidget* window);
  ~CScholar() override;

  // After the panel's initial update: the context column and the panel's hooks.
  void Attach();
  // The views beside the result list (either may be null).
  void SetViews(CStatisticsView* statistics, CQueryRunView* queryRun);

  bool HasSearch() const { return m_search.valid; }
  // The rows of the result list as the scholar library sees them.
  std::vector<tenseki::scholar::HitRow> Rows() const;

  // Opens (or refreshes and raises) the concordance of the last search; null,
  // with a message, when there is none.
  CConcordanceWnd* OpenConcordance();
  CConcordanceWnd* Concordance() const;
  // Asks for a file, then writes the concordance once it is complete.
  void ExportConcordance();
  // Asks for a file and writes the rows with each page's first occurrence.
  void ExportRows();
  // Writes the rows to path; the contexts are found first (with a progress
  // dialog when it takes a while). False with a message on failure or cancel.
  bool ExportRowsTo(const QString& path, tenseki::scholar::TableFormat format, bool byteOrderMark = false);

  // Narrows the result list to the hits inside catalogue slot `slot`, which also
  // becomes the search range; RestoreRange goes back to the search's own range.
  void NarrowTo(int slot);
  void RestoreRange();
  int NarrowedSlot() const { return m_search.narrowedSlot; }

  // Shows the forms of the last query, counting them first (on a thread of its
  // own) unless they were counted for this search already.
  void RefreshQueryRun();
  bool QueryRunBusy() const { return m_bQueryRunBusy; }
  bool StatisticsBusy() const { return m_statsJob.Busy(); }

  // The source of the page a reading-view address shows (a plain page or a hit
  // page of the panel); `title` is the page's title. The piece fields come from
  // the piece holding `selected` on that page (none when it is not found).
  tenseki::scholar::CitationSource SourceOf(const QString& address, const QString& title,
                                            const QString& selected = QString()) const;

 signals:
  void QueryRunReady();
  void StatisticsReady();  // the statistics view shows exact figures
  void ListContextsReady();  // the context column of the rows shown (and a screenful more) is filled

 private:
  struct Search {
    bool valid = false;
    std::u16string query;
    int32_t scope = 0;
    bool variants = true;
    int rangeSlot = 0;
    QString rangePath;
    std::vector<uint32_t> records, counts;  // the whole hit list of the query
    int narrowedSlot = 0;
    std::vector<uint32_t> excluded;  // the forms it left out
  };
  struct ContextKey {
    QString query;
    int32_t scope = -1;
    bool variants = false;
    int near = 0;
    bool noCross = false;
    std::vector<uint32_t> excluded;
    bool operator==(const ContextKey&) const = default;
  };
  struct Context {
    bool found = false;
    QString left, hit, right;
  };

  void OnSearchFinished();
  // The forms unticked in the forms view: left out of the panel's next search.
  void OnFormsTicked(const std::vector<uint32_t>& unticked);
  void OnListPageShown();
  void OnListChunk(quint64 job, std::shared_ptr<const KwicChunk> chunk);
  void FillContextColumn();
  void UpdateStatistics();
  void OnStatisticsReady(std::shared_ptr<const tenseki::scholar::Statistics> stats);
  void ApplyRange(int slot);
  void StopQueryRun();
  QString Description() const;
  // With a near-by search, the occurrences that took part on each record of the
  // request, so that its contexts show those alone.
  void AddNearStarts(KwicRequest& request) const;

  QPointer<CLeftForm> m_panel;
  QPointer<QWidget> m_window;
  QPointer<CStatisticsView> m_statistics;
  QPointer<CQueryRunView> m_queryRun;
  QPointer<CConcordanceWnd> m_concordance;
  Search m_search;

  CKwicWorker m_listWorker;
  quint64 m_nListJob = 0;
  std::vector<uint32_t> m_listRecords;  // records of the list job
  ContextKey m_contextKey;
  std::unordered_map<uint32_t, Context> m_contexts;  // record -> first occurrence

  quint64 m_nSearchSerial = 0;  // counts the searches seen
  std::shared_ptr<const tenseki::scholar::QueryRun> m_lastRun;  // of search m_nRunSerial
  quint64 m_nRunSerial = 0;
  std::thread m_queryThread;
  std::shared_ptr<std::atomic<bool>> m_queryCancel;
  quint64 m_nQueryGeneration = 0;
  bool m_bQueryRunBusy = false;
  CStatisticsJob m_statsJob;
};
