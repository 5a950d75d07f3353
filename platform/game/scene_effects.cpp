// The native scene with the GS post effects a game draws over its 3D frame.
#include "platform/game/demo_play.h"
#include "platform/game/effects_scene.h"
#include "platform/game/scenes.h"

namespace mrvgame {

MRV_GAMESIM_SCENE(SceneEffects, "effects",
                  "the native scene with post effects: edge mask, glow from a copy of the frame, fade, circuit "
                  "merges, and effects a port cannot replay") {
  return demo::Play(game, demo::SceneRun(options, effects::SendEffectsFrame, effects::kCycle));
}

}  // namespace mrvgame
