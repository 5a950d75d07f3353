// mrv-gpu in a window (1920 x 1080 Xvfb, lavapipe) while the game sends nothing, after 30
// vsyncs of the demo. Counters:
//   BM_SilentGame    "cpu_ms_per_s": the CPU time mrv-gpu spends in a second of silence (all
//                    its threads), over 5 s: what its idle wait costs;
//   BM_ReplyAfterIdle "reply_us_median", "reply_us_p90": from a one-quadword ReadFifo request,
//                    sent after 150 ms without messages, to its reply (40 requests): how soon
//                    a message that ends a silence is answered;
//   BM_CloseWhileSilent "close_ms": from the window manager's close, 1 s into the silence, to
//                    mrv-gpu's end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/game/demo_play.h"
#include "platform/game/game_session.h"
#include "platform/game/window_input.h"
#include "platform/os/shared_word.h"
#include "temp_dir.h"
#include "tests/game/process_watch.h"
#include "xvfb_display.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kVsyncs = 30;
mrvtest::XvfbDisplay g_xvfb;

// mrv-gpu in the window has played the demo and the game has fallen silent; false (with
// the state's error) when it did not come up.
bool StartSilent(benchmark::State& state, mrvgame::GameSession& game, const mrvtest::TempDir& dir) {
  if (g_xvfb.Name().empty() && !g_xvfb.Start(1920, 1080)) {
    state.SkipWithError("Xvfb did not start");
    return false;
  }
  std::string error;
  if (!mrvtest::StartInWindow(game, dir, MRV_GPU_PATH, "", &error) ||
      !mrvgame::demo::Play(game, {.vsyncs = kVsyncs, .paced = false, .tone = false})) {
    state.SkipWithError(("mrv-gpu did not play: " + error).c_str());
    return false;
  }
  while (game.Alive() && mrvos::LoadAcquire(&game.Header()->renderer_vsync) < kVsyncs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));  // the last present and the start's work done
  return game.Alive();
}

void Quit(mrvgame::GameSession& game) {
  game.Send(kGpuMsgQuit, 0, 0);
  game.WaitExitFor(10000);
}

void BM_SilentGame(benchmark::State& state) {
  double cpu_ms = 0, seconds = 0;
  for (auto _ : state) {
    mrvtest::TempDir dir;
    mrvgame::GameSession game;
    if (!StartSilent(state, game, dir)) return;
    const double before = mrvtest::CpuMs(game.GpuPid());
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    cpu_ms += mrvtest::CpuMs(game.GpuPid()) - before;
    seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    Quit(game);
  }
  state.counters["cpu_ms_per_s"] = cpu_ms / seconds;
}
BENCHMARK(BM_SilentGame)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

void BM_ReplyAfterIdle(benchmark::State& state) {
  std::vector<double> us;
  for (auto _ : state) {
    mrvtest::TempDir dir;
    mrvgame::GameSession game;
    if (!StartSilent(state, game, dir)) return;
    for (int i = 0; i < 40; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      const uint32_t token = game.NewToken();
      const auto t0 = Clock::now();
      if (!game.Send(kGpuMsgReadFifo, token, 1) || !game.WaitReply(token)) {
        state.SkipWithError("no reply");
        return;
      }
      us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    Quit(game);
  }
  std::sort(us.begin(), us.end());
  state.counters["reply_us_median"] = us[us.size() / 2];
  state.counters["reply_us_p90"] = us[us.size() * 9 / 10];
}
BENCHMARK(BM_ReplyAfterIdle)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

void BM_CloseWhileSilent(benchmark::State& state) {
  double ms = 0;
  int n = 0;
  for (auto _ : state) {
    mrvtest::TempDir dir;
    mrvgame::GameSession game;
    if (!StartSilent(state, game, dir)) return;
    mrvgame::InputAction close;
    close.kind = mrvgame::InputAction::kClose;
    const auto t0 = Clock::now();
    mrvgame::SendWindowInput({close});
    if (game.WaitExitFor(30000) < 0) {
      state.SkipWithError("the close did not end mrv-gpu within 30 s");
      Quit(game);
      return;
    }
    ms += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    ++n;
  }
  state.counters["close_ms"] = ms / n;
}
BENCHMARK(BM_CloseWhileSilent)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
