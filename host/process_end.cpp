#include "host/process_end.h"

#include <climits>

#include "config/mrvcfg.h"
#include "host/host_log.h"
#include "platform/os/futex.h"
#include "platform/os/log.h"
#include "platform/os/shared_word.h"
#include "platform/os/stop_signal.h"

namespace mrvhost {

namespace {

void (*g_end_work)() = nullptr;

struct HeldRequest {
  GpuHeader* header = nullptr;  // null: none held
  uint32_t token = 0;
  const char* answer = "";
};
HeldRequest g_held;

}  // namespace

void EndProcess(int code) {
  // The game first: it may wait on its reply while the rest is done.
  if (g_held.header) {
    Log("%s (mrv-gpu ends)", g_held.answer);
    mrvos::StoreRelease(&g_held.header->reply_token, g_held.token);
    mrvos::FutexWake(&g_held.header->reply_token, INT_MAX);
    g_held = HeldRequest{};
  }
  mrvcfg::SaveTick(true);
  if (g_end_work) g_end_work();
  mrvos::ExitNow(code);
}

void SetEndWork(void (*work)()) { g_end_work = work; }

void HoldRequest(GpuHeader* header, uint32_t token, const char* answer) { g_held = {header, token, answer}; }

void RequestAnswered() { g_held = HeldRequest{}; }

int StopAsked() {
  const int sig = mrvos::StopSignal();
  if (sig != 0) Log("asked to stop (signal %d)", sig);
  return sig;
}

}  // namespace mrvhost
