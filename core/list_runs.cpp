/*
 * Spills sorted runs of keyed record lists into one temporary file and merges them back by key.
 * BeginRun opens the file once and records where each run starts. Add appends a fixed head and the
 * list bytes. Merge flushes, gives each run a RunReader over its own byte range, and drains a
 * min-heap of (key, run index), joining a key's lists in run order before handing them to the
 * visitor.
 */
#include "core/list_runs.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <queue>

#include "core/coding.h"

namespace tenseki {

namespace {

// A run's entry: key (8 bytes), entries, last record, list bytes (4 each), the list.
constexpr size_t kHead = 20;

void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
uint32_t Get32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Reads one run through its own buffer, at its own offset of the shared file.
class RunReader {
 public:
  // Each run gets its own 256 KiB buffer, so memory grows with the number of runs.
  RunReader(int fd, uint64_t from, uint64_t to) : m_fd(fd), m_at(from), m_to(to), m_buffer(size_t{1} << 18) {}
  // The next entry; false at the run's end (or on a read error: `failed`).
  bool Next() {
    uint8_t head[kHead];
    // The file offset of the next unconsumed byte is m_at less the bytes still held unused. For
    // example, m_at 300, held 256 and used 200 give 244; at m_to the run is done without counting
    // as a failure.
    if (m_at - (m_held - m_used) >= m_to) return false;  // every byte of the run taken
    if (!Read(head, kHead)) return false;
    std::memcpy(&key, head, 8);
    entries = Get32(head + 8);
    last = Get32(head + 12);
    bytes.resize(Get32(head + 16));
    return Read(bytes.data(), bytes.size());
  }
  uint64_t key = 0;
  uint32_t entries = 0, last = 0;
  std::vector<uint8_t> bytes;
  bool failed = false;

 private:
  bool Read(uint8_t* out, size_t n) {
    while (n) {
      if (m_used == m_held) {
        // The read is capped at the run's end so it never spills into the next run. A run cut
        // short leaves want 0 or a short pread, which sets failed.
        const uint64_t want = std::min<uint64_t>(m_buffer.size(), m_to - m_at);
        const ssize_t got = want ? ::pread(m_fd, m_buffer.data(), want, static_cast<off_t>(m_at)) : 0;
        if (got <= 0) {
          failed = true;
          return false;
        }
        m_at += static_cast<uint64_t>(got);
        m_held = static_cast<size_t>(got);
        m_used = 0;
      }
      const size_t take = std::min(n, m_held - m_used);
      std::memcpy(out, m_buffer.data() + m_used, take);
      m_used += take;
      out += take;
      n -= take;
    }
    return true;
  }
  int m_fd;
  uint64_t m_at, m_to;  // next offset to read, end of the run
  std::vector<uint8_t> m_buffer;
  size_t m_held = 0, m_used = 0;
};

}  // namespace

ListRuns::~ListRuns() {
  if (!m_file) return;
  std::fclose(m_file);
  std::remove(m_path.c_str());
}

bool ListRuns::Fail(const char* what, std::string* error) {
  if (error) *error = m_path + ": cannot be " + what + ": " + std::strerror(errno);
  return false;
}

bool ListRuns::BeginRun(std::string* error) {
  if (!m_file) {
    m_file = std::fopen(m_path.c_str(), "w+b");
    if (!m_file) return Fail("created", error);
    std::setvbuf(m_file, nullptr, _IOFBF, size_t{1} << 20);
  }
  // A run begun with no Add spans an empty range, and its reader ends at once without failing.
  m_starts.push_back(m_end);
  return true;
}

bool ListRuns::Add(uint64_t key, uint32_t entries, uint32_t last, const uint8_t* bytes, size_t n,
                   std::string* error) {
  uint8_t head[kHead];
  std::memcpy(head, &key, 8);
  Put32(head + 8, entries);
  Put32(head + 12, last);
  Put32(head + 16, static_cast<uint32_t>(n));
  if (std::fwrite(head, 1, kHead, m_file) != kHead || (n && std::fwrite(bytes, 1, n, m_file) != n))
    return Fail("written", error);
  // m_end is the next run's start and the last run's end in Merge.
  m_end += kHead + n;
  return true;
}

bool ListRuns::Merge(const Visit& fn, std::string* error) {
  if (!m_file) return true;
  // pread bypasses stdio, so buffered writes must reach the file first or the last runs would read
  // short.
  if (std::fflush(m_file) != 0) return Fail("written", error);
  const int fd = fileno(m_file);
  std::vector<RunReader> runs;
  runs.reserve(m_starts.size());
  for (size_t i = 0; i < m_starts.size(); ++i)
    runs.emplace_back(fd, m_starts[i], i + 1 < m_starts.size() ? m_starts[i + 1] : m_end);
  // Smallest key first; for one key, the earlier run first.
  using Head = std::pair<uint64_t, size_t>;
  // std::greater on pairs breaks a key tie by the lower run index, so lists join in run order.
  std::priority_queue<Head, std::vector<Head>, std::greater<Head>> heads;
  for (size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].Next()) heads.emplace(runs[i].key, i);
    else if (runs[i].failed) return Fail("read", error);
  }
  std::vector<uint8_t> joined;
  while (!heads.empty()) {
    const uint64_t key = heads.top().first;
    joined.clear();
    uint32_t entries = 0, last = 0;
    while (!heads.empty() && heads.top().first == key) {
      RunReader& r = runs[heads.top().second];
      heads.pop();
      // While nothing has been joined for this key, the list is copied as written, its first
      // record in full.
      if (entries == 0) {
        joined.insert(joined.end(), r.bytes.begin(), r.bytes.end());
      } else {
        // The run's first record, in full, becomes the difference to the last.
        const uint8_t* p = r.bytes.data();
        const uint8_t* end = p + r.bytes.size();
        uint32_t record = 0, count = 0;
        // A later run's first record must exceed the previous last. For example, last 100 and
        // first record 130 with count 2 become the pair 30, 2, followed by the rest unchanged.
        if (!GetNumber(p, end, record) || !GetNumber(p, end, count) || record <= last) {
          errno = EINVAL;
          return Fail("read", error);
        }
        uint8_t entry[6];
        joined.insert(joined.end(), entry, PutNumber(PutNumber(entry, record - last), count));
        joined.insert(joined.end(), p, end);
      }
      entries += r.entries;
      last = r.last;
      // The popped heap entry is gone, so the run's index is recovered from its position in runs.
      const size_t at = &r - runs.data();
      if (r.Next()) heads.emplace(r.key, at);
      else if (r.failed) return Fail("read", error);
    }
    // A stop by fn returns false without setting error.
    if (!fn(key, entries, joined)) return false;
  }
  return true;
}

}  // namespace tenseki
