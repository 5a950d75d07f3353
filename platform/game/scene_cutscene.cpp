// A cutscene of the demo that can be skipped: the game offers the skip in the pointer
// record's answer and fills it while TRIANGLE or the left button on the port's prompt is
// held; the planet under the pointer is named in the caption.
#include "host/gpu_shm.h"
#include "platform/game/demo_play.h"
#include "platform/game/demo_scene.h"
#include "platform/game/game_pointer.h"
#include "platform/game/pause_scene.h"
#include "platform/game/scenes.h"

namespace mrvgame {

namespace {

pause::CutsceneGame g_cutscene;

bool SendCutsceneFrame(GameSession& game, uint32_t n) {
  const RendererInput in = ReadRendererInput(game, n);
  g_cutscene.Step(n, in.pointer, in.pad);
  WritePointerAnswer(game, g_cutscene.SkipWord(), g_cutscene.Caption());
  return demo::SendPackets(game, demo::FramePackets(n));
}

}  // namespace

MRV_GAMESIM_SCENE(SceneCutscene, "cutscene",
                  "a skippable cutscene: the skip prompt offered in the pointer record, filled "
                  "while held, and a caption naming the planet under the pointer") {
  return demo::Play(game, demo::SceneRun(options, SendCutsceneFrame, 600));
}

}  // namespace mrvgame
