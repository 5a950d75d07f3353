// mrv-gpu in a window under a private X server, started on a mapping of this process with
// the demo's display set-up and textures, so a test plays a scene's frames itself and grabs
// what the window shows once mrv-gpu has handled them. The rebuilt UI is switched by the
// test's settings script.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/gpu_shm.h"
#include "platform/game/demo_scene.h"
#include "platform/game/game_session.h"
#include "tests/game/process_watch.h"
#include "platform/os/shared_word.h"
#include "png_file.h"
#include "screen_image.h"
#include "temp_dir.h"
#include "xvfb_display.h"

namespace uitest {

constexpr int kScreenW = 2560, kScreenH = 1700;

struct Box {
  float x0, y0, x1, y1;
  bool Contains(float x, float y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
  Box Grown(float d) const { return {x0 - d, y0 - d, x1 + d, y1 + d}; }
};

// The bounding box of every pixel that is not black: the game picture.
inline Box Lit(const mrvtest::ScreenImage& s) {
  Box b{1e9f, 1e9f, -1, -1};
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      if (!s.At(x, y)) continue;
      b = {std::min(b.x0, float(x)), std::min(b.y0, float(y)), std::max(b.x1, x + 1.0f), std::max(b.y1, y + 1.0f)};
    }
  }
  return b;
}

class UiWindowTest : public ::testing::Test {
protected:
  // script: the debug.menu_test_set of mrv-gpu's settings; settings: more INI lines.
  void Start(const std::string& script, const std::string& settings = "") {
    ASSERT_TRUE(xvfb_.Start(kScreenW, kScreenH)) << "Xvfb did not start";
    std::ofstream(dir_.File("settings.ini")) << settings << "[debug]\nmenu_test_set = " << script << "\n";
    std::string error;
    ASSERT_TRUE(game_.Create(&error)) << error;
    mrvgame::LaunchOptions launch;
    launch.gpu_path = MRV_GPU_PATH;
    launch.env = {"MRV_CONFIG=" + dir_.File("settings.ini"), "LOCALAPPDATA=" + dir_.Path(), "SDL_AUDIODRIVER=dummy"};
    launch.stderr_path = dir_.File("gpu.log");
    ASSERT_TRUE(game_.Start(launch, &error)) << error;
    ASSERT_EQ(game_.WaitReady(), kGpuStatusReady) << Log();
    for (const auto& [offset, value] : mrvgame::demo::DisplaySetup()) {
      ASSERT_TRUE(game_.Send(kGpuMsgPrivReg, offset, 0, &value, sizeof value));
    }
    const mrvgame::GifPacket textures = mrvgame::demo::TextureUploads();
    ASSERT_TRUE(game_.Send(kGpuMsgGif, 3, 0, textures.Bytes().data(), textures.Size()));
  }
  std::string Log() { return mrvtest::ReadFile(dir_.File("gpu.log")); }

  // Shows frame n's buffer and ends the frame as vsync `vsync`.
  void EndFrame(uint32_t n, uint32_t vsync) {
    const uint64_t dispfb = mrvgame::demo::ShownBuffer(n);
    ASSERT_TRUE(game_.Send(kGpuMsgPrivReg, ParallelGS::priv::kDispfb1, 0, &dispfb, sizeof dispfb));
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
    ASSERT_TRUE(game_.Send(kGpuMsgVsync, vsync, vsync & 1));
    vsync_ = vsync;
  }
  // Waits until mrv-gpu has handled every vsync sent.
  void Handled() {
    mrvtest::WaitForVsyncDone(game_, vsync_, mrvtest::kStallMs);
    EXPECT_EQ(mrvos::LoadAcquire(&game_.Header()->renderer_vsync), vsync_);
  }
  // What the window shows once mrv-gpu has handled every vsync sent.
  mrvtest::ScreenImage Grab() {
    Handled();
    return mrvtest::GrabSettledScreen(xvfb_.Name(), 0, 0, kScreenW, kScreenH);
  }

  // With MRV_TEST_GRABS naming a folder, the grab is written there as <name>.png to look at.
  static void Keep(const mrvtest::ScreenImage& shot, const std::string& name) { mrvtest::KeepScreen(shot, name); }

  mrvtest::XvfbDisplay xvfb_;
  mrvtest::TempDir dir_;
  mrvgame::GameSession game_;
  mrvtest::EndGpuAtExit end_gpu_{game_};  // before the X server goes
  uint32_t vsync_ = 0;
};

}  // namespace uitest
