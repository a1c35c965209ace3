/*
 * Keeps a terminal progress bar and per-stage timings: Stage closes the open stage's wall and CPU
 * time, then starts a new one. Add bumps an atomic counter from any thread and redraws or reports
 * only when it gets the mutex without waiting. Draw redraws at most every 100 ms unless forced,
 * and percent lines go to the sink only when the whole percentage rises. Finish, also run by the
 * destructor, records the last stage and clears the bar line.
 */
#include "builder/progress.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace tenseki::builder {

// The bar needs both the request and a terminal; the line sink set by PrintLines works either way.
Progress::Progress(bool enabled) : m_enabled(enabled && ::isatty(STDERR_FILENO)) {}

Progress::~Progress() { Finish(); }

namespace {
double CpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  // User plus system time of the whole process, so CPU seconds can exceed wall seconds when
  // threads run in parallel.
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
}  // namespace

void Progress::CloseStage() {
  // With no open stage nothing is recorded, so Finish followed by the destructor's Finish adds one
  // timing, not two.
  if (m_label.empty()) return;
  auto now = std::chrono::steady_clock::now();
  m_timings.push_back({m_label, std::chrono::duration<double>(now - m_stageStart).count(),
                       CpuSeconds() - m_stageCpu});
  m_label.clear();
}

void Progress::Stage(const std::string& label, uint64_t total) {
  std::lock_guard<std::mutex> lock(m_mutex);
  CloseStage();
  m_stageStart = std::chrono::steady_clock::now();
  m_stageCpu = CpuSeconds();
  m_label = label;
  m_total = total;
  m_done = 0;
  if (m_lines) {
    m_lines("stage\t" + label);
    m_nLinePercent = -1;
  }
  if (m_enabled) Draw(true);
}

void Progress::Add(uint64_t units) {
  if (!m_enabled && !m_lines) return;
  m_done += units;
  // A thread that finds the mutex held skips the report; its units are already in m_done, so the
  // next report includes them.
  std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock);
  if (!lock.owns_lock()) return;
  if (m_lines) PrintPercent();
  if (m_enabled) Draw(false);
}

void Progress::PrintPercent() {
  if (!m_total) return;
  const uint64_t done = std::min<uint64_t>(m_done.load(), m_total);
  // Example: 37 done of 120 gives 3700 / 120 = 30; `done` is capped at m_total so the figure never
  // passes 100.
  const int percent = static_cast<int>(100 * done / m_total);
  if (percent <= m_nLinePercent) return;
  m_nLinePercent = percent;
  m_lines("percent\t" + std::to_string(percent));
}

void Progress::Draw(bool force) {
  auto now = std::chrono::steady_clock::now();
  if (!force && now - m_last < std::chrono::milliseconds(100)) return;
  m_last = now;
  constexpr int kWidth = 30;
  uint64_t done = m_done.load();
  if (m_total && done > m_total) done = m_total;
  int filled = m_total ? static_cast<int>(kWidth * done / m_total) : 0;
  std::string bar(static_cast<size_t>(filled), '#');
  // With a total of 0 the bar is all spaces and no percentage is printed.
  bar.resize(kWidth, m_total ? '.' : ' ');
  int percent = m_total ? static_cast<int>(100 * done / m_total) : 0;
  if (m_total)
    std::fprintf(stderr, "\r\033[K[%s] %3d%%  %s", bar.c_str(), percent, m_label.c_str());
  else
    std::fprintf(stderr, "\r\033[K[%s]       %s", bar.c_str(), m_label.c_str());
  std::fflush(stderr);
  m_drawn = true;
}

void Progress::Finish() {
  std::lock_guard<std::mutex> lock(m_mutex);
  CloseStage();
  if (!m_enabled) return;
  if (m_drawn) std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  m_drawn = false;
}

}  // namespace tenseki::builder
