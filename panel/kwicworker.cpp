#include "panel/kwicworker.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QPointer>

#include <algorithm>

#include "core/index.h"
#include "core/pieces.h"
#include "platform/os/file.h"
#include "scholar/concordance.h"

Q_DECLARE_METATYPE(std::shared_ptr<const KwicChunk>)

namespace {
// A chunk goes back after this many pages or this much time, whichever first.
constexpr size_t kChunkPages = 200;
constexpr int kChunkMs = 40;
}  // namespace

CKwicWorker::CKwicWorker(QObject* parent) : QObject(parent) {
  qRegisterMetaType<std::shared_ptr<const KwicChunk>>();
  m_thread = std::thread([this] { Run(); });
}

CKwicWorker::~CKwicWorker() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bQuit = true;
    m_next.reset();
    m_current = 0;
  }
  m_wake.notify_all();
  m_thread.join();
}

quint64 CKwicWorker::Start(KwicRequest request) {
  quint64 job;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    job = ++m_nLastJob;
    m_current = job;
    m_next.emplace(job, std::move(request));
  }
  m_wake.notify_all();
  return job;
}

void CKwicWorker::Cancel() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_current = 0;
  m_next.reset();
}

void CKwicWorker::Run() {
  for (;;) {
    std::pair<quint64, KwicRequest> job;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_wake.wait(lock, [this] { return m_bQuit || m_next.has_value(); });
      if (m_bQuit) return;
      job = std::move(*m_next);
      m_next.reset();
    }
    // Nothing may leave the thread: what Process does not answer itself (memory
    // running out, say) ends the job with a message.
    try {
      Process(job.first, job.second);
    } catch (const std::exception&) {
      const quint64 id = job.first;
      QMetaObject::invokeMethod(this, [this, id] {
        if (m_current.load() == id) emit Finished(id, QStringLiteral("用例を集められませんでした。"));
      }, Qt::QueuedConnection);
    }
  }
}

void CKwicWorker::Process(quint64 job, const KwicRequest& request) {
  // Results travel back as queued calls on this object: they are dropped with
  // it, and a job that is no longer current is dropped on arrival.
  auto post = [this, job](std::shared_ptr<const KwicChunk> chunk) {
    QMetaObject::invokeMethod(this, [this, job, chunk] {
      if (m_current.load() == job) emit Chunk(job, chunk);
    }, Qt::QueuedConnection);
  };
  auto finish = [this, job](const QString& error) {
    QMetaObject::invokeMethod(this, [this, job, error] {
      if (m_current.load() == job) emit Finished(job, error);
    }, Qt::QueuedConnection);
  };

  // A store and variant groups of our own: the library is single-threaded.
  CIndex source;
  const std::string folder = QFile::encodeName(request.folder).toStdString();
  if (!source.Store().Open(folder, "Index")) {
    finish(QStringLiteral("データを開けませんでした。"));
    return;
  }
  if (request.variants) {
    source.LoadVariants(folder);
    source.SetExcludedForms(request.excludedForms);
  }
  // The data set's pieces name the piece of each occurrence (none without the file).
  tenseki::PieceTable pieces;
  pieces.Open(folder, source.Store().GetRecordCount(), nullptr);

  auto chunk = std::make_shared<KwicChunk>();
  QDeadlineTimer due(kChunkMs);
  for (size_t i = 0; i < request.records.size(); ++i) {
    if (m_current.load(std::memory_order_relaxed) != job) return;
    tenseki::scholar::PageHits hits;
    try {
      tenseki::scholar::FindOccurrences(source, request.records[i], request.query, request.scope,
                                        request.variants, request.context, hits,
                                        i < request.starts.size() ? &request.starts[i] : nullptr);
    } catch (const tenseki::platform::FileException&) {
      finish(QStringLiteral("頁を読み込めませんでした。"));
      return;
    }
    if (pieces.IsOpen()) {
      for (tenseki::scholar::Occurrence& o : hits.occurrences) {
        o.piece = tenseki::scholar::LabelOf(pieces, pieces.Find(request.records[i], o.position, INDEX_WHOLE));
        if (o.piece.index != UINT32_MAX &&
            std::none_of(hits.pieces.begin(), hits.pieces.end(),
                         [&](const auto& l) { return l.index == o.piece.index; }))
          hits.pieces.push_back(o.piece);
      }
      std::sort(hits.pieces.begin(), hits.pieces.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
    }
    if (request.firstOnly) {
      const tenseki::scholar::Occurrence* first = tenseki::scholar::FirstOccurrence(hits);
      std::vector<tenseki::scholar::Occurrence> keep;
      if (first) keep.push_back(*first);
      hits.occurrences = std::move(keep);
    }
    if (chunk->pages.empty()) chunk->first = i;
    chunk->pages.push_back(std::move(hits));
    if (chunk->pages.size() >= kChunkPages || due.hasExpired()) {
      post(std::move(chunk));
      chunk = std::make_shared<KwicChunk>();
      due = QDeadlineTimer(kChunkMs);
    }
  }
  if (!chunk->pages.empty()) post(std::move(chunk));
  finish(QString());
}
