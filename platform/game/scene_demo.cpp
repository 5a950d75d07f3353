// The demo: a turning, textured planet over a fogged floor with CLUT orbs, blended
// overlays and a text box, double-buffered as a game does it (see demo_scene.h).
#include "platform/game/demo_play.h"
#include "platform/game/scenes.h"

namespace mrvgame {

MRV_GAMESIM_SCENE(SceneDemo, "demo",
                  "a turning textured planet, fog, Z buffer, CLUT sprites, overlays and text") {
  return demo::Play(game, demo::SceneRun(options));
}

}  // namespace mrvgame
