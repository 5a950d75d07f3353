// mrv-gpu in a window under a private X server, driven through the demo scene by the
// game's side of the stream: the picture on screen has the size the display settings give
// it, with and without the CRT filter.
#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/game/demo_play.h"
#include "platform/game/game_session.h"
#include "platform/game/native_scene.h"
#include "platform/os/shared_word.h"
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

// mrv-gpu in a 1920 x 1080 X screen with these settings, played `run` by the game's side;
// the screen once it has handled every vsync, and its log.
void RunInWindow(const std::string& settings, const mrvgame::demo::Run& run, const mrvtest::TempDir& dir,
                 mrvtest::ScreenImage* screen, std::string* log) {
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
  ASSERT_TRUE(mrvgame::demo::Play(game, run));
  // Once mrv-gpu has handled every vsync, the window shows the last frame it presented.
  for (int i = 0; i < 6000 && mrvos::LoadAcquire(&game.Header()->renderer_vsync) < run.vsyncs; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(mrvos::LoadAcquire(&game.Header()->renderer_vsync), run.vsyncs);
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
  RunInWindow(std::string("[display]\n") + c.settings, {.vsyncs = kVsyncs, .paced = true, .tone = false}, dir,
              &screen, &log);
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
  RunInWindow(settings, run, dir, &screen, &log);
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

INSTANTIATE_TEST_SUITE_P(
    Settings, GamesimWindow,
    ::testing::Values(Case{"fit_4_3", "aspect = 4:3\n", 1024, 768},
                      Case{"integer_16_9", "aspect = 16:9\nscale_mode = integer\n", 796, 448},
                      Case{"stretch_crt", "aspect = stretch\ncrt = trinitron\n", 1024, 896}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
