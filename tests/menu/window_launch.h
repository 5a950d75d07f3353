// How the window tests start mrv-gpu: its settings file, user folders and log in the test's
// own folder, audio on SDL's dummy driver.
#pragma once
#include <string>
#include <vector>

#include "platform/game/game_session.h"
#include "temp_dir.h"

namespace mrvtest {

inline mrvgame::LaunchOptions WindowLaunch(const TempDir& dir, const std::vector<std::string>& env = {}) {
  mrvgame::LaunchOptions launch;
  launch.gpu_path = MRV_GPU_PATH;
  launch.env = {"MRV_CONFIG=" + dir.File("settings.ini"), "LOCALAPPDATA=" + dir.Path(),
                "HOME=" + dir.Path(), "SDL_AUDIODRIVER=dummy"};
  launch.env.insert(launch.env.end(), env.begin(), env.end());
  launch.stderr_path = dir.File("gpu.log");
  return launch;
}

}  // namespace mrvtest
