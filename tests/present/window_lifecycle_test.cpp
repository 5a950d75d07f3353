// mrv-gpu's window while the game sends nothing (a hung game, a long load), and every way a
// running mrv-gpu ends. mrv-gpu runs in a private X server, driven through the demo scene by
// the game's side of the stream; what a player, a window manager and other clients do
// reaches it through the X server (XTest keys, WM_DELETE_WINDOW, a resize, a window put over
// it, the window destroyed, its connection killed).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "host/picture_placement.h"
#include "input/gpu_pad.h"
#include "menu/gpu_settings.h"
#include "ui/gpu_ui_pointer.h"
#include "platform/game/demo_play.h"
#include "platform/game/game_session.h"
#include "platform/game/hostile_scene.h"
#include "tests/game/process_watch.h"
#include "platform/game/window_input.h"
#include "platform/os/shared_word.h"
#include "screen_image.h"
#include "screen_window.h"
#include "temp_dir.h"
#include "xvfb_display.h"

namespace {

using Clock = std::chrono::steady_clock;
using mrvgame::InputAction;

constexpr uint32_t kVsyncs = 40;
constexpr int kDemoLines = 448;
// A player's change the store has not written yet when the game falls silent: made by the
// menu's timed test hook at the last vsync, through the store as a menu row makes it.
constexpr const char* kLateChange = "[debug]\nmenu_test_set = 40:game.fps_limit=30\n";
constexpr const char* kSavedChange = "fps_limit = 30";
// Generous for a loaded machine: the window answers within the ring's idle wait (0.1 s).
constexpr int kAnswerMs = 10000;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

InputAction Action(InputAction::Kind kind, const std::string& key = "", int x = 0, int y = 0) {
  InputAction a;
  a.kind = kind;
  a.key = key;
  a.x = x;
  a.y = y;
  return a;
}

std::vector<InputAction> Tap(const std::string& key) {
  return {Action(InputAction::kKeyDown, key), Action(InputAction::kKeyUp, key)};
}

using mrvhost::Rect;

// The picture's box on screen: every pixel that is not black.
Rect PictureBox(const mrvtest::ScreenImage& s) {
  const mrvtest::LitRect b = mrvtest::LitBox(s);
  return Rect{b.x, b.y, b.w, b.h};
}

// What the game reads of mrv-gpu's records: the pad's publish count and the settings record.
struct Told {
  uint32_t pad_count = 0;
  uint32_t settings_seq = 0;
  uint32_t menu_open = 0;
  bool operator==(const Told&) const = default;
};

class WindowLifecycle : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(xvfb_.Start(1920, 1080)) << "Xvfb did not start"; }
  void TearDown() override {
    if (parent_ > 0) {
      kill(parent_, SIGKILL);
      waitpid(parent_, nullptr, 0);
    }
  }

  // mrv-gpu with these settings plays kVsyncs vsyncs of the demo at the PS2's pace; then the
  // game sends nothing. Returns once mrv-gpu has handled the last vsync.
  // stand_in_parent: mrv-gpu watches a process of its own as the game's, which the test can end.
  void PlayThenFallSilent(const std::string& settings, bool stand_in_parent = false) {
    Launch(settings, stand_in_parent);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(mrvgame::demo::Play(game_, {.vsyncs = kVsyncs, .paced = true, .tone = false}));
    ASSERT_TRUE(WaitFor([this] { return Handled() == kVsyncs; })) << Log();
  }

  // mrv-gpu with these settings, ready for the game's messages.
  void Launch(const std::string& settings, bool stand_in_parent = false) {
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
  }

  uint32_t Handled() { return mrvos::LoadAcquire(&game_.Header()->renderer_vsync); }

  Told WhatTheGameIsTold() {
    Told t;
    GpuPad pad;
    if (SnapshotGpuPad(*reinterpret_cast<GpuPad*>(game_.Base() + kGpuPadOffset), &pad)) t.pad_count = pad.count;
    GpuSettings s;
    if (SnapshotGpuSettings(*reinterpret_cast<GpuSettings*>(game_.Base() + kGpuSettingsOffset), &s)) {
      t.settings_seq = s.seq;
      t.menu_open = s.menu_open;
    }
    return t;
  }

  // Polls `done` every 20 ms for at most kAnswerMs.
  static bool WaitFor(const std::function<bool()>& done) {
    const auto until = Clock::now() + std::chrono::milliseconds(kAnswerMs);
    while (Clock::now() < until) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
  }

  // The window as the X server shows it now.
  mrvtest::ScreenImage GrabWindow() {
    int x = 0, y = 0, w = 0, h = 0;
    if (!mrvgame::FindGpuWindow(&x, &y, &w, &h)) return {};
    return mrvtest::GrabScreen(xvfb_.Name(), x, y, w, h);
  }

  std::string Ini() const { return dir_.File("settings.ini"); }
  std::string Log() const { return ReadAll(dir_.File("gpu.log")); }

  mrvtest::XvfbDisplay xvfb_;
  mrvtest::TempDir dir_;
  mrvgame::GameSession game_;
  mrvtest::EndGpuAtExit end_gpu_{game_};  // before the X server goes
  pid_t parent_ = -1;
};

// Every orderly end saves the change the player made just before it, and the pipeline cache
// (the presents built pipelines; a run of under ten seconds has had no autosave); the window's
// close ends mrv-gpu although the game sends nothing.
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
  // More than the file's header: the device's UUID and the hash (24 bytes).
  EXPECT_GT(ReadAll(dir_.File("mrv/cache/pipeline_cache.bin")).size(), 24u) << log;
  RecordProperty("seconds_to_end", std::to_string(seconds));
}

INSTANTIATE_TEST_SUITE_P(
    WhileTheGameIsSilent, EveryEnd,
    ::testing::Values(
        End{"window_manager_close", "window closed",
            [](mrvgame::GameSession&, pid_t) {
              ASSERT_TRUE(mrvgame::SendWindowInput({Action(InputAction::kClose)}));
            }},
        End{"sigterm", "asked to stop (signal 15)",
            [](mrvgame::GameSession& g, pid_t) { kill(g.GpuPid(), SIGTERM); }},
        End{"game_gone", "game went away",
            [](mrvgame::GameSession&, pid_t parent) {
              kill(parent, SIGKILL);
              waitpid(parent, nullptr, 0);
            }},
        End{"quit_message", "quit after 40 vsyncs",
            [](mrvgame::GameSession& g, pid_t) { ASSERT_TRUE(g.Send(kGpuMsgQuit, 0, 0)); }},
        End{"window_destroyed", "window destroyed",
            [](mrvgame::GameSession&, pid_t) {
              ASSERT_TRUE(mrvtest::DestroyWindow(getenv("DISPLAY"), mrvtest::kGpuWindowTitle));
            }},
        End{"x_connection_lost", "X connection lost",
            [](mrvgame::GameSession&, pid_t) {
              ASSERT_TRUE(mrvtest::KillWindowClient(getenv("DISPLAY"), mrvtest::kGpuWindowTitle));
            }}),
    [](const auto& info) { return std::string(info.param.name); });

// Every end of mrv-gpu under the setup screen answers the game's setup request first, with
// quit (result 0): a game waiting on the reply word as it must is never left waiting. The
// window destroyed by another client there, or mrv-gpu's connection to the X server dropped:
// Xlib's own end (exit() in the middle of SDL's request) ran the components' teardown and
// crashed; now it ends as a closed window does.
struct SetupEnd {
  const char* name;
  const char* line;  // mrv-gpu's line for that end
  bool (*act)(const std::string& display, pid_t gpu);
};

void PrintTo(const SetupEnd& e, std::ostream* os) { *os << e.name; }

class SetupEnds : public WindowLifecycle, public ::testing::WithParamInterface<SetupEnd> {};

TEST_P(SetupEnds, AnswerTheRequestWithQuit) {
  const SetupEnd& end = GetParam();
  Launch("");
  if (HasFatalFailure()) return;
  GpuSetupRequest request{};
  request.reason = 1;  // no image configured
  const uint32_t token = game_.NewToken();
  auto* reply = reinterpret_cast<const GpuSetupReply*>(game_.Reply());
  ASSERT_TRUE(game_.Send(kGpuMsgSetup, token, 0, &request, sizeof request));
  ASSERT_TRUE(WaitFor([this] { return Log().find("setup screen: ") != std::string::npos; })) << Log();
  ASSERT_NE(mrvos::LoadAcquire(&game_.Header()->reply_token), token);
  ASSERT_TRUE(end.act(xvfb_.Name(), game_.GpuPid()));
  ASSERT_EQ(game_.WaitExitFor(kAnswerMs), 0) << Log();
  const std::string log = Log();
  EXPECT_NE(log.find(std::string("[mrv-gpu] ") + end.line + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("[mrv-gpu] setup: quit (mrv-gpu ends)\n"), std::string::npos) << log;
  EXPECT_EQ(mrvos::LoadAcquire(&game_.Header()->reply_token), token) << log;
  EXPECT_EQ(reply->result, kGpuSetupQuit) << log;
  EXPECT_EQ(log.find("CRASH"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    UnderTheSetupScreen, SetupEnds,
    ::testing::Values(
        SetupEnd{"window_manager_close", "setup: window closed",
                 [](const std::string&, pid_t) { return mrvgame::SendWindowInput({Action(InputAction::kClose)}); }},
        SetupEnd{"window_destroyed", "window destroyed",
                 [](const std::string& display, pid_t) {
                   return mrvtest::DestroyWindow(display, mrvtest::kGpuWindowTitle);
                 }},
        SetupEnd{"x_connection_lost", "X connection lost",
                 [](const std::string& display, pid_t) {
                   return mrvtest::KillWindowClient(display, mrvtest::kGpuWindowTitle);
                 }},
        SetupEnd{"sigterm", "asked to stop (signal 15)",
                 [](const std::string&, pid_t gpu) { return kill(gpu, SIGTERM) == 0; }}),
    [](const auto& info) { return std::string(info.param.name); });

// A live game that has queued a backlog of slow GS work with no Vsync among it (the hostile
// case heavy-copies: 1,100 messages of four 2047 x 2047 local copies, some tenths of a second
// each): the player's close ends mrv-gpu with most of the backlog unplayed, not once it is.
TEST_F(WindowLifecycle, CloseUnderABacklogOfSlowMessagesEnds) {
  PlayThenFallSilent("");
  if (HasFatalFailure()) return;
  const mrvgame::hostile::Case* heavy = mrvgame::hostile::FindCase("heavy-copies");
  ASSERT_NE(heavy, nullptr);
  const uint32_t before = mrvos::LoadAcquire(&game_.Header()->read_pos);
  ASSERT_TRUE(heavy->frame(game_, mrvgame::hostile::kSteadyVsyncs));
  // The backlog is being played: mrv-gpu is busy with its messages when the close comes.
  ASSERT_TRUE(WaitFor([&] { return mrvos::LoadAcquire(&game_.Header()->read_pos) != before; })) << Log();
  const auto start = Clock::now();
  ASSERT_TRUE(mrvgame::SendWindowInput({Action(InputAction::kClose)}));
  ASSERT_EQ(game_.WaitExitFor(kAnswerMs), 0) << Log();
  RecordProperty("seconds_to_end", std::to_string(std::chrono::duration<double>(Clock::now() - start).count()));
  EXPECT_NE(Log().find("[mrv-gpu] window closed\n"), std::string::npos) << Log();
  const GpuHeader* h = game_.Header();
  EXPECT_GT(mrvos::LoadAcquire(&h->write_pos) - mrvos::LoadAcquire(&h->read_pos), 0u) << "the backlog was played";
}

// A game that keeps counting vsyncs but sends nothing to draw: no vsync is presented (nothing
// is new), and the close still ends mrv-gpu at the vsync that brings it.
TEST_F(WindowLifecycle, CloseEndsAGameThatOnlyCountsVsyncs) {
  PlayThenFallSilent("");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(mrvgame::SendWindowInput({Action(InputAction::kClose)}));
  const auto until = Clock::now() + std::chrono::milliseconds(kAnswerMs);
  for (uint32_t n = kVsyncs + 1; game_.Alive() && Clock::now() < until; ++n) {
    game_.Send(kGpuMsgVsync, n, n & 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  ASSERT_EQ(game_.WaitExitFor(1000), 0) << Log();
  EXPECT_NE(Log().find("[mrv-gpu] window closed\n"), std::string::npos) << Log();
}

// While the game is silent the window shows its last picture again when it is uncovered and
// when it is resized, and the game is told nothing.
TEST_F(WindowLifecycle, SilentGameKeepsItsPictureOnExposeAndResize) {
  PlayThenFallSilent("");
  if (HasFatalFailure()) return;
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(mrvgame::FindGpuWindow(&x, &y, &w, &h));
  ASSERT_EQ(w, 1024);
  ASSERT_EQ(h, 896);
  const mrvtest::ScreenImage last = mrvtest::GrabSettledScreen(xvfb_.Name(), x, y, w, h);
  ASSERT_FALSE(last.pixels.empty());
  ASSERT_TRUE(PictureBox(last) == mrvhost::PlacePicture(1024, 896, kDemoLines, "4:3", false, false, false).drawn);
  const Told before = WhatTheGameIsTold();

  // Covered by a magenta window and uncovered: every pixel of the window as it was.
  ASSERT_TRUE(mrvgame::SendWindowInput({Action(InputAction::kExpose)}));
  mrvtest::ScreenImage now;
  EXPECT_TRUE(WaitFor([&] {
    now = GrabWindow();
    return now.pixels == last.pixels;
  })) << "the uncovered window was not drawn again\n" << Log();

  // Resized: the last picture placed in the new size, black around it, nothing of the old
  // size's picture left (1280 x 800 pillarboxes the 4:3 picture; the old one was letterboxed).
  ASSERT_TRUE(mrvgame::SendWindowInput({Action(InputAction::kResize, "", 1280, 800)}));
  const Rect placed = mrvhost::PlacePicture(1280, 800, kDemoLines, "4:3", false, false, false).drawn;
  EXPECT_TRUE(WaitFor([&] {
    now = GrabWindow();
    return now.width == 1280 && now.height == 800 && PictureBox(now) == placed;
  })) << "the resized window does not show the picture placed in its size\n" << Log();

  EXPECT_EQ(Handled(), kVsyncs);
  EXPECT_EQ(WhatTheGameIsTold(), before);
  ASSERT_TRUE(game_.Send(kGpuMsgQuit, 0, 0));
  EXPECT_EQ(game_.WaitExitFor(kAnswerMs), 0) << Log();
}

// Keys pressed while the game is silent wait for it: F1 opens the menu only at the game's
// next vsync; the pad and the settings record do not move before.
TEST_F(WindowLifecycle, KeysWhileSilentWaitForTheGame) {
  PlayThenFallSilent("");
  if (HasFatalFailure()) return;
  const Told before = WhatTheGameIsTold();
  ASSERT_EQ(before.menu_open, 0u);
  ASSERT_TRUE(mrvgame::SendWindowInput(Tap("F1")));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // several idle wake-ups
  EXPECT_EQ(WhatTheGameIsTold(), before) << "the game was told something while it sent nothing";
  EXPECT_EQ(Handled(), kVsyncs);

  for (uint32_t n = kVsyncs + 1; n <= kVsyncs + 3; ++n) ASSERT_TRUE(game_.Send(kGpuMsgVsync, n, n & 1));
  EXPECT_TRUE(WaitFor([this] { return Handled() == kVsyncs + 3; })) << Log();
  EXPECT_EQ(WhatTheGameIsTold().menu_open, 1u) << Log();
  ASSERT_TRUE(game_.Send(kGpuMsgQuit, 0, 0));
  EXPECT_EQ(game_.WaitExitFor(kAnswerMs), 0) << Log();
}

// F11 is the window's own key: answered while the game is silent (the full-screen setting
// is stored then, and saved when the game quits without another vsync), and the game is
// told nothing of it meanwhile.
TEST_F(WindowLifecycle, F11WhileSilentIsAnsweredAtOnce) {
  PlayThenFallSilent("");
  if (HasFatalFailure()) return;
  const Told before = WhatTheGameIsTold();
  ASSERT_TRUE(mrvgame::SendWindowInput(Tap("F11")));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(WhatTheGameIsTold(), before);
  ASSERT_TRUE(game_.Send(kGpuMsgQuit, 0, 0));
  EXPECT_EQ(game_.WaitExitFor(kAnswerMs), 0) << Log();
  EXPECT_NE(ReadAll(Ini()).find("fullscreen = 1"), std::string::npos) << Log();
}

// A mouse moved over the window for a minute while the game is silent (a 1000 Hz mouse:
// more motion than SDL's queue holds), its last move to a place of its own. What follows is
// still answered: the close ends mrv-gpu; the game's next vsync finds the pointer at that
// last place.
struct AfterMotion {
  const char* name;
  bool close;  // else a vsync
};

void PrintTo(const AfterMotion& a, std::ostream* os) { *os << a.name; }

class MotionWhileSilent : public WindowLifecycle, public ::testing::WithParamInterface<AfterMotion> {};

TEST_P(MotionWhileSilent, WhatFollowsIsAnswered) {
  constexpr int kMotions = 70000;
  constexpr int kLastX = 700, kLastY = 600;
  PlayThenFallSilent("");
  if (HasFatalFailure()) return;
  std::vector<InputAction> moves;
  moves.reserve(kMotions);
  for (int i = 0; i < kMotions - 1; ++i) moves.push_back(Action(InputAction::kMove, "", 300 + (i & 1), 200 + (i & 2)));
  moves.push_back(Action(InputAction::kMove, "", kLastX, kLastY));
  ASSERT_TRUE(mrvgame::SendWindowInput(moves));
  EXPECT_EQ(Handled(), kVsyncs);

  if (GetParam().close) {
    const auto start = Clock::now();
    ASSERT_TRUE(mrvgame::SendWindowInput({Action(InputAction::kClose)}));
    ASSERT_EQ(game_.WaitExitFor(kAnswerMs), 0) << Log();
    RecordProperty("seconds_to_end", std::to_string(std::chrono::duration<double>(Clock::now() - start).count()));
    EXPECT_NE(Log().find("[mrv-gpu] window closed\n"), std::string::npos) << Log();
    return;
  }
  // The pointer's height in sixteenths of a game unit: the picture's 448 lines over its
  // placed height (a 4:3 picture in the 1024 x 896 window).
  const Rect d = mrvhost::PlacePicture(1024, 896, kDemoLines, "4:3", false, false, false).drawn;
  const int32_t expected = static_cast<int32_t>((kLastY - d.y) * 448.0 * 16.0 / d.h);
  const auto* pointer = reinterpret_cast<const GpuUiPointer*>(game_.Base() + kGpuUiPointerOffset);
  // On a loaded machine the X server may still be handing the flood over when the game's
  // vsync comes: the last position must arrive within a few vsyncs. A queue that dropped it
  // never brings it.
  int32_t y = 0;
  for (uint32_t v = kVsyncs + 1; v <= kVsyncs + 10; ++v) {
    ASSERT_TRUE(game_.Send(kGpuMsgVsync, v, 1));
    ASSERT_TRUE(WaitFor([&] { return Handled() == v; })) << Log();
    std::memcpy(&y, &pointer->renderer.y, sizeof y);  // written before the vsync count Handled() read
    if (std::abs(y - expected) <= 16) break;
    usleep(100000);
  }
  EXPECT_NEAR(y, expected, 16) << Log();
  ASSERT_TRUE(game_.Send(kGpuMsgQuit, 0, 0));
  EXPECT_EQ(game_.WaitExitFor(kAnswerMs), 0) << Log();
}

INSTANTIATE_TEST_SUITE_P(AMinuteOfMotion, MotionWhileSilent,
                         ::testing::Values(AfterMotion{"close", true}, AfterMotion{"vsync", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
