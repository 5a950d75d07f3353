// A battle: party panels, commands, damage numbers and the battle key guide over the 3D
// scene, with the game's side of the pointer (clicks on commands and key-guide buttons,
// the foe hoverable and outlined).
#include "platform/game/battle_scene.h"
#include "platform/game/scenes.h"

namespace mrvgame {

MRV_GAMESIM_SCENE(SceneBattle, "battle",
                  "a battle: party panels, commands, damage numbers and the battle key guide over the 3D "
                  "scene; the pointer chooses commands and presses key-guide buttons") {
  return battle::Play(game, options.vsyncs ? options.vsyncs : battle::kVsyncs, !options.headless);
}

}  // namespace mrvgame
