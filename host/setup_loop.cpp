// The first-run setup request: without a window the game is told at once; with one, the
// setup screen runs in a 60 Hz loop of its own until the player has chosen a disc image or
// quit. No other message is read meanwhile; the window's close (or its loss), the game's end
// and a stop signal end the process from here, after answering the game with quit.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "config/mrvcfg.h"
#include "host/host_log.h"
#include "host/host_targets.h"
#include "host/process_end.h"
#include "host/startup.h"
#include "input/mrvinput.h"
#include "menu/mrvmenu.h"

namespace mrvhost {

namespace {

constexpr std::chrono::nanoseconds kSetupFrame{16667000};

}  // namespace

void HostTargets::Setup(const GpuSetupRequest& request, GpuSetupReply* reply, uint32_t token) {
  if (!r_.windowed) {
    setup_gate_.Log(kSetupHeadless, "setup: no window (headless); set [game] iso in %s", mrvcfg::Path().c_str());
    reply->result = kGpuSetupHeadless;
    return;
  }
  std::string path = FieldText(request.path);
  std::string folder = FieldText(request.folder);
  Log("setup: no usable disc image (reason %u, '%s'): the setup screen", request.reason,
      mrvos::Printable(path).c_str());
  mrvmenu::SetupBegin(static_cast<int>(request.reason), path, folder);
  HoldRequest(r_.header, token, "setup: quit");

  std::string chosen;
  int result = 0;
  for (uint32_t n = 1; result == 0; ++n) {
    const auto next = std::chrono::steady_clock::now() + kSetupFrame;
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
    if (!r_.shot_path.empty()) {
      // A screenshot asked for meanwhile (the menu's test script): the screen as shown.
      uint32_t w = 0, h = 0;
      r_.DrawableSize(&w, &h);
      r_.WritePngOf(ParallelGS::ScanoutResult{}, r_.shot_path, w, h, true);
      r_.shot_path.clear();
    }
    std::this_thread::sleep_until(next);
  }
  RequestAnswered();
  if (result > 0) {
    reply->result = kGpuSetupChosen;
    snprintf(reply->path, sizeof reply->path, "%s", chosen.c_str());
    Log("setup: %s (saved as [game] iso in %s)", mrvos::Printable(chosen).c_str(), mrvcfg::Path().c_str());
  } else {
    Log("setup: quit");
  }
}

}  // namespace mrvhost
