// The demo with native batches beside its GIF traffic, for the native renderer.
#include "platform/game/demo_play.h"
#include "platform/game/native_scene.h"
#include "platform/game/scenes.h"

namespace mrvgame {

MRV_GAMESIM_SCENE(SceneNative, "native",
                  "the demo with native batches: camera, object ids and each 3D strip beside its GIF tag") {
  return demo::Play(game, demo::SceneRun(options, demo::SendNativeFrame));
}

}  // namespace mrvgame
