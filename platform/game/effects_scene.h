// The native scene with the post effects a game draws with the GS over its 3D frame: every
// frame alpha-only edge triangles around the planet, then a glow built by copying the
// frame to a work buffer (local to local) and drawing it back blended, a full-screen fade,
// and through a cycle of 300 frames, one effect of each kind a port cannot replay (the
// depth buffer read as a texture, an upload into the frame, a buffer drawn after the effect
// began and read, a burst of 32769 draws, 385 texture decodes) and two circuit merges
// (both circuits on one buffer; circuit 1 over the background colour).
#pragma once
#include <cstdint>
#include <vector>

#include "platform/game/game_session.h"
#include "platform/game/native_scene.h"

namespace mrvgame::effects {

constexpr uint32_t kCycle = 300;
// Where in the cycle the effects that cannot be replayed come, and the merges.
constexpr uint32_t kDepthRead = 40;
constexpr uint32_t kUpload = 80;
constexpr uint32_t kDrawnAfter = 120;
constexpr uint32_t kBurst = 160;
constexpr uint32_t kDecodes = 200;
constexpr uint32_t kMergeBoth = 240;  // frames 240 .. 269: both circuits on one buffer
constexpr uint32_t kMergeBg = 270;    // frames 270 .. 299: circuit 1 over BGCOLOR

// GS memory the effects use beside the demo's: the glow's work buffer (512 x 448 CT32)
// and a small buffer drawn during the effect.
constexpr uint32_t kWorkPage = 384;
constexpr uint32_t kSmallPage = 500;
constexpr uint64_t kBgColour = 0x603018;

// The post-effect state frame n leaves behind, as the port's recording reports it.
struct Expect {
  int state;           // 1 replayable, 2 refused
  const char* reason;  // of a refused one
};
Expect Expected(uint32_t n);

// Everything frame n sends, in order: the native frame with the effects, and the
// privileged registers of its merge.
std::vector<demo::SceneMessage> EffectsFrame(uint32_t n);
bool SendEffectsFrame(GameSession& game, uint32_t n);

}  // namespace mrvgame::effects
