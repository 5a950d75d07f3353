// Built-in scenes of mrv-gamesim. A scene is a function that plays the game's side after
// mrv-gpu is ready; the caller sends Quit afterwards unless the scene did. Each scene
// lives in its own scene_<name>.cpp and registers itself:
//
//   MRV_GAMESIM_SCENE(SceneDemo, "demo", "what it shows") {
//     ... game.Send(...) ...
//     return true;  // false: the scene failed (it logged why)
//   }
//
// A scene that needs something of the command line or of the settings file names it before
// mrv-gpu starts, through a check declared above it:
//
//   MRV_GAMESIM_SCENE_CHECKED(ScenePad, CheckPad, "pad", "what it shows") { ... }
//
// A scene with choices of its own lists them in --help below the scenes, through a function
// that gives their lines:
//
//   MRV_GAMESIM_SCENE_DETAILED(SceneHostile, CheckHostile, HostileCases, "hostile", "...") { ... }
#pragma once
#include <string>
#include <vector>

#include "platform/game/game_session.h"
#include "platform/game/options.h"

namespace mrvgame {

using SceneFn = bool (*)(GameSession& game, const GameOptions& options);
// False with *error (one line: what the scene needs) when it cannot play as asked.
using SceneCheck = bool (*)(const GameOptions& options, std::string* error);
// Lines for --help, each ending in a line feed.
using SceneDetails = std::string (*)();

struct Scene {
  const char* name;
  const char* help;
  SceneFn run;
  SceneCheck check = nullptr;
  SceneDetails details = nullptr;
};

const std::vector<Scene>& Scenes();
const Scene* FindScene(const std::string& name);

struct SceneRegistration {
  SceneRegistration(const char* name, const char* help, SceneFn run, SceneCheck check = nullptr,
                    SceneDetails details = nullptr);
};

#define MRV_GAMESIM_SCENE_DETAILED(fn, check, details, name, help)           \
  static bool fn(::mrvgame::GameSession& game, const ::mrvgame::GameOptions& options); \
  static const ::mrvgame::SceneRegistration fn##Registration(name, help, fn, check, details); \
  static bool fn([[maybe_unused]] ::mrvgame::GameSession& game,            \
                 [[maybe_unused]] const ::mrvgame::GameOptions& options)

#define MRV_GAMESIM_SCENE_CHECKED(fn, check, name, help) MRV_GAMESIM_SCENE_DETAILED(fn, check, nullptr, name, help)
#define MRV_GAMESIM_SCENE(fn, name, help) MRV_GAMESIM_SCENE_CHECKED(fn, nullptr, name, help)

}  // namespace mrvgame
