// A buggy or hostile game: ordinary menu frames with one hostile input added every vsync.
#include "platform/game/game_log.h"
#include "platform/game/hostile_scene.h"
#include "platform/game/scenes.h"

namespace mrvgame {

MRV_GAMESIM_SCENE(SceneHostile, "hostile",
                  "a buggy or hostile game: the menus scene's item list with the input of "
                  "--hostile CASE added every vsync (none: the baseline alone); give mrv-gpu the "
                  "settings the case needs (MRV_CONFIG)") {
  const hostile::Case* c = nullptr;
  if (!options.hostile.empty() && !(c = hostile::FindCase(options.hostile))) {
    Log("no hostile case \"%s\"; the cases: %s", options.hostile.c_str(), hostile::CaseNames().c_str());
    return false;
  }
  return hostile::Play(game, c, options.vsyncs ? options.vsyncs : hostile::kDefaultVsyncs, !options.headless);
}

}  // namespace mrvgame
