// The first-run setup request: without a window the game is told at once; with one, the
// setup screen runs in a 60 Hz loop of its own until the player has chosen a disc image or
// quit. No other message is read meanwhile; the window's close, the game's end and a stop
// signal end the process from here.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <time.h>

#include "config/mrvcfg.h"
#include "host/host_log.h"
#include "host/host_targets.h"
#include "host/process_end.h"
#include "host/startup.h"
#include "input/mrvinput.h"
#include "menu/mrvmenu.h"

namespace mrvhost {

namespace {

constexpr int64_t kSetupFrameNs = 16667000;

void SleepUntil(const timespec& t) {
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
  }
}

}  // namespace

void HostTargets::Setup(const GpuSetupRequest& request, GpuSetupReply* reply) {
  if (!r_.windowed) {
    if (setup_gate_.First(static_cast<uint32_t>(r_.vsyncs), kSetupHeadless)) {
      Log("setup: no window (headless); set [game] iso in %s", mrvcfg::Path().c_str());
    }
    reply->result = kGpuSetupHeadless;
    return;
  }
  std::string path = FieldText(request.path);
  std::string folder = FieldText(request.folder);
  Log("setup: no usable disc image (reason %u, '%s'): the setup screen", request.reason,
      mrvos::Printable(path).c_str());
  mrvmenu::SetupBegin(static_cast<int>(request.reason), path, folder);

  std::string chosen;
  int result = 0;
  for (uint32_t n = 1; result == 0; ++n) {
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    next.tv_nsec += kSetupFrameNs;
    if (next.tv_nsec >= 1000000000) {
      next.tv_nsec -= 1000000000;
      next.tv_sec += 1;
    }
    mrvinput::BeginFrame(n);
    if (!r_.PollWindow()) {
      Log("setup: window closed");
      EndProcess(0);
    }
    if (GameGone()) {
      Log("game went away");
      EndProcess(0);
    }
    if (StopAsked()) EndProcess(0);
    mrvmenu::Stats stats{};
    r_.DrawableSize(&stats.out_w, &stats.out_h);
    stats.present = r_.PresentModeName();
    stats.live_window = true;
    mrvmenu::Frame(n, stats);
    result = mrvmenu::SetupResult(&chosen);
    r_.Present(ParallelGS::ScanoutResult{}, true);
    SleepUntil(next);
  }
  if (result > 0) {
    reply->result = kGpuSetupChosen;
    snprintf(reply->path, sizeof reply->path, "%s", chosen.c_str());
    Log("setup: %s (saved as [game] iso in %s)", mrvos::Printable(chosen).c_str(), mrvcfg::Path().c_str());
  } else {
    Log("setup: quit");
  }
}

}  // namespace mrvhost
