// mrv-gpu played the hostile scene's cases: each cache the game can fill stays within its
// budget (as the line that tells of its trimming counts it), each cut is told once a vsync,
// and the whole process stays within a bound of memory whatever the case sends.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/game/hostile_scene.h"
#include "platform/os/shared_word.h"
#include "temp_dir.h"
#include "tests/game/hostile_expect.h"
#include "tests/game/process_watch.h"

namespace {

using namespace mrvgame;
using mrvtest::LinesWith;

constexpr uint32_t kVsyncs = 40;

struct Expect {
  const char* line;   // a line the case must bring
  bool budget;        // the line reads "past their N MiB: ... K KiB held": K <= N MiB
};

struct Case {
  const char* name;
  std::vector<Expect> lines;
};

// Plays the case against mrv-gpu started headless with the settings it needs, then quits it
// (paced at 60 vsyncs a second, and in step with the renderer, when asked).
void PlayCase(const char* name, uint32_t vsyncs, mrvtest::HostileRun* run, bool paced = false, bool in_step = false) {
  const hostile::Case* hostile = hostile::FindCase(name);
  ASSERT_NE(hostile, nullptr);
  mrvtest::TempDir dir;
  std::string error;
  ASSERT_TRUE(mrvtest::PlayHostileHeadless(hostile, vsyncs, MRV_GPU_PATH, hostile::SettingsFor(hostile), dir, run,
                                           &error, paced, in_step))
      << error;
  EXPECT_EQ(run->exit_status, 0) << run->log;
}

TEST(HostileProcess, CachesStayWithinTheirBudgetsAndCutsAreToldOnceAVsync) {
  // Headless, mrv-gpu draws no UI: the cases that the drawing meets (live textures, menu
  // runs) are held to the process's memory alone here; the menu and art tests draw them.
  const Case cases[] = {
      // Every snapshot of the art area is taken; the vsync's share of texture snapshot reads
      // runs out after the first few numbers of the message.
      {"art-markers", {{"a vsync reads: not taken", false}}},
      {"art-images", {{"upscales are busy", false}}},
      {"art-texsets", {}},
      {"live-textures", {}},
      {"menu-texts", {}},
      {"menu-labels", {}},
      {"short-registers", {{"refused (8 needed)", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mrvtest::HostileRun run;
    PlayCase(c.name, kVsyncs, &run);
    if (HasFatalFailure()) return;
    const uint64_t peak = run.peak_kib;
    const std::string& log = run.log;

    mrvtest::ExpectPeakWithinLimit(peak);
    for (const Expect& e : c.lines) {
      const std::vector<std::string> lines = LinesWith(log, e.line);
      EXPECT_FALSE(lines.empty()) << e.line;
      // Once a vsync at most (the vsyncs played, and one for the frames before the first).
      EXPECT_LE(lines.size(), kVsyncs + 1) << e.line;
      if (!e.budget) continue;
      for (const std::string& line : lines) mrvtest::ExpectTrimmingWithinBudget(line);
    }
  }
}

// A line a hostile input would bring at every vsync is written at most once a second, the
// repeats counted into the next one: over a paced run of two and a half seconds, no more lines
// than the seconds it took and one, and at least one line that tells of repeats left out.
TEST(HostileProcess, RepeatedLinesAreWrittenOnceASecondWithACount) {
  constexpr uint32_t kPacedVsyncs = 150;
  const Case cases[] = {
      {"short-registers", {{"refused (8 needed)", false}}},
      {"setup-flood", {{"setup: no window (headless)", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mrvtest::HostileRun run;
    const auto start = std::chrono::steady_clock::now();
    PlayCase(c.name, kPacedVsyncs, &run, true);
    if (HasFatalFailure()) return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string& log = run.log;
    const std::vector<std::string> lines = LinesWith(log, c.lines[0].line);
    EXPECT_LE(lines.size(), static_cast<size_t>(std::ceil(seconds)) + 1) << seconds << " s\n" << log;
    EXPECT_FALSE(LinesWith(log, " more like it in the last ").empty()) << log;
  }
}

// A port's silent mistakes are told once each, naming the word and what to do: a game that
// never wakes the reader, a game_vsync numbered apart from the Vsync messages (ahead with no
// Vsync behind the claim, or behind), a sequence word left odd. The game keeps in step with
// the renderer, so that the renderer waits on the ring before each of the game's frames.
TEST(HostileProcess, PortMistakesAreToldOnce) {
  struct Mistake {
    const char* name;
    uint32_t vsyncs;  // paced: each of never-wakes' frames waits out the reader's 100 ms too
    const char* line;
  };
  const Mistake mistakes[] = {
      {"never-wakes", 10, "did not wake it: after storing write_pos, a writer that finds reader_sleeping set must "
                          "wake write_pos"},
      {"vsync-word-ahead", 30, "with no further Vsync in the ring: store the number of each Vsync message in "
                               "game_vsync before sending it"},
      {"vsync-word-behind", 30, "behind it: store the number of each Vsync message in game_vsync before sending it"},
      {"seqs-left-odd", 90, "pointer record's game half: its sequence word has stayed odd"},
  };
  for (const Mistake& m : mistakes) {
    SCOPED_TRACE(m.name);
    mrvtest::HostileRun run;
    PlayCase(m.name, m.vsyncs, &run, true, true);
    if (HasFatalFailure()) return;
    const std::string& log = run.log;
    EXPECT_EQ(LinesWith(log, m.line).size(), 1u) << log;
    EXPECT_EQ(LinesWith(log, "; told once").size(), 1u) << "one mistake, one line\n" << log;
  }
}

// A process that waits until it is killed: the game process mrv-gpu watches.
pid_t StandIn() {
  const pid_t pid = fork();
  if (pid == 0) {
    pause();
    _exit(0);
  }
  return pid;
}

// A game that dies behind a backlog of slow GS work with no Vsync among it (the hostile case
// heavy-copies: 1,100 messages of four 2047 x 2047 local copies): mrv-gpu ends at its next
// look at the game, a tenth of a second of work later, not after 1,024 of the messages.
TEST(HostileProcess, GameGoneBehindSlowMessagesEndsTheRenderer) {
  const hostile::Case* heavy = hostile::FindCase("heavy-copies");
  ASSERT_NE(heavy, nullptr);
  const pid_t stand_in = StandIn();
  ASSERT_GT(stand_in, 0);
  mrvtest::TempDir dir;
  std::ofstream(dir.File("settings.ini")) << "";
  GameSession game;
  mrvtest::EndGpuAtExit end_gpu(game);
  LaunchOptions o;
  o.gpu_path = MRV_GPU_PATH;
  o.headless = true;
  o.parent = stand_in;
  o.env = {"MRV_CONFIG=" + dir.File("settings.ini")};
  o.stderr_path = dir.File("gpu.log");
  std::string error;
  ASSERT_TRUE(game.Create(&error) && game.Start(o, &error)) << error;
  ASSERT_EQ(game.WaitReady(), kGpuStatusReady) << mrvtest::Log(dir);
  const uint32_t before = mrvos::LoadAcquire(&game.Header()->read_pos);
  ASSERT_TRUE(heavy->frame(game, hostile::kSteadyVsyncs));
  for (int i = 0; i < 10000 && mrvos::LoadAcquire(&game.Header()->read_pos) == before; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(stand_in, SIGKILL);
  waitpid(stand_in, nullptr, 0);
  const auto killed = std::chrono::steady_clock::now();
  // Generous for a loaded machine: the look comes after 0.1 s of work and one message.
  bool told = false;
  for (int i = 0; i < 1000 && !told; ++i) {
    told = mrvtest::Log(dir).find("[mrv-gpu] game went away\n") != std::string::npos;
    if (!told) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
  EXPECT_TRUE(told) << mrvtest::Log(dir);
  EXPECT_EQ(game.WaitExitFor(60000), 0) << mrvtest::Log(dir);
  const GpuHeader* h = game.Header();
  EXPECT_GT(mrvos::LoadAcquire(&h->write_pos) - mrvos::LoadAcquire(&h->read_pos), 0u) << "the backlog was played";
  RecordProperty("seconds_to_end", std::to_string(seconds));
  std::printf("game gone told %.2f s after the game's end\n", seconds);
}

}  // namespace
