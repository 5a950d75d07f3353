// mrv-gpu in a window under a private X server, driven through the demo scene by the
// game's side of the stream: the picture on screen has the size the display settings give
// it, with and without the CRT filter.
#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/game/demo_play.h"
#include "platform/game/effects_scene.h"
#include "platform/game/game_session.h"
#include "platform/game/hostile_scene.h"
#include "platform/game/native_scene.h"
#include "platform/os/shared_word.h"
#include "tests/game/process_watch.h"
#include "png_file.h"
#include "screen_image.h"
#include "temp_dir.h"
#include "xvfb_display.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

constexpr uint32_t kVsyncs = 48;

struct Case {
  const char* name;
  const char* settings;
  int width, height;  // the picture in the 1024 x 896 window
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// mrv-gpu in a 1920 x 1080 X screen with these settings, played `vsyncs` vsyncs by `play`;
// the screen once it has handled every vsync, and its log.
void RunInWindow(const std::string& settings, uint32_t vsyncs, const std::function<bool(mrvgame::GameSession&)>& play,
                 const mrvtest::TempDir& dir, mrvtest::ScreenImage* screen, std::string* log) {
  mrvtest::XvfbDisplay xvfb;
  ASSERT_TRUE(xvfb.Start(1920, 1080)) << "Xvfb did not start";
  std::ofstream(dir.File("settings.ini")) << settings;

  mrvgame::GameSession game;
  std::string error;
  ASSERT_TRUE(game.Create(&error)) << error;
  // A failed check must not leave mrv-gpu running behind the test.
  struct EndGpu {
    mrvgame::GameSession& game;
    ~EndGpu() {
      if (game.GpuPid() > 0 && game.Alive()) {
        kill(game.GpuPid(), SIGKILL);
        game.WaitExitFor(5000);
      }
    }
  } end_gpu{game};
  mrvgame::LaunchOptions launch;
  launch.gpu_path = MRV_GPU_PATH;
  launch.env = {"MRV_CONFIG=" + dir.File("settings.ini"), "LOCALAPPDATA=" + dir.Path(),
                "SDL_AUDIODRIVER=dummy"};
  launch.stderr_path = dir.File("gpu.log");
  ASSERT_TRUE(game.Start(launch, &error)) << error;
  ASSERT_EQ(game.WaitReady(), kGpuStatusReady) << ReadAll(dir.File("gpu.log"));
  ASSERT_TRUE(play(game));
  // Once mrv-gpu has handled every vsync, the window shows the last frame it presented.
  ASSERT_TRUE(mrvtest::WaitForVsyncDone(game, vsyncs, mrvtest::kStallMs)) << ReadAll(dir.File("gpu.log"));
  ASSERT_EQ(mrvos::LoadAcquire(&game.Header()->renderer_vsync), vsyncs);
  *screen = mrvtest::GrabScreen(xvfb.Name(), 0, 0, 1920, 1080);
  ASSERT_TRUE(game.Send(kGpuMsgQuit, 0, 0));
  ASSERT_EQ(game.WaitExit(), 0) << ReadAll(dir.File("gpu.log"));
  *log = ReadAll(dir.File("gpu.log"));
}

class GamesimWindow : public ::testing::TestWithParam<Case> {};

TEST_P(GamesimWindow, DemoPictureHasThePlacedSize) {
  const Case& c = GetParam();
  mrvtest::TempDir dir;
  mrvtest::ScreenImage screen;
  std::string log;
  const mrvgame::demo::Run run{.vsyncs = kVsyncs, .paced = true, .tone = false};
  RunInWindow(std::string("[display]\n") + c.settings, run.vsyncs,
              [&](mrvgame::GameSession& game) { return mrvgame::demo::Play(game, run); }, dir, &screen, &log);
  if (HasFatalFailure()) return;
  EXPECT_NE(log.find("[mrv-gpu] window: present mailbox"), std::string::npos) << log;
  EXPECT_NE(log.find("), windowed, SSAA 1x"), std::string::npos) << log;
  ASSERT_FALSE(screen.pixels.empty());
  const mrvtest::LitRect box = mrvtest::LitBox(screen);
  EXPECT_EQ(box.w, c.width) << log;
  EXPECT_EQ(box.h, c.height) << log;
}

TEST(GamesimWindowNative, LiveImageIsPresentedAndScreenshotsHaveItsResolution) {
  // The native scene at scale 2 in 16:9: the live image is 2 x (512 + 2 x 86) by 2 x 448 and
  // fills the 2736:1536 frame (1024 x 574 in the window), its native floor reaching into the
  // side margins, where the GS's own picture would be pillarboxed in the 4:3 part. A
  // screenshot taken through the menu's hook is at the live image's height.
  mrvtest::TempDir dir;
  const std::string shot = dir.File("shot.png");
  const std::string settings = "[renderer]\nnative = 1\nnative_scale = 2\n[display]\nwidescreen = 1\n"
                               "[debug]\nmenu_test_set = 10:SHOT=" + shot + "\n";
  mrvgame::demo::Run run{.vsyncs = 20, .paced = true, .tone = false,
                         .send_frame = mrvgame::demo::SendNativeSceneFrame,
                         .shown = mrvgame::demo::NativeSceneShown};
  mrvtest::ScreenImage screen;
  std::string log;
  RunInWindow(settings, run.vsyncs, [&](mrvgame::GameSession& game) { return mrvgame::demo::Play(game, run); }, dir,
              &screen, &log);
  if (HasFatalFailure()) return;
  ASSERT_FALSE(screen.pixels.empty());
  const mrvtest::LitRect box = mrvtest::LitBox(screen);
  EXPECT_EQ(box.w, 1024) << log;
  EXPECT_EQ(box.h, 574) << log;
  mrvtest::Png png;
  ASSERT_TRUE(mrvtest::ReadPng(shot, &png)) << log;
  EXPECT_EQ(png.height, 896);
  EXPECT_EQ(png.width, 896 * 2736 / 1536);
}

// The effects scene in 16:9 at scale 2, up to a vsync whose post effect is refused with no
// composite held: the window shows one picture, the GS's frame (effect and all, redrawn where
// the effect left the native geometry showing) pillarboxed in the 4:3 part (766 x 574 of the
// 1024 x 574 frame); a diagnostic shot of that vsync writes the live image without margins.
// The GS picture beside margins of the redraw without the effect made a seam down both 4:3
// edges.
struct RefusalCase {
  const char* name;
  const char* settings;  // besides the native renderer at scale 2, 16:9 and the shot
  uint32_t vsyncs;       // the last one is refused with nothing held
  bool hostile;          // the hostile scene's native-refused-post, else the effects scene
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class GamesimWindowRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(GamesimWindowRefusal, ARefusedEffectWithNothingHeldIsOnePicture) {
  const RefusalCase& c = GetParam();
  mrvtest::TempDir dir;
  const std::string settings = std::string("[renderer]\nnative_scale = 2\n[display]\nwidescreen = 1\n[debug]\n") +
                               "native_shot = " + std::to_string(c.vsyncs) + "\nnative_dir = " + dir.File("shots") +
                               "\n" + c.settings;
  const mrvgame::demo::Run run{.vsyncs = c.vsyncs, .paced = false, .tone = false,
                               .send_frame = mrvgame::effects::SendEffectsFrame};
  mrvtest::ScreenImage screen;
  std::string log;
  RunInWindow(settings, c.vsyncs,
              [&](mrvgame::GameSession& game) {
                if (!c.hostile) return mrvgame::demo::Play(game, run);
                return mrvgame::hostile::Play(game, mrvgame::hostile::FindCase("native-refused-post"), c.vsyncs, false);
              },
              dir, &screen, &log);
  if (HasFatalFailure()) return;
  char refused[48];
  std::snprintf(refused, sizeof refused, "vsync %u: 27 batches", c.vsyncs);
  ASSERT_NE(log.find(refused), std::string::npos) << log;
  EXPECT_NE(log.find("NOT replayable"), std::string::npos) << log;
  ASSERT_FALSE(screen.pixels.empty());
  mrvtest::KeepScreen(screen, std::string("refusal_") + c.name);
  const mrvtest::LitRect box = mrvtest::LitBox(screen);
  EXPECT_EQ(box.w, 766) << log;
  EXPECT_EQ(box.h, 574) << log;
  char view[64];
  std::snprintf(view, sizeof view, "/native_%06u_live_2x.png", c.vsyncs);
  mrvtest::Png live, wide;
  ASSERT_TRUE(mrvtest::ReadPng(dir.File("shots") + view, &live)) << log;
  EXPECT_EQ(live.width, 1024);
  std::snprintf(view, sizeof view, "/native_%06u_live_wide_1x.png", c.vsyncs);
  EXPECT_FALSE(mrvtest::ReadPng(dir.File("shots") + view, &wide));
}

INSTANTIATE_TEST_SUITE_P(
    Vsyncs, GamesimWindowRefusal,
    ::testing::Values(RefusalCase{"first_vsync", "[renderer]\nnative = 1\n", 1, false},
                      // Switched on at vsync 20; vsync 21 captures nothing yet.
                      RefusalCase{"after_switching_on",
                                  "menu_test_set = 20:renderer.native=1\n[renderer]\nnative = 0\n", 22, false},
                      // Refused from vsync 41 on: the last good composite is held for a few
                      // vsyncs only.
                      RefusalCase{"past_the_hold", "[renderer]\nnative = 1\n", 50, true}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Settings, GamesimWindow,
    ::testing::Values(Case{"fit_4_3", "aspect = 4:3\n", 1024, 768},
                      Case{"integer_16_9", "aspect = 16:9\nscale_mode = integer\n", 796, 448},
                      Case{"stretch_crt", "aspect = stretch\ncrt = trinitron\n", 1024, 896}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
