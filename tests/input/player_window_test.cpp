// What the game reads of a player's keys and pad: mrv-gpu in a window under a private X
// server plays the demo; keys reach it through the X server as a player's would, the pad's
// buttons through its scripted pad (SDL's event queue, as a real pad's). The game's side (this
// process) reads GpuPad and GpuSettings once mrv-gpu has handled each vsync.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "gamesim_run.h"
#include "input/gpu_pad.h"
#include "input/pair_hold.h"
#include "input/targets.h"
#include "menu/gpu_settings.h"
#include "platform/game/demo_play.h"
#include "platform/game/game_session.h"
#include "platform/game/window_input.h"
#include "platform/os/shared_word.h"
#include "temp_dir.h"
#include "tests/game/process_watch.h"
#include "tests/menu/window_launch.h"
#include "xvfb_display.h"

namespace mrvtest {
namespace {

using namespace mrvinput::target;

class PlayerWindow : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(xvfb_.Start(1920, 1080)) << "Xvfb did not start"; }

  // Plays `vsyncs` vsyncs of the demo at the PS2's pace with these settings and the player's
  // keys; mrv-gpu's exit code.
  int Run(const std::string& settings, const std::string& keys, uint32_t vsyncs) {
    std::ofstream(dir_.File("settings.ini")) << settings;
    std::string error;
    EXPECT_TRUE(game_.Create(&error)) << error;
    std::vector<mrvgame::InputAction> actions;
    EXPECT_TRUE(mrvgame::ParseInput(keys, &actions, &error)) << error;
    mrvgame::AddWindowInput(game_, std::move(actions));
    game_.AddObserver([this](mrvgame::GameSession& g, const GpuMsg& msg, const uint8_t*) {
      if (msg.type != kGpuMsgVsync) return;
      WaitForVsyncDone(g, msg.a, kStallMs);
      GpuPad pad;
      if (SnapshotGpuPad(*reinterpret_cast<GpuPad*>(g.Base() + kGpuPadOffset), &pad)) buttons_[msg.a] = pad.buttons;
      GpuSettings s;
      if (SnapshotGpuSettings(*reinterpret_cast<GpuSettings*>(g.Base() + kGpuSettingsOffset), &s)) {
        open_[msg.a] = s.menu_open == 1;
      }
    });
    EXPECT_TRUE(game_.Start(WindowLaunch(dir_), &error)) << error;
    EXPECT_EQ(game_.WaitReady(), kGpuStatusReady) << Log(dir_);
    if (mrvgame::demo::Play(game_, {.vsyncs = vsyncs, .paced = true, .tone = false})) game_.Send(kGpuMsgQuit, 0, 0);
    return WaitExitWhileGoing(game_, kStallMs);
  }

  // The vsyncs in [from, to) at which the game read some of `bits` pressed, as a line: 'X'
  // pressed, '.' not, '?' no record read.
  std::string Pressed(uint32_t bits, uint32_t from, uint32_t to) {
    std::string line;
    for (uint32_t v = from; v < to; ++v) line += !buttons_.count(v) ? '?' : (buttons_[v] & bits) ? 'X' : '.';
    return line;
  }
  bool OpenAt(uint32_t v) { return open_.count(v) && open_[v]; }

  XvfbDisplay xvfb_;
  TempDir dir_;
  mrvgame::GameSession game_;
  EndGpuAtExit end_gpu_{game_};  // before the X server goes
  std::map<uint32_t, uint32_t> buttons_;  // vsync -> the pad record's buttons
  std::map<uint32_t, bool> open_;         // vsync -> the menu is open
};

// Keys pressed and released at once (between two of mrv-gpu's reads) reach the game as held
// for one vsync. The X server delivers a key within its vsync or, on a loaded machine, the
// next.
TEST_F(PlayerWindow, InstantTapsReachTheGameForOneVsync) {
  const int code = Run("", "20:KEY:Return,30:KEY:k,40:KEY:BackSpace", 52);
  const std::string log = Log(dir_);
  EXPECT_EQ(code, 0) << log;
  for (auto [bits, at, name] : {std::tuple{kStart, 20u, "Enter"}, std::tuple{kCross, 30u, "K"},
                                std::tuple{kSelect, 40u, "Backspace"}}) {
    const std::string line = Pressed(bits, at, at + 8);
    EXPECT_EQ(std::count(line.begin(), line.end(), 'X'), 1) << name << ": " << line << "\n" << log;
    EXPECT_LE(line.find('X'), 1u) << name << ": " << line;
    EXPECT_EQ(Pressed(bits, 10, at), std::string(at - 10, '.')) << name;
  }
}

// The pad's Back and Start as the hands of a player press them, at vsyncs of the demo:
//   20  Start, Back two vsyncs (33 ms) later; both up at 30; F1 closes the menu at 40
//   60  Back, Start two vsyncs later; up at 70; F1 at 80
//   100 both at once; up at 110; F1 at 120
//   140 Start alone for three vsyncs; 150 a tap of Start; 160 Back alone for five vsyncs
// The pair opens the menu and neither of its buttons reaches the game, not even at the vsync
// the menu opens; alone, each reaches the game whole, kPairWindow vsyncs late.
TEST_F(PlayerWindow, BackAndStartPressedAsAPairNeverReachTheGame) {
  const int code = Run("[debug]\ninput_test = 20:BUTTON:start:10,22:BUTTON:back:8,"
                       "60:BUTTON:back:10,62:BUTTON:start:8,100:BUTTON:start:10,100:BUTTON:back:10,"
                       "140:BUTTON:start:3,150:BUTTON:start:0,160:BUTTON:back:5\n",
                       "40:KEY:F1,80:KEY:F1,120:KEY:F1", 180);
  const std::string log = Log(dir_);
  EXPECT_EQ(code, 0) << log;
  EXPECT_EQ(Pressed(kStart | kSelect, 10, 135), std::string(125, '.')) << log;
  for (uint32_t at : {22u, 62u, 100u}) {
    EXPECT_FALSE(OpenAt(at - 1)) << at;
    for (uint32_t v = at; v < at + 15; ++v) EXPECT_TRUE(OpenAt(v)) << v << "\n" << log;
    EXPECT_FALSE(OpenAt(at + 25)) << at << "\n" << log;
  }
  const uint32_t w = mrvinput::kPairWindow;
  EXPECT_EQ(Pressed(kStart, 135, 175),
            std::string(5 + w, '.') + "XXX" + std::string(7, '.') + "X" + std::string(24 - w, '.'))
      << log;
  EXPECT_EQ(Pressed(kSelect, 135, 175), std::string(25 + w, '.') + "XXXXX" + std::string(10 - w, '.')) << log;
  for (uint32_t v = 135; v < 180; ++v) EXPECT_FALSE(OpenAt(v)) << v;
}

// The pause scene resumes on START: an instant tap of Enter in the window, or of the pad's
// Start, resumes it.
TEST_F(PlayerWindow, InstantTapResumesThePausedGame) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* settings;
  } cases[] = {
      {"Enter", {"--input", "30:KEY:Return"}, ""},
      {"the pad's Start", {}, "[debug]\ninput_test = 30:BUTTON:start:0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(dir_.File("settings.ini")) << c.settings;
    std::vector<std::string> args = {"--scene", "pause", "--vsyncs", "60"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = RunGamesim(args, {{"MRV_CONFIG", dir_.File("settings.ini")},
                                            {"LOCALAPPDATA", dir_.Path()},
                                            {"HOME", dir_.Path()},
                                            {"SDL_AUDIODRIVER", "dummy"}});
    EXPECT_EQ(run.code, 0) << run.output;
    EXPECT_NE(run.output.find("[gamesim] pause: resumed"), std::string::npos) << run.output;
  }
}

}  // namespace
}  // namespace mrvtest
