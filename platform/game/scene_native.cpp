// The demo with native batches beside its GIF traffic, for the native renderer, and the
// vsyncs its hold rules are for.
#include "platform/game/demo_play.h"
#include "platform/game/native_scene.h"
#include "platform/game/scenes.h"

namespace mrvgame {

MRV_GAMESIM_SCENE(SceneNative, "native",
                  "the demo with native batches (camera, object ids, each 3D strip beside its GIF tag), then a "
                  "GS fade to white over it, a flat white frame without batches, a 2D screen in another buffer") {
  demo::Run run = demo::SceneRun(options, demo::SendNativeSceneFrame);
  run.shown = demo::NativeSceneShown;
  return demo::Play(game, run);
}

}  // namespace mrvgame
