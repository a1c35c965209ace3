// A progress bar on stderr (drawn only on a terminal) and the time each stage
// took. Add() may be called from any thread; the rest from one.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tenseki::builder {

class Progress {
 public:
  // Draws nothing unless `enabled` and stderr is a terminal.
  explicit Progress(bool enabled);
  // Also passes "stage<TAB>LABEL" at each stage and "percent<TAB>N" whenever a
  // stage's whole percentage grows to sink, one line each without its newline:
  // for a program that runs the build and shows its progress.
  void PrintLines(std::function<void(const std::string&)> sink) { m_lines = std::move(sink); }
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Starts a stage of `total` units (0: no bar, just the label).
  void Stage(const std::string& label, uint64_t total);
  void Add(uint64_t units = 1);
  // Clears the bar line and closes the last stage's timing.
  void Finish();
  // Wall-clock and CPU seconds (all threads) each stage took, in order; kept
  // whether or not a bar is drawn.
  struct Timing {
    std::string stage;
    double wall, cpu;
  };
  const std::vector<Timing>& Timings() const { return m_timings; }

 private:
  void Draw(bool force);

  bool m_enabled;
  std::mutex m_mutex;
  std::string m_label;
  std::atomic<uint64_t> m_done{0};
  uint64_t m_total = 0;
  std::chrono::steady_clock::time_point m_last{};
  bool m_drawn = false;
  std::function<void(const std::string&)> m_lines;
  int m_nLinePercent = -1;  // the last percentage printed in this stage
  void PrintPercent();
  std::chrono::steady_clock::time_point m_stageStart{};
  double m_stageCpu = 0;
  std::vector<Timing> m_timings;
  void CloseStage();
};

}  // namespace tenseki::builder
