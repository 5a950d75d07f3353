// Per hostile input, what a vsync costs mrv-gpu beside the baseline's: each case of the
// hostile scene played against mrv-gpu (headless, lavapipe) as fast as it takes the
// vsyncs, with the same settings for the baseline. The rebuilt UI draws only in a window:
// its cases are played again in a 1920 x 1080 window under a private Xvfb ("window/...",
// beside "window/baseline"), the game in step with mrv-gpu (each vsync's blocks written once
// mrv-gpu has done the vsync before). Counters: "ms_per_vsync" (wall time of the vsyncs
// played, until mrv-gpu has done the last, over their number), "cpu_ms_per_vsync" (the CPU
// time mrv-gpu spent on them, all its threads and the software driver's, over their
// number: steadier than the wall time on a busy machine), "per_baseline" (the wall time over
// the baseline's with the same settings and output, measured first) and "peak_mib"
// (mrv-gpu's peak resident memory). Each case that needs the native renderer is also played
// with it off ("<case>/gs-alone"): what the GS itself spends drawing the same traffic,
// beside which the native renderer's share shows. A case whose input starts late plays its
// steady vsyncs first, untimed.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "platform/game/game_session.h"
#include "platform/game/hostile_scene.h"
#include "temp_dir.h"
#include "tests/game/process_watch.h"
#include "xvfb_display.h"

namespace {

using namespace mrvgame;

constexpr uint32_t kVsyncs = 30;
constexpr uint32_t kSlowVsyncs = 3;  // cases whose GS drawing alone takes seconds a vsync

std::map<std::string, double> g_baseline_ms;  // by settings and output
mrvtest::XvfbDisplay g_xvfb;                  // started by the first windowed case

// Waits until mrv-gpu has done the vsyncs the game sent (the ring holds many of them).
bool Caught(GameSession& game, uint32_t vsyncs) {
  while (game.Alive()) {
    if (std::atomic_ref<uint32_t>(game.Header()->renderer_vsync).load(std::memory_order_acquire) >= vsyncs) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

void Play(benchmark::State& state, const hostile::Case* c, uint32_t needs, uint32_t vsyncs, bool window) {
  const hostile::Case settings_of{"", "", needs, nullptr, nullptr};
  const std::string settings = hostile::SettingsFor(&settings_of);
  const std::string baseline_key = settings + (window ? "window" : "headless");
  if (window && g_xvfb.Name().empty() && !g_xvfb.Start(1920, 1080)) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  double ms = 0, cpu_ms = 0;
  uint64_t peak = 0;
  for (auto _ : state) {
    mrvtest::TempDir dir;
    GameSession game;
    std::string error;
    const std::vector<std::string> env = {"GRANITE_VULKAN_NO_VALIDATION=1"};
    if (window) mrvtest::KeepInStep(game);
    if (!(window ? mrvtest::StartInWindow(game, dir, MRV_GPU_PATH, settings, &error, env)
                 : mrvtest::StartHeadless(game, dir, MRV_GPU_PATH, settings, &error, env))) {
      state.SkipWithError(("mrv-gpu did not start: " + error).c_str());
      return;
    }
    // The clocks start once mrv-gpu has done the steady vsyncs (at once without them).
    const uint32_t lead = c ? c->from : 0;
    auto t0 = std::chrono::steady_clock::now();
    double cpu0 = mrvtest::CpuMs(game.GpuPid());
    uint32_t sent = 0;
    game.AddObserver([&](GameSession& g, const GpuMsg& msg, const uint8_t*) {
      if (msg.type != kGpuMsgVsync || ++sent != lead || !Caught(g, lead)) return;
      t0 = std::chrono::steady_clock::now();
      cpu0 = mrvtest::CpuMs(g.GpuPid());
    });
    const bool played = hostile::Play(game, c, lead + vsyncs, false) && Caught(game, lead + vsyncs);
    ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / vsyncs;
    cpu_ms = (mrvtest::CpuMs(game.GpuPid()) - cpu0) / vsyncs;
    peak = mrvtest::PeakKiB(game.GpuPid());
    game.Send(kGpuMsgQuit, 0, 0);
    game.WaitExit();
    if (!played) {
      state.SkipWithError("mrv-gpu went away");
      return;
    }
  }
  if (!c) g_baseline_ms[baseline_key] = ms;
  state.counters["ms_per_vsync"] = ms;
  state.counters["cpu_ms_per_vsync"] = cpu_ms;
  state.counters["peak_mib"] = static_cast<double>(peak >> 10);
  if (g_baseline_ms.count(baseline_key)) state.counters["per_baseline"] = ms / g_baseline_ms[baseline_key];
}

void Register() {
  for (uint32_t needs : {0u, uint32_t{hostile::kNativeRenderer}}) {
    const std::string name = needs ? "baseline/native" : "baseline";
    benchmark::RegisterBenchmark(name.c_str(), [needs](benchmark::State& s) { Play(s, nullptr, needs, kVsyncs, false); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  for (const hostile::Case& c : hostile::Cases()) {
    const hostile::Case* p = hostile::FindCase(c.name);
    const uint32_t vsyncs = std::string(c.name) == "native-post-tiles" ? kSlowVsyncs : kVsyncs;
    benchmark::RegisterBenchmark(c.name, [p, vsyncs](benchmark::State& s) { Play(s, p, p->needs, vsyncs, false); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    if (!(c.needs & hostile::kNativeRenderer)) continue;
    const uint32_t alone = c.needs & ~uint32_t{hostile::kNativeRenderer};
    benchmark::RegisterBenchmark((std::string(c.name) + "/gs-alone").c_str(),
                                 [p, vsyncs, alone](benchmark::State& s) { Play(s, p, alone, vsyncs, false); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  // The UI's cases where it draws: in a window.
  benchmark::RegisterBenchmark("window/baseline",
                               [](benchmark::State& s) { Play(s, nullptr, hostile::kRebuiltUi, kVsyncs, true); })
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  for (const hostile::Case& c : hostile::UiCases()) {
    if (!(c.needs & hostile::kRebuiltUi)) continue;
    const hostile::Case* p = hostile::FindCase(c.name);
    benchmark::RegisterBenchmark((std::string("window/") + c.name).c_str(),
                                 [p](benchmark::State& s) { Play(s, p, p->needs, kVsyncs, true); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
