// CKwicWorker: finds occurrences in context (scholar/kwic.h) on a thread of its
// own, with its own book store and variant groups opened on the data folder (the
// panel's CIndex is never touched). Results come back on the owner's thread.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "scholar/kwic.h"

struct KwicRequest {
  QString folder;          // data folder
  std::u16string query;    // the keyword text as the search left it
  int32_t scope = 0;       // 0 whole, 1 main, 2 notes
  bool variants = true;
  size_t context = 10;     // code points either side
  std::vector<uint32_t> records;  // pages, in the order results should come
  bool firstOnly = false;  // keep only each page's occurrence at anchor 0
  // With a near-by search, per record the occurrences that took part (as the
  // index gives them); empty: every occurrence.
  std::vector<std::vector<uint32_t>> starts;
  // Forms the search left out (CIndex::SetExcludedForms); empty: every form.
  std::vector<uint32_t> excludedForms;
};

// Results for records[first .. first + pages.size()) of a request.
struct KwicChunk {
  size_t first = 0;
  std::vector<tenseki::scholar::PageHits> pages;
};

class CKwicWorker : public QObject {
  Q_OBJECT

 public:
  explicit CKwicWorker(QObject* parent = nullptr);
  ~CKwicWorker() override;  // cancels the job and joins the thread

  // Starts a job (a running one is dropped); returns its number.
  quint64 Start(KwicRequest request);
  void Cancel();  // drops the running job; no Finished follows
  quint64 CurrentJob() const { return m_current.load(); }

 signals:
  void Chunk(quint64 job, std::shared_ptr<const KwicChunk> chunk);
  // error: empty, or why the job stopped (the data set cannot be opened or read).
  void Finished(quint64 job, QString error);

 private:
  void Run();
  void Process(quint64 job, const KwicRequest& request);

  std::thread m_thread;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::optional<std::pair<quint64, KwicRequest>> m_next;
  std::atomic<quint64> m_current{0};
  quint64 m_nLastJob = 0;
  bool m_bQuit = false;
};
