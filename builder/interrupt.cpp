/*
 * Installs SIGTERM and SIGINT handlers that only store the signal number in a process-wide atomic,
 * which the build polls through Interrupted. The destructor puts back the actions saved when the
 * handlers were installed.
 */
#include "builder/interrupt.h"

#include <signal.h>

#include <atomic>
#include <csignal>

namespace tenseki::builder {

namespace {

// Lock-free, so the handler may store to it.
std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

// These are process-wide, shared by every instance, which is why only one set of handlers may be
// live at a time.
struct sigaction g_oldTerm, g_oldInt;

void OnSignal(int signal) { g_signal.store(signal, std::memory_order_relaxed); }

}  // namespace

InterruptHandlers::InterruptHandlers() {
  // A signal left over from an earlier build is forgotten before the new handlers go in.
  ClearInterrupt();
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART makes system calls interrupted by the handler resume instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  // A signal ignored on entry (SIGINT of a background job) stays ignored.
  ::sigaction(SIGTERM, &action, &g_oldTerm);
  if (g_oldTerm.sa_handler == SIG_IGN) ::sigaction(SIGTERM, &g_oldTerm, nullptr);
  ::sigaction(SIGINT, &action, &g_oldInt);
  if (g_oldInt.sa_handler == SIG_IGN) ::sigaction(SIGINT, &g_oldInt, nullptr);
}

InterruptHandlers::~InterruptHandlers() {
  ::sigaction(SIGTERM, &g_oldTerm, nullptr);
  ::sigaction(SIGINT, &g_oldInt, nullptr);
}

int InterruptHandlers::Signal() const { return g_signal.load(std::memory_order_relaxed); }

bool Interrupted() { return g_signal.load(std::memory_order_relaxed) != 0; }

void ClearInterrupt() { g_signal.store(0, std::memory_order_relaxed); }

}  // namespace tenseki::builder
