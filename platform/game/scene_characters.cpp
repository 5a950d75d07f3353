// Skinned characters on a lit floor, for the native renderer's characters, shadows and
// motion vectors (see characters_scene.h).
#include "platform/game/characters_scene.h"
#include "platform/game/demo_play.h"
#include "platform/game/scenes.h"

namespace mrvgame {

MRV_GAMESIM_SCENE(SceneCharacters, "characters",
                  "three skinned figures walking and turning on a lit floor: bone palettes, skinned and lit draws") {
  return demo::Play(game, demo::SceneRun(options, demo::SendCharactersFrame));
}

}  // namespace mrvgame
