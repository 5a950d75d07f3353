// The title screen: the game's picture and its menu as one Title op, the game's own menu
// drawn by the GS underneath; the game follows the pointer's hits and the pad, asks the
// renderer for its menu when Settings is chosen and fades out once another entry is.
#include "host/gpu_shm.h"
#include "platform/game/demo_play.h"
#include "platform/game/demo_scene.h"
#include "platform/game/game_log.h"
#include "platform/game/game_pointer.h"
#include "platform/game/scenes.h"
#include "platform/game/settings_watch.h"
#include "platform/game/title_scene.h"

namespace mrvgame {

namespace {

title::TitleGame g_title;

bool SendTitleFrame(GameSession& game, uint32_t n) {
  const RendererInput in = ReadRendererInput(game, n);
  if (g_title.Step(in.pointer, in.pad) == title::kSettingsEntry) {
    Log("title: asks for the settings menu (open request %u)", RequestMenu(game));
  }
  WriteMenu(game, title::List(g_title.Selected(), title::kInstall, g_title.FadeOut()), n + 1);
  const GifPacket setup = demo::SetupAndSky(n);
  const GifPacket screen = title::GsPacket(g_title.Selected(), title::kInstall, g_title.FadeOut());
  return game.Send(kGpuMsgGif, 2, 0, setup.Bytes().data(), setup.Size()) &&
         game.Send(kGpuMsgGif, 2, 0, screen.Bytes().data(), screen.Size());
}

}  // namespace

MRV_GAMESIM_SCENE(SceneTitle, "title",
                  "the title screen: the game's picture as UI image 1 and its menu as a Title op; "
                  "the pointer or the d-pad selects, a click, CIRCLE or START chooses; Settings asks "
                  "mrv-gpu for its menu") {
  if (!title::SendImage(game)) return false;
  return demo::Play(game, demo::SceneRun(options, SendTitleFrame, 600));
}

}  // namespace mrvgame
