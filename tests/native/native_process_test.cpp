// mrv-gpu with the native renderer on, driven by the native scene headless with the
// validation layers: every vsync composites without a validation message, and the
// renderer reports its set-up.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/game/demo_play.h"
#include "platform/game/game_session.h"
#include "platform/game/native_scene.h"
#include "temp_dir.h"

namespace {

using namespace mrvgame;

TEST(NativeProcess, SceneCompositesWithoutValidationMessages) {
  mrvtest::TempDir dir;
  std::ofstream(dir.File("settings.ini")) << "[renderer]\nnative = 1\n[debug]\nvulkan_validation = 1\n";
  LaunchOptions o;
  o.gpu_path = MRV_GPU_PATH;
  o.headless = true;
  o.env = {"MRV_CONFIG=" + dir.File("settings.ini")};
  o.stderr_path = dir.File("gpu.log");
  GameSession game;
  std::string error;
  ASSERT_TRUE(game.Create(&error)) << error;
  ASSERT_TRUE(game.Start(o, &error)) << error;
  ASSERT_EQ(game.WaitReady(), kGpuStatusReady) << mrvtest::ReadFile(o.stderr_path);
  demo::Run run;
  run.vsyncs = 4;
  run.paced = false;
  run.tone = false;
  run.send_frame = demo::SendNativeFrame;
  ASSERT_TRUE(demo::Play(game, run));
  ASSERT_TRUE(game.Send(kGpuMsgQuit, 0, 0));
  EXPECT_EQ(game.WaitExit(), 0);

  const std::string log = mrvtest::ReadFile(o.stderr_path);
  EXPECT_NE(log.find("[native] on: set-0 strip batches, scale 2x, live on"), std::string::npos) << log;
  // The first composite picks where its streamed buffers live.
  EXPECT_NE(log.find("[native] host-visible VRAM heap"), std::string::npos) << log;
  EXPECT_EQ(log.find("validation"), std::string::npos) << log;
  EXPECT_EQ(log.find("could not"), std::string::npos) << log;
}

}  // namespace
