#include "platform/os/stop_signal.h"

#include <atomic>
#include <csignal>

namespace mrvos {

namespace {

std::atomic<int> g_stop{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler's store must be async-signal-safe");

constexpr int kStopSignals[] = {SIGTERM, SIGINT};

void OnStop(int sig) {
  if (g_stop.exchange(sig, std::memory_order_relaxed) != 0) {
    // Asked twice: the main loop has not come round; end the process as the signal would.
    signal(sig, SIG_DFL);
    raise(sig);
  }
}

}  // namespace

void CatchStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnStop;
  sigemptyset(&sa.sa_mask);
  // Restarted calls: other threads' reads and waits must not fail because of the note; the
  // main loop's own wait is bounded and looks at the note when it wakes.
  sa.sa_flags = SA_RESTART;
  for (int sig : kStopSignals) sigaction(sig, &sa, nullptr);
}

int StopSignal() { return g_stop.load(std::memory_order_relaxed); }

}  // namespace mrvos
