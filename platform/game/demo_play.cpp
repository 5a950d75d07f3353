#include "platform/game/demo_play.h"

#include <chrono>
#include <thread>

#include "platform/game/demo_scene.h"
#include "platform/game/game_audio.h"

namespace mrvgame::demo {

namespace {

constexpr auto kVsyncPeriod = std::chrono::nanoseconds(16683333);  // NTSC field rate

bool SendGif(GameSession& game, uint32_t path, const GifPacket& p) {
  return game.Send(kGpuMsgGif, path, 0, p.Bytes().data(), p.Size());
}

}  // namespace

Run SceneRun(const GameOptions& options, bool (*send_frame)(GameSession& game, uint32_t n), uint32_t vsyncs) {
  Run run;
  run.vsyncs = options.vsyncs ? options.vsyncs : vsyncs;
  run.paced = !options.headless;  // a window shows it at the PS2's pace
  run.tone = !options.audio;      // --audio keeps the same tone going itself
  run.send_frame = send_frame;
  return run;
}

bool SendPackets(GameSession& game, const std::vector<PathPacket>& packets) {
  for (const PathPacket& pp : packets) {
    if (!SendGif(game, pp.path, pp.packet)) return false;
  }
  return true;
}

bool Play(GameSession& game, const Run& run) {
  for (const auto& [offset, value] : DisplaySetup()) {
    if (!game.Send(kGpuMsgPrivReg, offset, 0, &value, sizeof value)) return false;
  }
  if (!SendGif(game, 3, TextureUploads())) return false;
  GameAudio audio(game.Base());
  if (run.tone) audio.Enable();
  const auto start = std::chrono::steady_clock::now();
  for (uint32_t n = 0; n < run.vsyncs; ++n) {
    if (!(run.send_frame ? run.send_frame(game, n) : SendPackets(game, FramePackets(n)))) return false;
    // The flip: from this vsync on, the buffer just drawn is shown.
    const uint64_t dispfb = run.shown ? run.shown(n) : ShownBuffer(n);
    if (!game.Send(kGpuMsgPrivReg, ParallelGS::priv::kDispfb1, 0, &dispfb, sizeof dispfb)) return false;
    if (run.tone) audio.TopUp();
    if (run.paced) std::this_thread::sleep_until(start + kVsyncPeriod * (n + 1));
    const uint32_t number = run.vsync_number ? run.vsync_number(n) : n + 1;
    if (!game.Send(kGpuMsgVsync, number, n & 1)) return false;
  }
  return true;
}

}  // namespace mrvgame::demo
