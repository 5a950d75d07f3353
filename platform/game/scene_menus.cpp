// The game's own 2D menus one after the other, each as the game menu block beside the same
// menu drawn by the GS, for the rebuilt UI (display.ui = rebuilt) to redraw in its place.
#include "platform/game/demo_play.h"
#include "platform/game/menus_scene.h"
#include "platform/game/scenes.h"

namespace mrvgame {

MRV_GAMESIM_SCENE(SceneMenus, "menus",
                  "the game's menus as op lists (items scrolling, status, options, a list at the "
                  "2048-op limit, pause, title) with the screen fade, drawn by the GS underneath") {
  if (!menus::SendArt(game)) return false;
  return demo::Play(game, demo::SceneRun(options, menus::SendFrame, menus::kVsyncs));
}

}  // namespace mrvgame
