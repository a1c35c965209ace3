// Stopping a build on SIGTERM or SIGINT: the handler only records the signal;
// the build's stages check it, clean up and fail. One set of handlers at a time.
#pragma once

namespace tenseki::builder {

// Installs handlers for SIGTERM and SIGINT while it lives; the previous ones
// come back when it is destroyed.
class InterruptHandlers {
 public:
  InterruptHandlers();
  ~InterruptHandlers();
  InterruptHandlers(const InterruptHandlers&) = delete;
  InterruptHandlers& operator=(const InterruptHandlers&) = delete;
  // The signal caught, or 0.
  int Signal() const;
};

// True once SIGTERM or SIGINT arrived under InterruptHandlers (or after
// RequestInterrupt); stages stop at their next check.
bool Interrupted();
// Forgets an interrupt.
void ClearInterrupt();

}  // namespace tenseki::builder
