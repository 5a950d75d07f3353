// The demo under a dialog box: the game's dialog and key-guide blocks beside the same box
// drawn by the GS, for the rebuilt UI (display.ui = rebuilt) to redraw in its place.
#include "platform/game/demo_play.h"
#include "platform/game/dialog_scene.h"
#include "platform/game/scenes.h"

namespace mrvgame {

MRV_GAMESIM_SCENE(SceneDialog, "dialog",
                  "the demo under a dialog box: dialog and key-guide blocks in the game's text "
                  "encoding, the same box drawn by the GS") {
  return demo::Play(game, demo::SceneRun(options, dialog::SendFrame, dialog::kVsyncs));
}

}  // namespace mrvgame
