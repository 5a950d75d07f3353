// The settings menu end to end: mrv-gpu in a window under a private X server plays the demo
// scene, and a player's keys and clicks reach it through the X server (the game stand-in's
// window input). The game's side reads GpuPad and GpuSettings every vsync; the settings file
// is read during and after the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../input/gamesim_run.h"
#include "input/gpu_pad.h"
#include "menu/gpu_settings.h"
#include "platform/game/demo_play.h"
#include "platform/game/game_session.h"
#include "tests/game/process_watch.h"
#include "platform/game/settings_watch.h"
#include "platform/os/shared_word.h"
#include "platform/game/window_input.h"
#include "screen_image.h"
#include "temp_dir.h"
#include "window_launch.h"
#include "xvfb_display.h"

namespace {

constexpr uint32_t kCross = 0x40, kStart = 0x800;

// The 1024 x 896 window (display.window_scale 2) lays the menu out at scale 896 / 1080 with
// a 22-pixel body font: the info tab's first row spans y 228 to 275 from x 40, the footer's
// buttons are 158 pixels wide at y 768 to 805, from x 40 with 10 pixels between them.
constexpr const char* kPerformanceOverlayRow = "200:252";
constexpr const char* kRestartButton = "287:787";
constexpr const char* kQuitButton = "455:787";

// What the game read at each vsync.
struct Seen {
  std::map<uint32_t, GpuSettings> settings;
  std::map<uint32_t, uint32_t> buttons;
};

std::string Script() {
  std::ostringstream s;
  s << "20:KEY:k:6,"                             // CROSS reaches the game
    << "35:KEY:F1,40:KEY:k:6,50:KEY:F1,"         // open: the pad stays neutral; close
    << "58:KEY:Escape,66:KEY:Escape,"            // Esc opens and closes too
    << "74:KEY:F1,82:KEY:e,88:KEY:e,"            // open, to the game tab
    << "96:KEY:Right,"                           // FPS limit: 30 (a choice)
    << "102:KEY:Down,108:KEY:Return,";           // Play movies: off (a toggle)
  for (int i = 0; i < 6; ++i) s << 114 + 5 * i << ":KEY:Down,";
  s << "145:KEY:Left,";                          // Master volume: 95 (a slider)
  for (int i = 0; i < 6; ++i) s << 151 + 5 * i << ":KEY:Down,";
  s << "182:KEY:Return,190:TYPE:/tmp/g,206:KEY:Return,"  // Game folder (a text field)
    << "212:KEY:e,218:KEY:e,"                    // to the info tab
    << "226:CLICK:" << kPerformanceOverlayRow << ","  // overlay: fps (a choice, by mouse)
    << "236:CLICK:" << kRestartButton << ","
    << "246:CLICK:" << kQuitButton;
  return s.str();
}

// F1, then the game tab and 13 rows down to its Game folder row (a text field), by vsync 90.
std::string ToGameFolder() {
  std::string input = "20:KEY:F1,26:KEY:e,32:KEY:e";
  for (int i = 0; i < 13; ++i) input += "," + std::to_string(38 + 4 * i) + ":KEY:Down";
  return input;
}

// mrv-gpu in a 1920 x 1080 X server, played `vsyncs` vsyncs of the demo at the PS2's pace with
// the player's `input`; the game reads its records after every vsync.
class MenuWindow : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(xvfb_.Start(1920, 1080)) << "Xvfb did not start"; }

  // Settings file text in, mrv-gpu's exit code out (-1 while it still runs).
  int Run(const std::string& settings, const std::string& input, uint32_t vsyncs,
          const std::string& open_requests = "") {
    std::ofstream(Ini()) << settings;
    std::string error;
    EXPECT_TRUE(game_.Create(&error)) << error;
    // What the game asked before mrv-gpu started: the first value read, which opens nothing
    // (so high that the first request wraps to 0).
    reinterpret_cast<GpuSettings*>(game_.Base() + kGpuSettingsOffset)->open_request = 0xFFFFFFFFu;
    std::vector<mrvgame::InputAction> actions;
    EXPECT_TRUE(mrvgame::ParseInput(input, &actions, &error)) << error;
    mrvgame::AddWindowInput(game_, std::move(actions));
    if (!open_requests.empty()) {
      EXPECT_TRUE(mrvgame::AddOpenRequests(game_, open_requests, &error)) << error;
    }
    game_.AddObserver([this](mrvgame::GameSession& g, const GpuMsg& msg, const uint8_t*) {
      if (msg.type != kGpuMsgVsync) return;
      // What mrv-gpu published once it has handled this vsync.
      mrvtest::WaitForVsyncDone(g, msg.a, mrvtest::kStallMs);
      GpuSettings s;
      if (SnapshotGpuSettings(*reinterpret_cast<GpuSettings*>(g.Base() + kGpuSettingsOffset), &s)) {
        seen_.settings[msg.a] = s;
      }
      GpuPad pad;
      if (SnapshotGpuPad(*reinterpret_cast<GpuPad*>(g.Base() + kGpuPadOffset), &pad)) {
        seen_.buttons[msg.a] = pad.buttons;
      }
      if (grabs_.count(msg.a)) {
        grabs_[msg.a] = mrvtest::GrabSettledScreen(xvfb_.Name(), 0, 0, 1920, 1080);
      }
    });
    EXPECT_TRUE(game_.Start(mrvtest::WindowLaunch(dir_), &error)) << error;
    EXPECT_EQ(game_.WaitReady(), kGpuStatusReady) << Log();
    const bool played = mrvgame::demo::Play(game_, {.vsyncs = vsyncs, .paced = true, .tone = false});
    if (played) game_.Send(kGpuMsgQuit, 0, 0);
    return mrvtest::WaitExitWhileGoing(game_, mrvtest::kStallMs);
  }

  std::string Ini() const { return dir_.File("settings.ini"); }
  std::string Log() const { return mrvtest::ReadFile(dir_.File("gpu.log")); }
  bool OpenAt(uint32_t v) { return seen_.settings.count(v) && seen_.settings[v].menu_open == 1; }
  // Some of `bits` pressed in the pad record at a vsync in [from, to).
  bool PressedBetween(uint32_t bits, uint32_t from, uint32_t to) {
    for (uint32_t v = from; v < to; ++v)
      if (seen_.buttons.count(v) && (seen_.buttons[v] & bits)) return true;
    return false;
  }

  // Pixels of the warning amber (text anti-aliased over the dark panel) in the menu's row
  // list: x 448 to 1088, y 92 to 850 of the screen for the centred 1024 x 896 window.
  int AmberInTheList(uint32_t v) {
    const mrvtest::ScreenImage& shot = grabs_[v];
    if (shot.pixels.empty()) return -1;
    int n = 0;
    for (int y = 92; y < 850; ++y) {
      for (int x = 448; x < 1088; ++x) {
        const int r = shot.At(x, y) >> 16 & 0xFF, g = shot.At(x, y) >> 8 & 0xFF, b = shot.At(x, y) & 0xFF;
        if (r >= 150 && r > g + 25 && g > b + 40) ++n;
      }
    }
    return n;
  }

  // The tops of the highlighted rows: a highlighted row has a solid accent bar along its left
  // edge, as tall as the row (47 pixels here), at x 490 to 492 of the screen.
  std::vector<int> HotRowTops(uint32_t v) {
    const mrvtest::ScreenImage& shot = grabs_[v];
    std::vector<int> tops;
    int run = 0;
    for (int y = 92; !shot.pixels.empty() && y < 988; ++y) {
      run = shot.At(491, y) == 0x76D6FF ? run + 1 : 0;
      if (run == 40) tops.push_back(y - 39);
    }
    return tops;
  }

  // The top of the highlighted row; -1 for none, -2 without a grab.
  int HotRowTop(uint32_t v) {
    if (grabs_[v].pixels.empty()) return -2;
    const std::vector<int> tops = HotRowTops(v);
    return tops.empty() ? -1 : tops.front();
  }

  // The description panel's text, as the pixels of its light text (the body text colour,
  // anti-aliased over the dark panel) in x 1080 to 1440, y 300 to 840 of the screen.
  std::vector<bool> DescriptionText(uint32_t v) {
    const mrvtest::ScreenImage& shot = grabs_[v];
    std::vector<bool> lit;
    for (int y = 300; !shot.pixels.empty() && y < 840; ++y) {
      for (int x = 1080; x < 1440; ++x) {
        const uint32_t p = shot.At(x, y);
        lit.push_back((p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) > 200 && (p & 0xFF) > 200);
      }
    }
    return lit;
  }

  // Whether some row is highlighted anywhere on the screen: its solid accent bar, a column of
  // at least 28 accent pixels, a row's height at the smallest scale (nothing else of the menu
  // draws the accent that tall).
  bool AnyHotRow(uint32_t v) {
    const mrvtest::ScreenImage& shot = grabs_[v];
    for (int x = 0; x < shot.width; ++x) {
      int run = 0;
      for (int y = 0; y < shot.height; ++y) {
        run = shot.At(x, y) == 0x76D6FF ? run + 1 : 0;
        if (run == 28) return true;
      }
    }
    return false;
  }

  // Mean difference of two grabs over the bottom of the window's picture (the demo's floor
  // under its text box, which hardly moves).
  double StaticAreaDifference(uint32_t a, uint32_t b) {
    const mrvtest::ScreenImage& x = grabs_[a];
    const mrvtest::ScreenImage& y = grabs_[b];
    if (x.pixels.empty() || y.pixels.empty()) return -1;
    double sum = 0;
    int n = 0;
    for (int row = 860; row < 915; ++row) {
      for (int col = 500; col < 1400; ++col, ++n) {
        for (int c = 0; c < 24; c += 8) sum += std::abs(int((x.At(col, row) >> c) & 0xFF) - int((y.At(col, row) >> c) & 0xFF));
      }
    }
    return sum / (3.0 * n);
  }

  mrvtest::XvfbDisplay xvfb_;
  std::map<uint32_t, mrvtest::ScreenImage> grabs_;  // vsync -> the screen once it is handled
  mrvtest::TempDir dir_;
  mrvgame::GameSession game_;
  mrvtest::EndGpuAtExit end_gpu_{game_};  // before the X server goes
  Seen seen_;
};

// The swapchain pass under validation and synchronization validation; F1 and the game's open
// request (one just after the player's close waits out the 60 vsyncs of quiet, then opens the
// menu); a live setting (the CRT look) on screen at once; F11, which reaches the settings file
// through the delayed save (the quit message at the end saves nothing).
TEST_F(MenuWindow, OpensByKeyAndRequestUnderValidationAndSavesF11) {
  for (uint32_t v : {35u, 40u, 60u}) grabs_[v];
  const int code = Run("[debug]\nvulkan_validation = 1\nmenu_test_set = 45:display.crt=pvm\n",
                       "10:KEY:F1,20:KEY:F1,135:KEY:Escape,150:KEY:F11", 170, "25,120,125");
  const std::string log = Log();
  EXPECT_EQ(code, 0) << log;
  EXPECT_EQ(log.find("validation error"), std::string::npos) << log;
  EXPECT_FALSE(OpenAt(8)) << "the value the game left before the start opens nothing";
  EXPECT_TRUE(OpenAt(15)) << log;
  EXPECT_FALSE(OpenAt(30)) << "a request just after the player's close opens nothing yet\n" << log;
  EXPECT_FALSE(OpenAt(75)) << log;
  EXPECT_TRUE(OpenAt(85)) << "the request (which wraps to 0) is not lost: it opens the menu once the quiet time "
                              "is over\n"
                           << log;
  EXPECT_TRUE(OpenAt(123)) << log;
  EXPECT_TRUE(OpenAt(130)) << "a request while open changes nothing";
  EXPECT_FALSE(OpenAt(140)) << log;
  // Between two vsyncs the area changes little (about 3 of 255: the floor shimmers); the CRT
  // look changes it by tens.
  EXPECT_LT(StaticAreaDifference(35, 40), 10.0);
  EXPECT_GT(StaticAreaDifference(40, 60), 25.0) << "the CRT look shows without a restart";
  EXPECT_NE(log.find("[mrv-gpu] quit after 170 vsyncs"), std::string::npos) << log;
  EXPECT_NE(mrvtest::ReadFile(Ini()).find("fullscreen = 1"), std::string::npos) << mrvtest::ReadFile(Ini()) << log;
}

TEST_F(MenuWindow, KeysAndClicksChangeSettingsAndReachTheGame) {
  const int code = Run("", Script(), 300);
  const std::string log = Log();
  EXPECT_EQ(code, 0) << log;
  EXPECT_NE(log.find("[mrv-gpu] window closed"), std::string::npos) << "QUIT GAME ends mrv-gpu\n" << log;

  // The menu's state, as the game reads it, around each key.
  EXPECT_TRUE(PressedBetween(kCross, 20, 32)) << log;
  EXPECT_FALSE(OpenAt(32));
  EXPECT_TRUE(OpenAt(45)) << log;
  EXPECT_FALSE(PressedBetween(kCross, 41, 50)) << "the pad must be neutral while the menu is open";
  EXPECT_FALSE(OpenAt(55));
  EXPECT_TRUE(OpenAt(62));
  EXPECT_FALSE(OpenAt(70));
  EXPECT_TRUE(OpenAt(78));

  // Live values reach the game at once; the restart request stays.
  EXPECT_EQ(seen_.settings[94].frame_us, 16666);
  EXPECT_EQ(seen_.settings[100].frame_us, 33333) << log;
  EXPECT_EQ(seen_.settings[143].master, 100);
  EXPECT_EQ(seen_.settings[149].master, 95) << log;
  EXPECT_EQ(seen_.settings[234].restart, 0u);
  EXPECT_EQ(seen_.settings[244].restart, 1u) << log;
  EXPECT_NE(log.find("[mrv-gpu] menu: restart: asking the game to restart"), std::string::npos) << log;

  // QUIT GAME saved the settings first.
  const std::string file = mrvtest::ReadFile(Ini());
  for (const char* line : {"fps_limit = 30", "movies = 0", "master = 95",
                           "game_dir = /tmp/g", "mode = fps"}) {
    EXPECT_NE(file.find(line), std::string::npos) << line << "\n" << file << log;
  }
}

// A key held down while the menu opens acts only after its release: Esc held for 1.5 s opens
// the menu and its repeats do not close it; Q held across F1 does not switch the tab (else
// Right would step the debug tab's first row, the overlay).
TEST_F(MenuWindow, KeysHeldAcrossTheOpeningActOnlyAfterTheirRelease) {
  const int code = Run("", "20:KEY:Escape:90,130:KEY:Escape,150:KEY:q:90,160:KEY:F1,250:KEY:Right,260:KEY:F1", 280);
  const std::string log = Log();
  EXPECT_EQ(code, 0) << log;
  for (uint32_t v : {25u, 60u, 100u, 125u}) EXPECT_TRUE(OpenAt(v)) << v << "\n" << log;
  EXPECT_FALSE(OpenAt(140)) << log;
  EXPECT_TRUE(OpenAt(240)) << log;
  EXPECT_FALSE(OpenAt(270)) << log;
  EXPECT_EQ(mrvtest::ReadFile(Ini()).find("mode = fps"), std::string::npos) << mrvtest::ReadFile(Ini()) << log;
}

// Enter held on CONTINUE closes the menu on its press; while it stays down (its repeats
// start after about 0.66 s) the game sees no START; pressed anew, it does.
TEST_F(MenuWindow, KeyHeldAcrossTheClosingReachesTheGameOnlyAfterItsRelease) {
  std::string input = "20:KEY:F1,28:KEY:q,34:KEY:q";  // the info tab: six rows, then the footer
  for (int i = 0; i < 6; ++i) input += "," + std::to_string(40 + 5 * i) + ":KEY:Down";
  input += ",80:KEY:Return:70,170:KEY:Return:6";
  const int code = Run("", input, 190);
  const std::string log = Log();
  EXPECT_EQ(code, 0) << log;
  EXPECT_TRUE(OpenAt(78)) << log;
  EXPECT_FALSE(OpenAt(84)) << "CONTINUE closes the menu\n" << log;
  EXPECT_FALSE(PressedBetween(kStart, 78, 160)) << "Enter held from the menu is no START\n" << log;
  EXPECT_TRUE(PressedBetween(kStart, 170, 180)) << log;
  EXPECT_FALSE(OpenAt(185)) << log;
}

// The game tab's text rows, Game folder (13 rows down) and Disc image below it: Enter, or the
// keypad's Enter, held for 0.67 s (past ImGui's key-repeat delay and into the key's own
// repeats) opens the field and leaves it open; the text typed then is kept by the next Enter.
TEST_F(MenuWindow, EnterHeldOnATextRowOpensTheFieldOnly) {
  std::string input = ToGameFolder();
  input += ",100:KEY:Return:40,150:TYPE:/tmp/g,160:KEY:Return,168:KEY:Down,"
           "176:KEY:KP_Enter:40,226:TYPE:/tmp/i.iso,240:KEY:KP_Enter,250:KEY:F1";
  const int code = Run("", input, 270);
  const std::string log = Log();
  EXPECT_EQ(code, 0) << log;
  EXPECT_FALSE(OpenAt(265)) << log;
  const std::string file = mrvtest::ReadFile(Ini());
  EXPECT_NE(file.find("game_dir = /tmp/g\n"), std::string::npos) << file << log;
  EXPECT_NE(file.find("iso = /tmp/i.iso\n"), std::string::npos) << file << log;
}

// Text typed at once after the Enter that opens Game folder reaches the field: keys that
// arrive with the Enter itself (Q and E among them, which switch no tab), then one a vsync
// while the field has yet to take the keyboard.
TEST_F(MenuWindow, TextTypedRightAfterTheEnterReachesTheField) {
  std::string input = ToGameFolder();
  input += ",100:KEY:Return,100:KEY:slash,100:KEY:q,100:KEY:e,101:TYPE:d/xy,120:KEY:Return,126:KEY:F1";
  const int code = Run("", input, 140);
  const std::string log = Log();
  EXPECT_EQ(code, 0) << log;
  const std::string file = mrvtest::ReadFile(Ini());
  EXPECT_NE(file.find("game_dir = /qed/xy\n"), std::string::npos) << file << log;
}

// F1 closes the menu over an open text field (Game folder, "/tmp/ab" typed): opened again, the
// field is still open with its text and the keyboard, so what is typed at once adds to it and
// Enter keeps the whole.
TEST_F(MenuWindow, TextFieldOutlivesClosingTheMenu) {
  std::string input = ToGameFolder();
  input += ",100:KEY:Return,110:TYPE:/tmp/ab,130:KEY:F1,150:KEY:F1,152:TYPE:cd,170:KEY:Return,180:KEY:F1";
  const int code = Run("", input, 200);
  const std::string log = Log();
  EXPECT_EQ(code, 0) << log;
  EXPECT_FALSE(OpenAt(140)) << log;
  EXPECT_TRUE(OpenAt(160)) << log;
  const std::string file = mrvtest::ReadFile(Ini());
  EXPECT_NE(file.find("game_dir = /tmp/abcd\n"), std::string::npos) << file << log;
}

// K, Cross's key, captured for Triangle (the controls tab's eleventh row, the grid's third):
// the player is told, in amber under Triangle's row, that Cross lost it; the list scrolls so
// that the line shows. No amber shows in the list before.
TEST_F(MenuWindow, KeyTakenFromAnotherActionIsTold) {
  for (uint32_t v : {72u, 95u}) grabs_[v];
  std::string input = "20:KEY:F1,24:KEY:e,28:KEY:e,32:KEY:e";
  for (int i = 0; i < 11; ++i) input += "," + std::to_string(36 + 3 * i) + ":KEY:Down";
  input += ",75:KEY:Return,80:KEY:k,100:KEY:F1";
  const int code = Run("", input, 110);
  const std::string log = Log();
  EXPECT_EQ(code, 0) << log;
  EXPECT_NE(log.find("menu: bind: key K -> TRIANGLE"), std::string::npos) << log;
  mrvtest::KeepScreen(grabs_[95], "key_taken");
  EXPECT_EQ(AmberInTheList(72), 0);
  EXPECT_GT(AmberInTheList(95), 150) << "the note under the row";
}

// A refused text in Game folder, the lowest row in view with rows below it: its reason shows
// whole from the first frame that shows it, never cut by the list's edge (which it was for a
// frame, or for as long as the game sent no vsync, before the list had scrolled).
TEST_F(MenuWindow, RefusalReasonNeverShowsCut) {
  for (uint32_t v = 119; v < 128; ++v) grabs_[v];
  std::string input = ToGameFolder();
  input += ",100:KEY:Return,105:TYPE:/a #b,120:KEY:Return,140:KEY:F1";
  const int code = Run("", input, 150);
  const std::string log = Log();
  EXPECT_EQ(code, 0) << log;
  const int whole = AmberInTheList(127);
  EXPECT_GT(whole, 150) << "the reason shows";
  for (uint32_t v = 119; v < 127; ++v) {
    const int shown = AmberInTheList(v);
    mrvtest::KeepScreen(grabs_[v], "refusal_" + std::to_string(v));
    EXPECT_TRUE(shown == 0 || shown >= whole - 10) << "vsync " << v << ": " << shown << " of " << whole << " amber pixels";
  }
}

// A text settings.ini cannot keep (" #", a blank at an end) is not stored, and the field stays
// open with the reason under it: the player mends the text there and Enter keeps it.
TEST_F(MenuWindow, RefusedTextKeepsTheFieldOpenWithTheReason) {
  for (uint32_t v : {138u, 150u, 175u}) grabs_[v];
  std::string input = ToGameFolder();
  input += ",100:KEY:Return,110:TYPE:/home/me/My Games #2,140:KEY:Return,"   // Game folder
           "160:KEY:BackSpace,164:KEY:BackSpace,168:KEY:BackSpace,180:KEY:Return,"
           "188:KEY:Down,196:KEY:Return,204:TYPE:/tmp/a.iso ,222:KEY:Return,"  // Disc image
           "236:KEY:BackSpace,244:KEY:Return,252:KEY:F1";
  const int code = Run("", input, 270);
  const std::string log = Log();
  EXPECT_EQ(code, 0) << log;
  EXPECT_NE(log.find("not storing game.game_dir: settings.ini reads \" #\""), std::string::npos) << log;
  EXPECT_NE(log.find("not storing game.iso: settings.ini drops blanks"), std::string::npos) << log;
  const std::string file = mrvtest::ReadFile(Ini());
  EXPECT_NE(file.find("game_dir = /home/me/My Games\n"), std::string::npos) << file << log;
  EXPECT_NE(file.find("iso = /tmp/a.iso\n"), std::string::npos) << file << log;
  mrvtest::KeepScreen(grabs_[138], "refused_typed");
  mrvtest::KeepScreen(grabs_[150], "refused_reason");
  mrvtest::KeepScreen(grabs_[175], "refused_mended");
  // The reason is amber text in the row list (the left 640 pixels of the 1024 x 896 window,
  // centred on the screen, above the footer); no other amber shows there while the list is
  // scrolled down to the game files (the notes of the disabled rows are above).
  EXPECT_EQ(AmberInTheList(138), 0) << "typed, not yet refused";
  EXPECT_GT(AmberInTheList(150), 150) << "refused: the reason shows";
  EXPECT_EQ(AmberInTheList(175), 0) << "mended: the reason is gone";
}

// A left click on nothing, between the row list and the description, at the height of the
// Master volume row: the focused row (Play movies, the game tab's second) stays highlighted
// and keeps the focus, so Enter switches it and Up moves on to FPS limit, which Right steps.
// Such a click closes an open text field (Game folder) unstored and leaves its row focused, so
// Enter opens the field again.
TEST_F(MenuWindow, ClickOnNothingKeepsTheFocusedRow) {
  for (uint32_t v : {39u, 46u}) grabs_[v];
  std::string input = "20:KEY:F1,26:KEY:e,32:KEY:e,36:KEY:Down,40:CLICK:615:665,48:KEY:Return,54:KEY:Up,"
                      "60:KEY:Right";
  for (int i = 0; i < 13; ++i) input += "," + std::to_string(66 + 4 * i) + ":KEY:Down";
  input += ",120:KEY:Return,126:TYPE:ab,134:CLICK:615:665,142:KEY:Return,146:TYPE:/x,154:KEY:Return,160:KEY:F1";
  const int code = Run("", input, 180);
  const std::string log = Log();
  EXPECT_EQ(code, 0) << log;
  mrvtest::KeepScreen(grabs_[39], "click_before");
  mrvtest::KeepScreen(grabs_[46], "click_after");
  EXPECT_GE(HotRowTop(39), 0);
  EXPECT_EQ(HotRowTop(46), HotRowTop(39)) << "the same row is highlighted after the click";
  const std::string file = mrvtest::ReadFile(Ini());
  EXPECT_NE(file.find("movies = 0\n"), std::string::npos) << file << log;
  EXPECT_NE(file.find("fps_limit = 30\n"), std::string::npos) << file << log;
  EXPECT_NE(file.find("game_dir = /x\n"), std::string::npos) << file << log;
  EXPECT_EQ(file.find("master"), std::string::npos) << file << log;
}

// A click on a row (Master volume, the game tab's ninth, at 100: the click wraps it to 0)
// gives it the focus, shown whatever the pointer does next, and Enter, then the pad's confirm
// button, act on it (5, then 10).
TEST_F(MenuWindow, ClickedRowTakesEnterAndThePad) {
  grabs_[50];
  const int code = Run("[debug]\ninput_test = 58:BUTTON:south:1\n",
                       "20:KEY:F1,26:KEY:e,32:KEY:e,40:CLICK:200:665,46:MOVE:1000:880,52:KEY:Return,66:KEY:F1", 80);
  const std::string log = Log();
  EXPECT_EQ(code, 0) << log;
  EXPECT_EQ(seen_.settings[38].master, 100) << log;
  EXPECT_EQ(seen_.settings[48].master, 0) << log;
  EXPECT_EQ(seen_.settings[56].master, 5) << "Enter after the click\n" << log;
  EXPECT_EQ(seen_.settings[64].master, 10) << "the pad's confirm after the click\n" << log;
  mrvtest::KeepScreen(grabs_[50], "clicked_row");
  EXPECT_EQ(HotRowTop(50), 741) << "the clicked row (y 741 to 788 of the screen) stays highlighted";
}

// A pointer moved onto a row (Master volume, the game tab's ninth, at 100) gives it the focus:
// it alone is highlighted, Enter acts on it (wrapping it to 0), then the pad's confirm button
// (5). The game tab's first row, FPS limit, which had the focus, is left as it was.
TEST_F(MenuWindow, PointerMovedOntoARowTakesEnterAndThePad) {
  grabs_[50];
  const int code = Run("[debug]\ninput_test = 58:BUTTON:south:1\n",
                       "20:KEY:F1,26:KEY:e,32:KEY:e,40:MOVE:200:665,46:KEY:Return,66:KEY:F1", 80);
  const std::string log = Log();
  EXPECT_EQ(code, 0) << log;
  EXPECT_EQ(seen_.settings[38].master, 100) << log;
  EXPECT_EQ(seen_.settings[56].master, 0) << "Enter on the row under the pointer\n" << log;
  EXPECT_EQ(seen_.settings[64].master, 5) << "the pad's confirm on it\n" << log;
  EXPECT_EQ(seen_.settings[64].frame_us, 16666) << "FPS limit is untouched\n" << log;
  mrvtest::KeepScreen(grabs_[50], "pointer_row");
  EXPECT_EQ(HotRowTops(50), std::vector<int>{741}) << "only the row under the pointer (y 741 to 788) is highlighted";
}

// The pointer resting over a row of the display tab (Aspect ratio) while F1 opens the menu
// takes nothing: the first row, which has the focus, alone is highlighted and described (its
// description stays as it is once the pointer has gone from the menu, where the row under a
// resting pointer had won), and Enter acts on it (the preset, Original to Original + CRT,
// which keeps the aspect at 4:3).
TEST_F(MenuWindow, PointerRestingWhenTheMenuOpensTakesNothing) {
  for (uint32_t v : {34u, 44u}) grabs_[v];
  const int code = Run("", "5:MOVE:200:511,20:KEY:F1,38:MOVE:1010:880,48:KEY:Return,56:KEY:F1", 70);
  const std::string log = Log();
  EXPECT_EQ(code, 0) << log;
  mrvtest::KeepScreen(grabs_[34], "pointer_resting");
  mrvtest::KeepScreen(grabs_[44], "pointer_gone");
  EXPECT_EQ(HotRowTops(34), std::vector<int>{318}) << "the first row (y 318 to 365) alone looks selected";
  EXPECT_EQ(HotRowTops(44), std::vector<int>{318});
  // The texts differ in thousands of pixels; the same text in a few edge pixels, where the
  // game's picture shows through the panel.
  const std::vector<bool> resting = DescriptionText(34), gone = DescriptionText(44);
  ASSERT_EQ(resting.size(), gone.size());
  size_t differ = 0;
  for (size_t i = 0; i < resting.size(); ++i) differ += resting[i] != gone[i];
  EXPECT_GT(std::count(resting.begin(), resting.end(), true), 2000) << "a description shows";
  EXPECT_LT(differ, 40u) << "the focused row's description, not the resting pointer's row's";
  const std::string file = mrvtest::ReadFile(Ini());
  EXPECT_NE(file.find("crt = consumer"), std::string::npos) << file << log;
  EXPECT_NE(file.find("aspect = 4:3"), std::string::npos) << file << log;
}

// Presses that come together, within one frame of the menu, each count: two E together move
// two tabs (to the game tab, whose FPS limit Right then steps to 30), seven Downs together
// seven rows (to Master volume, which Left steps to 95; on Play movies it would switch the
// movies off), six more together six rows while the list scrolls (to Game folder, which
// Enter opens), four Q together four tabs back (to the info tab, whose overlay row Right then
// steps to fps).
TEST_F(MenuWindow, PressesWithinOneFrameEachCount) {
  std::string input = "20:KEY:F1,26:KEY:e,26:KEY:e,34:KEY:Right";
  for (int i = 0; i < 7; ++i) input += ",40:KEY:Down";
  input += ",56:KEY:Left";
  for (int i = 0; i < 6; ++i) input += ",62:KEY:Down";
  input += ",80:KEY:Return,90:TYPE:/x,100:KEY:Return,106:KEY:q,106:KEY:q,106:KEY:q,106:KEY:q,118:KEY:Right,124:KEY:F1";
  const int code = Run("", input, 134);
  const std::string log = Log();
  EXPECT_EQ(code, 0) << log;
  EXPECT_EQ(seen_.settings[40].frame_us, 33333) << log;
  EXPECT_EQ(seen_.settings[60].master, 95) << log;
  const std::string file = mrvtest::ReadFile(Ini());
  EXPECT_EQ(file.find("movies"), std::string::npos) << file << log;
  EXPECT_NE(file.find("game_dir = /x\n"), std::string::npos) << file << log;
  EXPECT_NE(file.find("mode = fps"), std::string::npos) << file << log;
}

// Enter on Game folder, then at once six Backspaces and "XY": the edit keys wait with the
// characters, in order, until the field has taken the keyboard, and the field opens with its
// caret at the end of the path, nothing selected: the path loses its last six characters to
// XY.
TEST_F(MenuWindow, EditKeysTypedRightAfterTheEnterReachTheField) {
  std::string input = ToGameFolder();
  input += ",100:KEY:Return";
  for (int i = 0; i < 6; ++i) input += ",100:KEY:BackSpace";
  input += ",100:KEY:X,100:KEY:Y,130:KEY:Return,136:KEY:F1";
  const int code = Run("[game]\ngame_dir = /home/me/games/morvane\n", input, 150);
  const std::string log = Log();
  EXPECT_EQ(code, 0) << log;
  const std::string file = mrvtest::ReadFile(Ini());
  EXPECT_NE(file.find("game_dir = /home/me/games/mXY\n"), std::string::npos) << file << log;
}

// The window made wide and low (1900 x 448), the list scrolled down to Memory card folder by
// the keys, then made 1920 x 1080: the focused row is scrolled into view and highlighted
// (the window overhangs the screen's right edge, the rows do not). The pointer is away,
// beside the menu.
TEST_F(MenuWindow, ResizeKeepsTheFocusedRowInView) {
  for (uint32_t v : {96u, 120u}) grabs_[v];
  std::string input = "10:RESIZE:1900:448,20:KEY:F1,26:KEY:e,32:KEY:e";
  for (int i = 0; i < 12; ++i) input += "," + std::to_string(38 + 4 * i) + ":KEY:Down";
  input += ",90:MOVE:5:5,100:RESIZE:1920:1080";
  const int code = Run("", input, 130);
  const std::string log = Log();
  EXPECT_EQ(code, 0) << log;
  mrvtest::KeepScreen(grabs_[120], "resized_focus");
  EXPECT_TRUE(AnyHotRow(96)) << "the focused row shows before the resize";
  EXPECT_TRUE(AnyHotRow(120)) << "the focused row shows after the resize";
}

// Keys typed into a text field stay there: Q and E switch no tab, a right click and Esc do
// not close the menu (Esc leaves the field, storing nothing). Left by Esc or Enter, the field
// hands the focus back to its row, so Enter opens it again at once.
TEST_F(MenuWindow, TextFieldKeepsTheMenusKeysAndHandsTheFocusBack) {
  const int code = Run("",
                       "20:KEY:F1,30:KEY:q,40:KEY:Down,48:KEY:Return,56:TYPE:qe,62:CLICK:512:448:3,"
                       "70:KEY:Escape,80:KEY:Return,88:TYPE:/tmp/shots,102:KEY:Return,"
                       "110:KEY:Return,118:KEY:End,122:TYPE:2,128:KEY:Return,136:KEY:F1",
                       150);
  const std::string log = Log();
  EXPECT_EQ(code, 0) << log;
  for (uint32_t v : {25u, 60u, 66u, 76u, 108u, 132u}) EXPECT_TRUE(OpenAt(v)) << v << "\n" << log;
  EXPECT_FALSE(OpenAt(145)) << log;
  const std::string file = mrvtest::ReadFile(Ini());
  EXPECT_NE(file.find("screenshot_dir = /tmp/shots2\n"), std::string::npos) << file << log;
}

// The README's page shots (debug.menu_test = 20:30, then mrv-gamesim --scene demo --vsyncs
// 260) come out the same wherever the X pointer lies: once on the row in the middle of the
// window, once at its top-left corner, over nothing. The six tab pages are the same byte for
// byte; the overlay page is not compared, as it shows the frame times its run measured.
TEST_F(MenuWindow, PageShotsAreTheSameWhereverThePointerIs) {
  std::ofstream(Ini()) << "[debug]\nmenu_test = 20:30\nmenu_test_dir = " << dir_.Path() << "\n";
  const char* kPages[] = {"menu_0_display.png", "menu_1_renderer.png", "menu_2_game.png",
                          "menu_3_controls.png", "menu_4_info.png", "menu_5_debug.png"};
  std::vector<std::string> first;
  for (const char* pointer : {"5:MOVE:512:448", "5:MOVE:2:2"}) {
    for (const char* page : kPages) std::remove(dir_.File(page).c_str());
    const mrvtest::RunResult run = mrvtest::RunGamesim(
        {"--scene", "demo", "--vsyncs", "260", "--input", pointer},
        {{"MRV_CONFIG", Ini()}, {"HOME", dir_.Path()}, {"LOCALAPPDATA", dir_.Path()}, {"SDL_AUDIODRIVER", "dummy"}});
    ASSERT_EQ(run.code, 0) << run.output;
    for (size_t i = 0; i < std::size(kPages); ++i) {
      const std::string bytes = mrvtest::ReadFile(dir_.File(kPages[i]));
      ASSERT_FALSE(bytes.empty()) << kPages[i] << "\n" << run.output;
      if (first.size() < std::size(kPages)) {
        first.push_back(bytes);
      } else {
        EXPECT_TRUE(bytes == first[i]) << kPages[i] << " differs with the pointer at " << pointer;
      }
    }
  }
}

}  // namespace
