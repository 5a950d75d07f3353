// mrvfx, the effect replay: every GIF packet reaches the main GS through its walker while
// the native renderer is on. The walker keeps a shadow of the GS registers, records the
// game's post effects over frames the native renderer redraws (and the effect draws next to
// native geometry) as lists the GPU replays at the internal scale, and feeds a second,
// exact GS (the ownership GS) a copy of the stream in which native batches draw a marker
// colour, so that the composite knows which pixels are native. Main thread only, except the
// ownership GS's own thread.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace Vulkan {
class Device;
class CommandBuffer;
class Image;
}  // namespace Vulkan
namespace ParallelGS {
class GSInterface;
}

namespace mrvfx {

struct PostFrame;

// Called for every qword of a packet, in stream order, before the walker handles it.
using QwordCallback = void (*)(void* user, const uint8_t* qword);
// Offered a run of at least 2 IMAGE qwords; returns count when it took them all, else 0.
using RunCallback = uint32_t (*)(void* user, const uint8_t* qwords, uint32_t count);

// The displayed frame region the composite hands over.
struct Surface {
  uint32_t fbp = 0, fbw = 1, psm = 0, zbp = 0, zpsm = 0, width = 0, height = 0;
};

// Starts the ownership GS (debug.native_owner, debug.owner_thread) and the replay program;
// a second call does nothing. Returns true.
bool Init(Vulkan::Device* device);
// Walks one GIF packet and sends all of it, in order, to the main GS. Either callback may
// be null.
void Gif(uint32_t path, const uint8_t* data, uint32_t size, ParallelGS::GSInterface& gs, QwordCallback qword,
         void* user, RunCallback run);
// n tags of path 1 that belong to a native batch follow.
void NativeNext(uint32_t n);
// A native batch draws into frame buffer fbp with depth buffer zbp.
void NativeFbp(uint32_t fbp, uint32_t zbp);
// The texture lies in an area the GS rendered after its last upload.
bool GsRenderedTexture(uint64_t tex0);
// The GS drew into frame buffer fbp this vsync outside native batches and post phases (until
// Vsync ends the vsync).
bool DrawnThisVsync(uint32_t fbp);
// The renderer was switched on while running: the post frames are forgotten and the
// ownership GS and the walker start again from the main GS's memory and registers.
void SeedOwn(const uint8_t* vram, ParallelGS::GSInterface& gs);
// First of the native vsync: ends this vsync's post phases.
void Vsync(uint32_t vsync, ParallelGS::GSInterface& gs);

// --- queries of the composite and the shots ------------------------------------------------

// 0 no post phase, 1 replayable, 2 refused (*reason, when given, says why; "" otherwise).
int PostState(uint32_t fbp, const char** reason);
// What started the post phase of fbp ("" when none).
const char* PostTrigger(uint32_t fbp);
// Draws recorded for fbp's post phase.
size_t PostCount(uint32_t fbp);
// The main GS's memory (4 MiB) before fbp's post effect, or null.
const uint8_t* PreVram(uint32_t fbp);
// fbp has deferred effect draws of this frame to replay.
bool Overlay(uint32_t fbp);
const PostFrame* OverlayOf(uint32_t fbp);

// --- the ownership GS's planes -----------------------------------------------------------------

// Words of the ownership plane.
constexpr uint32_t kOwnerNative = 1;        // the frame pixel shows native geometry
constexpr uint32_t kOwnerHoldsEffects = 2;  // its colour already holds the deferred effect draws

// The ownership GS exists: OwnerPlane gives a plane.
bool OwnerPlaneOn();
// Appends width x height words: kOwnerNative where the frame pixel shows native geometry.
// False (nothing appended) without the ownership GS. *after_effect (when given) tells
// whether the plane is of the frame after a post effect drawn over it, which may hide every
// native pixel (one that is replayed gives the plane of the frame before it).
bool OwnerPlane(const Surface& surface, std::vector<uint32_t>& plane, bool* after_effect = nullptr);
// A rectangle of GS pixels, end excluded; empty when x0 >= x1 or y0 >= y1.
struct PixelBox {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
};
// Inside the boxes of deferred effect draws, replaces the colour plane (and the depth plane
// after it, when present) by the ownership GS's, where the GS drew the pixel itself. Where it
// keeps the main GS's colour, which holds the deferred draws, it marks kOwnerHoldsEffects in
// the ownership plane after them (when present). Returns the smallest box that holds the
// marks (empty without an ownership plane or marks).
PixelBox OverlayColour(const Surface& surface, std::vector<uint32_t>& planes);

// --- replay on the GPU ----------------------------------------------------------------------------

// What the replay's colour image is created with: kFx reads and writes its pixels through
// the image's R32_UINT word view, which spares the driver a format conversion on every
// load and store.
constexpr uint32_t kReplayTargetFlags = 0x00000008;  // VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT

// Replays fbp's deferred effect draws, then its post phase, onto colour (RGBA8, created
// with kReplayTargetFlags) and depth (R32UI, GS depth units), both in the general layout,
// at scale x (width + 2 margin) by scale x height. after_overlay (may be empty) records its
// own work between the two.
void Replay(Vulkan::CommandBuffer& cmd, uint32_t fbp, int scale, uint32_t width, uint32_t height,
            const Vulkan::Image& colour, const Vulkan::Image& depth, uint32_t margin,
            const std::function<void()>& after_overlay = {});
// The PCRTC's merge of the two circuits and the background colour at the scale; false when
// PMODE asks for no merge.
bool Pmode(Vulkan::CommandBuffer& cmd, const ParallelGS::GSInterface& gs, int scale, uint32_t width, uint32_t height,
           const Vulkan::Image& colour, const Vulkan::Image& depth);
// Replays fbp's post list at 1x over its pre-effect frame and compares the result with
// `after` (the GS's memory after the effect): out counts the pixels whose largest channel
// difference is 0, 1-2, 3-8, above 8. pixels (may be null) receives the replayed frame.
bool Validate1x(const Surface& surface, const uint8_t* after, uint64_t out[4], std::vector<uint32_t>* pixels);

}  // namespace mrvfx
