// mrv-gpu played the hostile scene's cases whose input starts after steady vsyncs of the
// same frames: per vsync, the input costs at most about an ordinary vsync more than those
// frames did in the same run, resident memory stays flat while it lasts, and the log gets
// at most one line of each kind a vsync from it (the periodic lines once in 600).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/game/hostile_scene.h"
#include "platform/os/shared_word.h"
#include "temp_dir.h"
#include "tests/game/process_watch.h"

namespace {

using namespace mrvgame;
using mrvtest::LinesWith;

// The process's resident memory of its own (RssAnon: not the shared mapping, whose ring
// pages become resident as the reader first reaches them) in KiB; 0 when it cannot be read.
uint64_t ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("RssAnon:", 0) == 0) return std::stoull(line.substr(8));
  }
  return 0;
}

struct Sample {
  double cpu_ms = 0;
  uint64_t rss_kib = 0;
};

// Vsyncs [first, end) of a run: the CPU they cost and what resident memory did over them.
struct Window {
  uint32_t first, end;
};

struct SampledRun {
  Sample at[2][2];  // [window][its start, its end]
  std::string log;
  int exit_status = -1;
  double PerVsync(int w, const Window& win) const { return (at[w][1].cpu_ms - at[w][0].cpu_ms) / (win.end - win.first); }
};

// Plays vsyncs of the case headless; when mrv-gpu has done the vsync that starts or ends a
// window (its own count, whatever number the messages carry), samples its CPU time and
// resident memory.
bool PlaySampled(const hostile::Case* c, uint32_t vsyncs, const Window (&windows)[2], SampledRun* run, std::string* error) {
  mrvtest::TempDir dir;
  GameSession game;
  if (!mrvtest::StartHeadless(game, dir, MRV_GPU_PATH, hostile::SettingsFor(c), error)) return false;
  uint32_t sent = 0;
  game.AddObserver([&](GameSession& g, const GpuMsg& msg, const uint8_t*) {
    if (msg.type != kGpuMsgVsync) return;
    sent += 1;
    for (int w = 0; w < 2; ++w) {
      for (int edge = 0; edge < 2; ++edge) {
        if (sent != (edge ? windows[w].end : windows[w].first)) continue;
        while (g.Alive() && mrvos::LoadAcquire(&g.Header()->renderer_vsync) < sent) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        run->at[w][edge] = {mrvtest::CpuMs(g.GpuPid()), ResidentKiB(g.GpuPid())};
      }
    }
  });
  if (!hostile::Play(game, c, vsyncs, false)) {
    *error = "the case was not played: " + mrvtest::Log(dir);
    return false;
  }
  if (!game.Send(kGpuMsgQuit, 0, 0)) {
    *error = "the quit was not sent";
    return false;
  }
  run->exit_status = game.WaitExit();
  run->log = mrvtest::Log(dir);
  return true;
}

struct Case {
  const char* name;
  std::vector<const char*> lines;  // kinds of line: at most one each a vsync played
  uint32_t per_line;               // ... or at most one in this many vsyncs
};

TEST(HostileSteady, InputsCostAboutAnOrdinaryVsyncAndLeaveMemoryAndLogQuiet) {
  constexpr uint32_t kHostileVsyncs = 90;
  const Case cases[] = {
      // The periodic lines of the native renderer's parts, every 600 of its vsyncs.
      {"stuck-vsync",
       {"deferred effect draws", "post phases (", "live composites so far", "set 2:", "kept: texture images"}, 600},
      {"setup-flood", {"setup:"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const hostile::Case* hostile = hostile::FindCase(c.name);
    ASSERT_NE(hostile, nullptr);
    // The steady window starts once pipelines are compiled; the hostile one once the
    // input has had its first vsyncs to pile up what it would.
    ASSERT_GT(hostile->from, 10u);
    const uint32_t vsyncs = hostile->from + kHostileVsyncs;
    const Window windows[2] = {{10, hostile->from}, {hostile->from + 30, vsyncs}};
    SampledRun run;
    std::string error;
    ASSERT_TRUE(PlaySampled(hostile, vsyncs, windows, &run, &error)) << error;
    EXPECT_EQ(run.exit_status, 0);

    const double steady = run.PerVsync(0, windows[0]), input = run.PerVsync(1, windows[1]);
    std::printf("%s: CPU %.1f ms a vsync steady, %.1f with the input; resident %llu -> %llu KiB\n", c.name, steady,
                input, static_cast<unsigned long long>(run.at[1][0].rss_kib),
                static_cast<unsigned long long>(run.at[1][1].rss_kib));
    // An ordinary vsync more, with room for a loaded machine.
    EXPECT_LT(input, 2.5 * steady + 25.0) << "steady " << steady << " ms";
    if (mrvtest::kResidentBoundsHold) {
      EXPECT_LT(run.at[1][1].rss_kib, run.at[1][0].rss_kib + 8 * 1024)
          << "resident " << run.at[1][0].rss_kib << " -> " << run.at[1][1].rss_kib << " KiB";
    }
    for (const char* kind : c.lines) {
      EXPECT_LE(LinesWith(run.log, kind).size(), vsyncs / c.per_line + 1) << kind;
    }
    EXPECT_EQ(run.log.find('\x1b'), std::string::npos) << "a terminal code reached the log";
  }
}

}  // namespace
