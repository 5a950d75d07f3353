// A buggy or hostile game: ordinary menu frames with one hostile input added every vsync.
#include "platform/game/hostile_scene.h"
#include "platform/game/scenes.h"

namespace mrvgame {

namespace {

bool CheckHostile(const GameOptions& options, std::string* error) {
  if (options.hostile.empty() || hostile::FindCase(options.hostile)) return true;
  *error = "--hostile CASE: no case \"" + options.hostile + "\"; the cases: " + hostile::CaseNames();
  return false;
}

}  // namespace

MRV_GAMESIM_SCENE_CHECKED(SceneHostile, CheckHostile, "hostile",
                          "a buggy or hostile game: the menus scene's item list with the input of "
                          "--hostile CASE added every vsync (none: the baseline alone); give mrv-gpu the "
                          "settings the case needs (MRV_CONFIG)") {
  const hostile::Case* c = options.hostile.empty() ? nullptr : hostile::FindCase(options.hostile);
  return hostile::Play(game, c, options.vsyncs ? options.vsyncs : hostile::kDefaultVsyncs, !options.headless);
}

}  // namespace mrvgame
