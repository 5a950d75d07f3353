// mrv-gamesim: the game process's side of the stream, for tests and the demo.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/game/exit_status.h"
#include "platform/game/game_audio.h"
#include "platform/game/game_log.h"
#include "platform/game/game_session.h"
#include "platform/game/options.h"
#include "platform/game/play_stream.h"
#include "platform/game/scenes.h"
#include "platform/game/settings_watch.h"
#include "platform/game/shots.h"
#include "platform/game/stream_file.h"
#include "platform/game/window_input.h"

using namespace mrvgame;

int main(int argc, char** argv) {
  GameOptions options;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) {
    fprintf(stderr, "mrv-gamesim: %s (see --help)\n", error.c_str());
    return kExitUsage;
  }
  if (options.help) {
    PrintHelp(stdout);
    return 0;
  }
  if (!CheckOptions(options, &error)) {
    fprintf(stderr, "mrv-gamesim: %s (see --help)\n", error.c_str());
    return kExitUsage;
  }
  const Scene* scene = nullptr;
  if (options.play.empty() == options.scene.empty()) {
    fprintf(stderr, "mrv-gamesim: give one of --play FILE or --scene NAME (see --help)\n");
    return kExitUsage;
  }
  if (!options.scene.empty() && !(scene = FindScene(options.scene))) {
    fprintf(stderr, "mrv-gamesim: no scene \"%s\" (see --help)\n", options.scene.c_str());
    return kExitUsage;
  }
  if (scene && scene->check && !scene->check(options, &error)) {
    fprintf(stderr, "mrv-gamesim: %s\n", error.c_str());
    return kExitUsage;
  }
  StreamFile stream;
  if (!options.play.empty() && !stream.Open(options.play, &error)) {
    fprintf(stderr, "mrv-gamesim: --play FILE: %s\n", error.c_str());
    return kExitUsage;
  }
  std::vector<InputAction> input;
  if (!ParseInput(options.input, &input, &error)) {
    fprintf(stderr, "mrv-gamesim: %s (see --help)\n", error.c_str());
    return kExitUsage;
  }
  if (!options.shots.empty() && !MakeDirs(options.shots, &error)) {
    Log("--shots DIR: cannot create %s", error.c_str());
    return kExitOwnError;
  }
  if (!options.play.empty() && !MakeDirs(options.out, &error)) {
    Log("--out DIR: cannot create %s", error.c_str());
    return kExitOwnError;
  }

  GameSession game;
  if (!game.Create(&error)) {
    Log("cannot create the shared mapping: %s", error.c_str());
    return kExitOwnError;
  }
  if (!options.shots.empty()) AddShots(game, options.shots);
  if (!input.empty()) AddWindowInput(game, std::move(input));
  if (options.settings) AddSettingsWatch(game);
  if (!options.open_menu.empty() && !AddOpenRequests(game, options.open_menu, &error)) {
    fprintf(stderr, "mrv-gamesim: %s (see --help)\n", error.c_str());
    return kExitUsage;
  }
  if (options.audio) AttachAudio(game);
  LaunchOptions launch;
  launch.gpu_path = options.gpu.empty() ? DefaultGpuPath() : options.gpu;
  launch.args = options.gpu_args;
  launch.headless = options.headless;
  if (!game.Start(launch, &error)) {
    Log("cannot start %s: %s", launch.gpu_path.c_str(), error.c_str());
    // A child that could not run the program has ended with kExitCannotRun.
    return game.GpuPid() > 0 ? game.WaitExit() : kExitOwnError;
  }
  uint32_t status = game.WaitReady();
  if (status != kGpuStatusReady) {
    int code = game.WaitExit();
    Log("mrv-gpu did not start (status %u, exit code %d)", status, code);
    return code;
  }

  bool quit_sent = false;
  bool ok = scene ? scene->run(game, options)
                  : PlayStream(game, stream, options.play, options.out, &quit_sent);
  if (!ok && !game.Alive()) return game.WaitExit();  // mrv-gpu ended first: its status
  int code = -1;  // mrv-gpu still runs
  if (ok && options.silence_ms > 0 && !quit_sent) {
    Log("silent for %u ms", options.silence_ms);
    code = game.WaitExitFor(static_cast<int>(std::min<uint32_t>(options.silence_ms, INT32_MAX)));
  }
  if (code < 0) {
    if (!quit_sent) game.Send(kGpuMsgQuit, 0, 0);
    code = game.WaitExit();
  }
  if (options.settings) LogSettingsFile();
  return ok ? code : kExitOwnError;
}
