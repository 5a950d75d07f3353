// The demo under a dialog box: the game's dialog and key-guide blocks beside the same box
// drawn by the GS, for the rebuilt UI (display.ui = rebuilt) to redraw in its place.
#include "platform/game/demo_play.h"
#include "platform/game/dialog_scene.h"
#include "platform/game/scenes.h"

namespace mrvgame {

MRV_GAMESIM_SCENE(SceneDialog, "dialog",
                  "the demo under a dialog box: dialog and key-guide blocks in the game's text "
                  "encoding, the same box drawn by the GS") {
  demo::Run run;
  run.vsyncs = options.vsyncs ? options.vsyncs : dialog::kVsyncs;
  run.paced = !options.headless;
  run.tone = !options.audio;
  run.send_frame = dialog::SendFrame;
  return demo::Play(game, run);
}

}  // namespace mrvgame
