// The presets row, the binding grid and the performance overlay in a real window under a
// private X server, over the demo scene, driven by scripted keys: what they change in the
// settings and the pad record, and where the overlay shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <map>
#include <thread>

#include "iso_image.h"
#include "platform/game/demo_play.h"
#include "platform/game/demo_scene.h"
#include "platform/game/game_pad.h"
#include "platform/game/game_session.h"
#include "tests/game/process_watch.h"
#include "platform/os/shared_word.h"
#include "screen_image.h"
#include "temp_dir.h"
#include "window_launch.h"
#include "xvfb_display.h"

namespace mrvtest {
namespace {

constexpr int kScreenW = 1280, kScreenH = 1024;

// What the test does at given frames of the demo, on the game's thread: once mrv-gpu has
// handled the vsyncs before the frame, grab the screen or read the pad record.
struct Plan {
  std::string display;
  std::map<uint32_t, ScreenImage> grabs;  // frame -> the screen before it is sent
  std::map<uint32_t, GpuPad> pads;        // frame -> the pad record before it is sent
};
Plan* g_plan = nullptr;

bool SendFrame(mrvgame::GameSession& game, uint32_t n) {
  const bool grab = g_plan->grabs.count(n) != 0, pad = g_plan->pads.count(n) != 0;
  if (grab || pad) {
    // A loaded machine may leave mrv-gpu far behind the unpaced game.
    mrvtest::WaitForVsyncDone(game, n, mrvtest::kStallMs);
    if (pad) mrvgame::WaitPad(game, n, &g_plan->pads[n], 120000);
    if (grab) {
      g_plan->grabs[n] = GrabSettledScreen(g_plan->display, 0, 0, kScreenW, kScreenH);
    }
  }
  for (const mrvgame::demo::PathPacket& pp : mrvgame::demo::FramePackets(n)) {
    if (!game.Send(kGpuMsgGif, pp.path, 0, pp.packet.Bytes().data(), pp.packet.Size())) return false;
  }
  return true;
}

struct Box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  bool Empty() const { return x1 < 0; }
};

// The bounding box of the pixels in rows [top, bottom) that `keep` accepts.
template <typename Keep>
Box Find(const ScreenImage& s, int top, int bottom, Keep keep) {
  Box b;
  for (int y = std::max(top, 0); y < std::min(bottom, s.height); ++y) {
    for (int x = 0; x < s.width; ++x) {
      if (!keep(s.At(x, y))) continue;
      b.x0 = std::min(b.x0, x);
      b.y0 = std::min(b.y0, y);
      b.x1 = std::max(b.x1, x);
      b.y1 = std::max(b.y1, y);
    }
  }
  return b;
}

bool Lit(uint32_t p) { return p != 0; }
bool AccentLike(uint32_t p) {
  const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
  return b >= 200 && g >= 150 && r <= 160 && b - r >= 80;
}

class MenuWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.Start(kScreenW, kScreenH)) << "Xvfb did not start";
    plan_.display = xvfb_.Name();
    g_plan = &plan_;
  }
  void TearDown() override {
    g_plan = nullptr;
  }

  // Plays the demo for `vsyncs` with these settings lines, then quits.
  void Play(const std::string& settings, uint32_t vsyncs) {
    WriteFile(dir_.File("settings.ini"), settings);
    std::string error;
    ASSERT_TRUE(game_.Create(&error)) << error;
    ASSERT_TRUE(game_.Start(WindowLaunch(dir_), &error)) << error;
    ASSERT_EQ(game_.WaitReady(), kGpuStatusReady) << Log();
    ASSERT_TRUE(mrvgame::demo::Play(game_, {.vsyncs = vsyncs, .paced = false, .tone = false,
                                            .send_frame = SendFrame}))
        << Log();
    ASSERT_TRUE(game_.Send(kGpuMsgQuit, 0, 0));
    ASSERT_EQ(mrvtest::WaitExitWhileGoing(game_, mrvtest::kStallMs), 0) << Log();
  }

  std::string Log() const { return ReadBytes(dir_.File("gpu.log")); }
  std::string Settings() const { return ReadBytes(dir_.File("settings.ini")); }

  XvfbDisplay xvfb_;
  TempDir dir_;
  mrvgame::GameSession game_;
  mrvtest::EndGpuAtExit end_gpu_{game_};  // before the X server goes
  Plan plan_;
};

// F10 cycles off, fps, full, off. The rate sits in a small box and the full panel is 420 x
// scale wide, both with their top-right corner 14 x scale in from the display's top-right
// corner: in the 1024 x 896 window (scale 896 / 1080) that is x 1012 and y 12, in the black
// band above the 4:3 picture (64 rows), which is otherwise empty.
TEST_F(MenuWindowTest, OverlayCyclesWithF10) {
  plan_.grabs = {{20, {}}, {60, {}}, {100, {}}, {140, {}}};
  Play("[debug]\ninput_test = 30:KEY:F10:1,70:KEY:F10:1,110:KEY:F10:1\n", 150);
  const ScreenImage& off = plan_.grabs[20];
  ASSERT_FALSE(off.pixels.empty());
  // The window, from the picture it shows: 1024 x 768 with a 64-row band above and below.
  const Box picture = Find(off, 0, off.height, Lit);
  ASSERT_EQ(picture.x1 - picture.x0 + 1, 1024);
  ASSERT_EQ(picture.y1 - picture.y0 + 1, 768);
  const int left = picture.x0, top = picture.y0 - 64;
  const double s = 896.0 / 1080.0;
  auto band = [&](const ScreenImage& shot) {
    Box b = Find(shot, top, top + 64, Lit);
    if (!b.Empty()) {
      b.x0 -= left, b.x1 -= left, b.y0 -= top, b.y1 -= top;
    }
    return b;
  };

  EXPECT_TRUE(band(off).Empty());
  const Box fps = band(plan_.grabs[60]);
  ASSERT_FALSE(fps.Empty());
  EXPECT_NEAR(fps.x1, 1024 - 14 * s, 2);
  EXPECT_NEAR(fps.y0, 14 * s, 2);
  EXPECT_GT(fps.x0, 1024 - 14 * s - 150) << "a small box";
  EXPECT_FALSE(Find(plan_.grabs[60], top, top + 64, AccentLike).Empty()) << "its corner brackets";

  const Box full = band(plan_.grabs[100]);
  ASSERT_FALSE(full.Empty());
  // The panel's corner brackets stand 4 x 0.6 x scale outside it.
  EXPECT_NEAR(full.x1, 1024 - 14 * s + 2, 2);
  EXPECT_NEAR(full.y0, 14 * s - 2, 2);
  EXPECT_NEAR(full.x1 - full.x0, 420 * s + 4, 3);
  EXPECT_NE(plan_.grabs[100].At(left + static_cast<int>(1024 - 200 * s), top + 63), 0u) << "it reaches into the picture";

  EXPECT_TRUE(band(plan_.grabs[140]).Empty());
}

// F10 with the menu open shows the full panel in front of the menu, where the two overlap: the
// panel (420 x scale wide, its top-right corner 14 x scale in from the window's) reaches from
// the black band above the picture down over the menu's window, which starts 74 rows down.
// Below the band, against the open menu without the panel, its rows change thousands of
// pixels there; behind the menu they would change none.
TEST_F(MenuWindowTest, OverlayShowsInFrontOfTheOpenMenu) {
  plan_.grabs = {{10, {}}, {40, {}}, {70, {}}};
  Play("[debug]\ninput_test = 20:KEY:F1:1,45:KEY:F10:1,50:KEY:F10:1\n", 80);
  const ScreenImage& closed = plan_.grabs[10];
  ASSERT_FALSE(closed.pixels.empty());
  const Box picture = Find(closed, 0, closed.height, Lit);
  ASSERT_EQ(picture.x1 - picture.x0 + 1, 1024);
  const int left = picture.x0, top = picture.y0 - 64;
  const double s = 896.0 / 1080.0;
  const int x0 = left + static_cast<int>(1024 - 14 * s - 420 * s) + 4, x1 = left + static_cast<int>(1024 - 14 * s) - 4;
  const ScreenImage& menu = plan_.grabs[40];
  const ScreenImage& panel = plan_.grabs[70];
  KeepScreen(panel, "overlay_over_menu");
  int changed = 0;
  for (int y = top + 80; y < top + 200; ++y) {
    for (int x = x0; x < x1; ++x) {
      const uint32_t a = menu.At(x, y), b = panel.At(x, y);
      for (int c = 0; c < 24; c += 8) {
        if (std::abs(int(a >> c & 0xFF) - int(b >> c & 0xFF)) > 60) {
          ++changed;
          break;
        }
      }
    }
  }
  EXPECT_GT(changed, 2000) << "the panel's rows over the menu";
  EXPECT_NE(Settings().find("mode = full"), std::string::npos) << Settings();
}

// F1 opens the menu on the display tab with the preset row focused; Right steps to the next
// preset, which stores its keys; F1 closes the menu and saves them.
TEST_F(MenuWindowTest, PresetRowAppliesThePreset) {
  Play("[display]\nwindow_scale = 1\n[debug]\ninput_test = 20:KEY:F1:1,40:KEY:Right:1,60:KEY:F1:1\n", 80);
  const std::string settings = Settings();
  EXPECT_NE(settings.find("crt = consumer"), std::string::npos) << settings;
  EXPECT_NE(settings.find("crt_strength = 100"), std::string::npos) << settings;
  EXPECT_NE(Log().find("menu: closed"), std::string::npos) << Log();
}

// On the controls tab the first cell of the grid (Circle's KEY 1, L) is nine rows down:
// Enter starts the capture, F5 answers it. With the menu closed F5 presses Circle in the
// pad record the game reads, and L no longer does.
TEST_F(MenuWindowTest, KeyCapturedInTheGrid) {
  plan_.pads = {{85, {}}, {105, {}}};
  Play("[display]\nwindow_scale = 1\n[debug]\nmenu_test_set = 10:OPEN=1,TAB=3\n"
       "input_test = 30:KEY:Down:1,33:KEY:Down:1,36:KEY:Down:1,39:KEY:Down:1,42:KEY:Down:1,"
       "45:KEY:Down:1,48:KEY:Down:1,51:KEY:Down:1,54:KEY:Down:1,60:KEY:Return:1,63:KEY:F5:1,"
       "70:KEY:F1:1,80:KEY:F5:10,100:KEY:L:10\n",
       120);
  EXPECT_NE(Log().find("menu: bind: key F5 -> CIRCLE"), std::string::npos) << Log();
  EXPECT_NE(Settings().find("F5 = CIRCLE"), std::string::npos) << Settings();
  EXPECT_EQ(plan_.pads[85].buttons, 0x20u) << "F5 presses Circle\n" << Log();
  EXPECT_EQ(plan_.pads[105].buttons, 0u) << "L was replaced";
}

}  // namespace
}  // namespace mrvtest
