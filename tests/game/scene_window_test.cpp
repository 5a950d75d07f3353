// Scenes played in a window under a private X server with the default settings: they end on
// their own, as they do headless.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "temp_dir.h"
#include "xvfb_display.h"

namespace {

// The messages scene's setup request would show the setup screen there and wait for a
// player for ever; the scene leaves it out and ends. (A minute's patience on a loaded machine.)
TEST(SceneInWindow, MessagesEndsWithoutAPlayer) {
  mrvtest::XvfbDisplay xvfb;
  ASSERT_TRUE(xvfb.Start(1280, 1024)) << "Xvfb did not start";
  mrvtest::TempDir dir;
  std::ofstream(dir.File("settings.ini")) << "";
  const std::string cmd = "MRV_CONFIG=" + dir.File("settings.ini") + " HOME=" + dir.Path() +
                          " SDL_AUDIODRIVER=dummy timeout 60 " + MRV_GAMESIM_PATH +
                          " --scene messages --gpu " + MRV_GPU_PATH + " > " + dir.File("play.log") + " 2>&1";
  const int status = system(cmd.c_str());
  const std::string log = mrvtest::ReadFile(dir.File("play.log"));
  ASSERT_TRUE(WIFEXITED(status)) << log;
  EXPECT_EQ(WEXITSTATUS(status), 0) << log;
  EXPECT_NE(log.find("[gamesim] messages: no setup request in a window"), std::string::npos) << log;
  EXPECT_NE(log.find("[mrv-gpu] quit after 2 vsyncs"), std::string::npos) << log;
}

}  // namespace
