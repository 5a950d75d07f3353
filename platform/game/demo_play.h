// Plays the demo scene into a running mrv-gpu: the display set-up and textures once, then
// each vsync the frame's GIF traffic, DISPFB1 flipped to the buffer just drawn, the audio
// ring topped up with the test tone, and Vsync.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/game/demo_scene.h"
#include "platform/game/game_session.h"
#include "platform/game/options.h"

namespace mrvgame::demo {

constexpr uint32_t kDefaultVsyncs = 240;  // four seconds at 60 vsyncs a second

struct Run {
  uint32_t vsyncs = kDefaultVsyncs;
  bool paced = true;  // one vsync per 1/59.94 s, as the PS2 ticks; else as fast as mrv-gpu takes them
  bool tone = true;   // keep the test tone in the audio ring
  // Sends frame n's drawing (false when mrv-gpu went away); null sends FramePackets(n).
  bool (*send_frame)(GameSession& game, uint32_t n) = nullptr;
  // DISPFB1 after frame n; null: ShownBuffer(n), the buffer the demo drew it into.
  uint64_t (*shown)(uint32_t n) = nullptr;
  // The number frame n's Vsync message carries; null: n + 1.
  uint32_t (*vsync_number)(uint32_t n) = nullptr;
};

// A scene's run from the command line: --vsyncs (else `vsyncs`), paced unless headless, the
// test tone unless --audio keeps one going itself; send_frame as given.
Run SceneRun(const GameOptions& options, bool (*send_frame)(GameSession& game, uint32_t n) = nullptr,
             uint32_t vsyncs = kDefaultVsyncs);

// False when mrv-gpu went away.
bool Play(GameSession& game, const Run& run);

// Sends each packet on its GIF path; false when mrv-gpu went away.
bool SendPackets(GameSession& game, const std::vector<PathPacket>& packets);

}  // namespace mrvgame::demo
