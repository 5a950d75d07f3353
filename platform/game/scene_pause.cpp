// The demo paused: the Pause op (every other time in a cutscene) beside the game's own
// pause box; START from the pad or the port's Resume row resumes, and the game pauses
// again a second and a half later.
#include "host/gpu_shm.h"
#include "platform/game/demo_play.h"
#include "platform/game/demo_scene.h"
#include "platform/game/game_pointer.h"
#include "platform/game/pause_scene.h"
#include "platform/game/scenes.h"

namespace mrvgame {

namespace {

constexpr uint32_t kRunning = 90;  // vsyncs between a resume and the next pause

pause::PauseGame g_pause(false);
uint32_t g_resumed = 0;
uint32_t g_stopped = 0;  // the demo's frame, held while paused

bool SendPauseFrame(GameSession& game, uint32_t n) {
  const RendererInput in = ReadRendererInput(game, n);
  g_pause.Step(in.pointer, in.pad);
  if (!g_pause.Paused() && n - g_resumed > kRunning) {
    g_pause = pause::PauseGame(!g_pause.Cutscene());
  }
  if (g_pause.Paused()) {
    g_resumed = n;
    WriteMenu(game, pause::List(g_pause.Cutscene()), n + 1);
  } else {
    ++g_stopped;
  }
  if (!demo::SendPackets(game, demo::FramePackets(g_stopped))) return false;
  if (!g_pause.Paused()) return true;
  const GifPacket box = pause::GsPacket(g_pause.Cutscene());
  return game.Send(kGpuMsgGif, 2, 0, box.Bytes().data(), box.Size());
}

// While paused the demo's frame stays in the buffer it was drawn into.
uint64_t PauseShown(uint32_t) { return demo::ShownBuffer(g_stopped); }

}  // namespace

MRV_GAMESIM_SCENE(ScenePause, "pause",
                  "the demo paused under a Pause op, every other time in a cutscene; START or "
                  "the port's Resume row resumes, and it pauses again") {
  demo::Run run = demo::SceneRun(options, SendPauseFrame, 600);
  run.shown = PauseShown;
  return demo::Play(game, run);
}

}  // namespace mrvgame
