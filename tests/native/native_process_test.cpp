// mrv-gpu with the native renderer on, driven by the native and the characters scenes
// headless with the validation layers: every vsync composites without a validation message,
// and the renderer reports its set-up.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/game/characters_scene.h"
#include "platform/game/demo_play.h"
#include "platform/game/game_session.h"
#include "platform/game/native_scene.h"
#include "temp_dir.h"

namespace {

using namespace mrvgame;

// mrv-gpu's log after four vsyncs of a scene with these settings (besides the native
// renderer and validation).
std::string PlayScene(bool (*send_frame)(GameSession&, uint32_t), const std::string& settings) {
  mrvtest::TempDir dir;
  std::ofstream(dir.File("settings.ini")) << "[renderer]\nnative = 1\n"
                                          << settings << "[debug]\nvulkan_validation = 1\n";
  LaunchOptions o;
  o.gpu_path = MRV_GPU_PATH;
  o.headless = true;
  o.env = {"MRV_CONFIG=" + dir.File("settings.ini")};
  o.stderr_path = dir.File("gpu.log");
  GameSession game;
  std::string error;
  EXPECT_TRUE(game.Create(&error)) << error;
  EXPECT_TRUE(game.Start(o, &error)) << error;
  EXPECT_EQ(game.WaitReady(), kGpuStatusReady) << mrvtest::ReadFile(o.stderr_path);
  demo::Run run;
  run.vsyncs = 4;
  run.paced = false;
  run.tone = false;
  run.send_frame = send_frame;
  EXPECT_TRUE(demo::Play(game, run));
  EXPECT_TRUE(game.Send(kGpuMsgQuit, 0, 0));
  EXPECT_EQ(game.WaitExit(), 0);
  return mrvtest::ReadFile(o.stderr_path);
}

TEST(NativeProcess, SceneCompositesWithoutValidationMessages) {
  const std::string log = PlayScene(demo::SendNativeFrame, "");
  EXPECT_NE(log.find("[native] on: set-0 strip batches, scale 2x, live on"), std::string::npos) << log;
  // The first composite picks where its streamed buffers live.
  EXPECT_NE(log.find("[native] host-visible VRAM heap"), std::string::npos) << log;
  EXPECT_EQ(log.find("validation"), std::string::npos) << log;
  EXPECT_EQ(log.find("could not"), std::string::npos) << log;
}

// The characters with shadows: the skinned renderer is up and the light is fitted around
// the three figures.
TEST(NativeProcess, CharactersCastShadowsWithoutValidationMessages) {
  const std::string log = PlayScene(demo::SendCharactersFrame, "shadows = 60\n");
  EXPECT_NE(log.find("[native] set-2 characters on; motion vectors on\n"), std::string::npos) << log;
  EXPECT_NE(log.find("[native] shadows: light (-0.45 0.77 0.45), 3 characters, centre ("), std::string::npos) << log;
  EXPECT_EQ(log.find("validation"), std::string::npos) << log;
  EXPECT_EQ(log.find("could not"), std::string::npos) << log;
}

}  // namespace
