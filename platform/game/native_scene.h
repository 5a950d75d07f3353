// The demo as a port's game sends it with native batches: beside the GIF traffic that
// draws the 3D geometry (PATH 1), the camera, an object id per piece, and before each
// strip's GIF tag a Set0Strip batch with the same strip at full precision.
//
// The batches' conventions, as this game fills them: positions are world space; the strip
// matrix takes a row vector [x y z 1] to clip space with w the view depth and z / w the
// GS's 24-bit Z; screen (GS primitive coordinates, before XYOFFSET) = clip.xy / w *
// vec[0].xy + vec[1].xy; vec[2] = (fog start, fog end, 0, 0). A vertex carries attr =
// (s, t, colour RGB as a 24-bit integer, alpha) and value = the fog coefficient (1 no fog).
// The camera matrix takes world to view space (row vector), vec0 = (focal x, focal y,
// near, 0), vec1 = (eye, 1).
#pragma once
#include <cstdint>
#include <vector>

#include "native/native_batch_layout.h"
#include "platform/game/demo_mesh.h"
#include "platform/game/game_session.h"

namespace mrvgame::demo {

struct SceneMessage {
  uint32_t type, a, b;
  std::vector<uint8_t> payload;
};

// Everything frame n sends, in order (the demo's FramePackets with its PATH 1 traffic
// interleaved with the batches; without the text box when a scene draws its own UI there).
std::vector<SceneMessage> NativeFrame(uint32_t n, bool text_box = true);
// Sends the messages in order; false when mrv-gpu went away.
bool SendMessages(GameSession& game, const std::vector<SceneMessage>& messages);
// Sends NativeFrame(n); false when mrv-gpu went away.
bool SendNativeFrame(GameSession& game, uint32_t n);

// The native scene runs a cycle of 240 vsyncs that shows what the live composite's hold
// rules are for: the demo with its batches (vsyncs 0-89), the demo under a GS fade to white
// (90-149), a flat white frame the GS draws without native batches (150-179), a 2D screen
// in a third frame buffer (180-209), the demo again (210-239).
enum class NativePhase { kScene, kFade, kFlat, kScreen };
constexpr uint32_t kNativeCycle = 240;
constexpr uint32_t kFadeStart = 90, kFlatStart = 150, kScreenStart = 180, kSceneAgain = 210;
constexpr uint32_t kScreenPage = 384;  // the third frame buffer, above the textures
NativePhase PhaseOf(uint32_t n);
std::vector<SceneMessage> NativeSceneFrame(uint32_t n);
// DISPFB1 after frame n: the buffer it drew (the third buffer for a 2D screen).
uint64_t NativeSceneShown(uint32_t n);
bool SendNativeSceneFrame(GameSession& game, uint32_t n);
// A 2D screen drawn into the buffer at page: a vertical gradient from dark to mid blue with
// a framed panel, no Z test or write.
GifPacket Screen2d(uint32_t page);

GpuNativeCamera CameraPayload(const Camera& camera);
// The Set0Strip payload (header and vertices) of a strip whose GIF tag is tag (16 bytes).
std::vector<uint8_t> StripPayload(const Camera& camera, const Strip& strip, const uint8_t* tag, uint32_t frame,
                                  uint32_t key_hi, uint32_t key_lo);

}  // namespace mrvgame::demo
