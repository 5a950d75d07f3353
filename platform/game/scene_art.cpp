// The game's UI art: a texture set, an RGBA image, snapshot markers, and the GS drawing
// the same art underneath.
#include "platform/game/art_scene.h"
#include "platform/game/scenes.h"

namespace mrvgame {

MRV_GAMESIM_SCENE(SceneArt, "art",
                  "UI art: a texture set of icons, an RGBA title picture, the art area snapshot "
                  "and a crest texture snapshot, drawn by the GS underneath") {
  return art::Play(game, options.vsyncs ? options.vsyncs : 240, !options.headless);
}

}  // namespace mrvgame
