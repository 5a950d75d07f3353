// Every way a running mrv-gpu ends, while the game sends nothing (a hung game, a long load).
// mrv-gpu runs in a private X server, driven through the demo scene by the game's side of
// the stream.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/game/demo_play.h"
#include "platform/game/game_session.h"
#include "platform/os/shared_word.h"
#include "temp_dir.h"
#include "xvfb_display.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kVsyncs = 40;
// A player's change the store has not written yet when the game falls silent: made by the
// menu's timed test hook at the last vsync, through the store as a menu row makes it.
constexpr const char* kLateChange = "[debug]\nmenu_test_set = 40:game.fps_limit=30\n";
constexpr const char* kSavedChange = "fps_limit = 30";
// Generous for a loaded machine.
constexpr int kAnswerMs = 10000;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class WindowLifecycle : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(xvfb_.Start(1920, 1080)) << "Xvfb did not start"; }
  void TearDown() override {
    if (game_.GpuPid() > 0 && game_.Alive()) {
      kill(game_.GpuPid(), SIGKILL);
      game_.WaitExitFor(5000);
    }
    if (parent_ > 0) {
      kill(parent_, SIGKILL);
      waitpid(parent_, nullptr, 0);
    }
  }

  // mrv-gpu with these settings plays kVsyncs vsyncs of the demo at the PS2's pace; then the
  // game sends nothing. Returns once mrv-gpu has handled the last vsync.
  // stand_in_parent: mrv-gpu watches a process of its own as the game's, which the test can end.
  void PlayThenFallSilent(const std::string& settings, bool stand_in_parent = false) {
    std::ofstream(Ini()) << settings;
    std::string error;
    ASSERT_TRUE(game_.Create(&error)) << error;
    mrvgame::LaunchOptions launch;
    launch.gpu_path = MRV_GPU_PATH;
    launch.env = {"MRV_CONFIG=" + Ini(), "LOCALAPPDATA=" + dir_.Path(), "HOME=" + dir_.Path(),
                  "SDL_AUDIODRIVER=dummy"};
    launch.stderr_path = dir_.File("gpu.log");
    if (stand_in_parent) {
      parent_ = fork();
      ASSERT_GE(parent_, 0);
      if (parent_ == 0) {
        pause();
        _exit(0);
      }
      launch.parent = parent_;
    }
    ASSERT_TRUE(game_.Start(launch, &error)) << error;
    ASSERT_EQ(game_.WaitReady(), kGpuStatusReady) << Log();
    ASSERT_TRUE(mrvgame::demo::Play(game_, {.vsyncs = kVsyncs, .paced = true, .tone = false}));
    ASSERT_TRUE(WaitFor([this] { return Handled() == kVsyncs; })) << Log();
  }

  uint32_t Handled() { return mrvos::LoadAcquire(&game_.Header()->renderer_vsync); }

  // Polls `done` every 20 ms for at most kAnswerMs.
  static bool WaitFor(const std::function<bool()>& done) {
    const auto until = Clock::now() + std::chrono::milliseconds(kAnswerMs);
    while (Clock::now() < until) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
  }

  std::string Ini() const { return dir_.File("settings.ini"); }
  std::string Log() const { return ReadAll(dir_.File("gpu.log")); }

  mrvtest::XvfbDisplay xvfb_;
  mrvtest::TempDir dir_;
  mrvgame::GameSession game_;
  pid_t parent_ = -1;
};

// Every orderly end saves the change the player made just before it.
struct End {
  const char* name;
  const char* line;  // mrv-gpu's last line
  std::function<void(mrvgame::GameSession& game, pid_t parent)> act;
};

void PrintTo(const End& e, std::ostream* os) { *os << e.name; }

class EveryEnd : public WindowLifecycle, public ::testing::WithParamInterface<End> {};

TEST_P(EveryEnd, SavesThePendingChange) {
  const End& end = GetParam();
  PlayThenFallSilent(kLateChange, true);
  if (HasFatalFailure()) return;
  EXPECT_EQ(ReadAll(Ini()).find(kSavedChange), std::string::npos) << "the change is still pending";
  const auto start = Clock::now();
  end.act(game_, parent_);
  const int code = game_.WaitExitFor(kAnswerMs);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  ASSERT_EQ(code, 0) << Log();
  const std::string log = Log();
  EXPECT_NE(log.find(std::string("[mrv-gpu] ") + end.line + "\n"), std::string::npos) << log;
  EXPECT_NE(ReadAll(Ini()).find(kSavedChange), std::string::npos) << log;
  EXPECT_NE(log.find("cfg: saved " + Ini()), std::string::npos) << log;
  RecordProperty("seconds_to_end", std::to_string(seconds));
}

INSTANTIATE_TEST_SUITE_P(
    WhileTheGameIsSilent, EveryEnd,
    ::testing::Values(
        End{"sigterm", "asked to stop (signal 15)",
            [](mrvgame::GameSession& g, pid_t) { kill(g.GpuPid(), SIGTERM); }},
        End{"game_gone", "game went away",
            [](mrvgame::GameSession&, pid_t parent) {
              kill(parent, SIGKILL);
              waitpid(parent, nullptr, 0);
            }},
        End{"quit_message", "quit after 40 vsyncs",
            [](mrvgame::GameSession& g, pid_t) { ASSERT_TRUE(g.Send(kGpuMsgQuit, 0, 0)); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
