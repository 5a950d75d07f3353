// mrv-gpu in a window under a private X server played the hostile scene's texture-set flood:
// empty texture sets by the thousand a vsync over a full texture cache, in every other run
// of vsyncs, so that the same run holds the same frames without them. A message's cost must
// not grow with the cache: the flood's vsyncs cost at most about an ordinary vsync more than
// the others, memory stays flat and the log quiet.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/game/game_session.h"
#include "platform/game/hostile_scene.h"
#include "platform/os/shared_word.h"
#include "temp_dir.h"
#include "tests/game/process_watch.h"
#include "xvfb_display.h"

namespace {

using namespace mrvgame;

// The case floods in every other run of kRun vsyncs, from the second run on. The first run
// fills the cache; six runs with the flood and six without follow, so that a run slowed by
// the machine's other work does not decide.
constexpr uint32_t kRun = 10;
constexpr uint32_t kRuns = 13;
constexpr uint32_t kVsyncs = kRun * kRuns;

size_t LineCount(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

TEST(HostileTexsetFlood, CostsAtMostAboutAnOrdinaryVsyncMoreAndLeavesMemoryAndLogQuiet) {
  const hostile::Case* flood = hostile::FindCase("art-texset-flood");
  ASSERT_NE(flood, nullptr);
  mrvtest::XvfbDisplay xvfb;
  ASSERT_TRUE(xvfb.Start(1920, 1080)) << "Xvfb did not start";
  mrvtest::TempDir dir;
  GameSession game;
  mrvtest::EndGpuAtExit end_gpu(game);
  mrvtest::KeepInStep(game);
  // After each vsync mrv-gpu has done (the observer above waits for it): its CPU time, all
  // threads' and the main thread's (which reads the messages), its own resident memory and its
  // log's lines so far.
  std::vector<double> cpu_ms(kVsyncs + 1), main_ms(kVsyncs + 1);
  std::vector<uint64_t> rss_kib(kVsyncs + 1);
  std::vector<size_t> lines(kVsyncs + 1);
  game.AddObserver([&](GameSession& g, const GpuMsg& msg, const uint8_t*) {
    if (msg.type != kGpuMsgVsync || msg.a > kVsyncs) return;
    cpu_ms[msg.a] = mrvtest::CpuMs(g.GpuPid());
    main_ms[msg.a] = mrvtest::MainThreadCpuMs(g.GpuPid());
    rss_kib[msg.a] = mrvtest::OwnResidentKiB(g.GpuPid());
    lines[msg.a] = LineCount(mrvtest::Log(dir));
  });
  std::string error;
  ASSERT_TRUE(mrvtest::StartInWindow(game, dir, MRV_GPU_PATH, hostile::SettingsFor(flood), &error)) << error;
  ASSERT_TRUE(hostile::Play(game, flood, kVsyncs, false)) << mrvtest::Log(dir);
  ASSERT_TRUE(mrvtest::WaitForVsyncDone(game, kVsyncs, 120000)) << mrvtest::Log(dir);
  ASSERT_EQ(mrvos::LoadAcquire(&game.Header()->renderer_vsync), kVsyncs) << mrvtest::Log(dir);
  ASSERT_TRUE(game.Send(kGpuMsgQuit, 0, 0));
  ASSERT_EQ(game.WaitExit(), 0) << mrvtest::Log(dir);
  const std::string log = mrvtest::Log(dir);
  ASSERT_NE(log.find("windowed"), std::string::npos) << log;

  // What a run adds to a measure (vsyncs r * kRun + 1 .. (r + 1) * kRun), the median over
  // the runs with the flood (the odd ones) or without it (the even ones from the second).
  const auto runs_of = [](const auto& measure, bool flood) {
    std::vector<double> runs;
    for (uint32_t r = flood ? 1 : 2; r < kRuns; r += 2) {
      runs.push_back(static_cast<double>(measure[(r + 1) * kRun]) - static_cast<double>(measure[r * kRun]));
    }
    return runs;
  };
  const auto per_run = [&](const auto& measure, bool flood) { return Median(runs_of(measure, flood)); };
  // CPU a vsync. The flood's messages cost the main thread: what it adds there is held
  // against what an ordinary vsync costs the whole process (the software driver's threads
  // too, which wait for cores on a loaded machine).
  const auto per_vsync = [&](const std::vector<double>& ms, bool flood) { return per_run(ms, flood) / kRun; };
  const double ordinary_ms = per_vsync(cpu_ms, false), added_ms = per_vsync(main_ms, true) - per_vsync(main_ms, false);
  std::printf("CPU a vsync: %.1f ms without the flood (main thread %.1f ms), the flood adds %.1f ms\n", ordinary_ms,
              per_vsync(main_ms, false), added_ms);
  EXPECT_GT(ordinary_ms, 0.0);
  EXPECT_LE(added_ms, ordinary_ms) << "an ordinary vsync " << ordinary_ms << " ms";

  // Memory: what the flood keeps, it keeps in every run with it, where the steps of the
  // process's own (the driver taking a new block of 4 to 5 MiB, in runs with or without the
  // flood alike) come now and then: the run with the flood that grew it least grows it no more
  // than the least of those without (memory given back counts as none grown), and 4 MiB a
  // run would be 13 bytes a message kept.
  const auto least = [&](bool flood) {
    const std::vector<double> runs = runs_of(rss_kib, flood);
    return std::max(0.0, *std::min_element(runs.begin(), runs.end()));
  };
  const double flood_kib = least(true), quiet_kib = least(false);
  std::printf("resident: %llu MiB at the end; each run grows it by at least %.0f KiB with the flood, %.0f KiB without\n",
              static_cast<unsigned long long>(rss_kib[kVsyncs] >> 10), flood_kib, quiet_kib);
  EXPECT_LE(flood_kib, quiet_kib + 4096);

  // The log: at most a line a vsync from the first flood on.
  EXPECT_LE(lines[kVsyncs] - lines[kRun], kVsyncs - kRun) << log;
}

}  // namespace
