// mrvskin: the game's skinned characters and lit scenery draws, their bone palettes, and
// the per-object history of the previous frame that motion vectors are made from. Draw
// messages become Draw records whose vertices, indices and uniform block are staged into a
// 256 MiB GPU arena; palettes go into a ring of 16384 slots. Everything runs on the main
// thread.
#pragma once
#include <cstdint>
#include <memory>

#include <string>

#include "native/native_batch_layout.h"
#include "native/native_records.h"
#include "platform/vulkan/image.h"

namespace Vulkan {
class Buffer;
class CommandBuffer;
class Device;
class Image;
}  // namespace Vulkan

namespace mrvskin {

// A skinned or lit draw as the game sent it (its 528-byte header) with what the renderer
// derived from it.
struct Draw {
  GpuSkinDraw header;
  uint32_t index_count;     // triangle list
  uint32_t reserved;
  uint64_t vertex_pos;      // arena positions
  uint64_t index_pos;
  uint64_t uniform_pos;
  uint64_t palette;         // palette id when the draw arrived
  uint64_t prev_palette;    // from the history
  float prev_transform[16];
  float prev_value;         // header +360 of the previous frame
  bool history;             // the previous frame's data is attached
  bool prev_excluded;       // the previous frame's exclusion word was non-zero
  int32_t mode;             // layout family 0..4
  int32_t variant;          // 0..3
};
static_assert(sizeof(Draw) == 656);

// Statistics since the start of the process.
struct Counters {
  uint64_t batches = 0;        // skinned and lit draws accepted
  uint64_t vertices = 0;
  uint64_t triangles = 0;
  uint64_t culled = 0;         // strip triangles an ADC bit removed
  uint64_t with_history = 0;   // skinned and lit draws with the previous frame attached
  uint64_t bad_bones = 0;      // references outside the palette
  uint64_t set0_lit = 0;
  uint64_t set0 = 0;           // set-0 strips seen by the history
  uint64_t set0_prev = 0;      // ... with the previous frame's geometry
};
const Counters& Stats();

// Buffers (and programs) ready; called once by the native renderer's resource set-up.
bool Init(Vulkan::Device* device);
// A SkinDraw, SkinPalette or Set0Lit message: the draw to store, or none (palettes and
// refused draws).
std::shared_ptr<const Draw> Message(uint32_t kind, uint32_t count, const uint8_t* data, uint32_t bytes);
// Variant 0..3 of a SkinDraw layout size, -1 for a size of no SkinDraw layout family.
int Variant(uint32_t layout_size);
// Advances the set-0 motion history; with out and out_matrix given, fills the previous
// positions and matrix of the batch and returns whether they are valid.
bool Set0Prev(const GpuNativeBatch& batch, const GpuNativeVertex* vertices, uint32_t count, GpuNativeVertex* out,
              float* out_matrix);
// Statistics line, history expiry, and the age of the replay passes that may still read.
void Vsync(uint32_t vsync);

// --- the GPU replay's calls ---------------------------------------------------------------

// Writes the staged draws into the arena; called at the start of every replay pass, before
// any of its draws is recorded.
void Begin();
// Binds the skinned program with a draw's vertices, indices, uniform block and palettes;
// the index count to draw, 0 to skip it (nothing to draw, or its data was overwritten).
uint32_t Bind(Vulkan::CommandBuffer& cmd, const Draw& draw);
// The same for the shadow map, depth only: the light transform and the shadow viewport
// vectors replace the draw's own, lighting and motion are off; a pixel stage runs only for
// a draw whose alpha test can drop pixels (alpha_drops). The vertex stage widens the box
// of map texels reached in the storage buffer at binding 4, which the caller binds. The
// draw's layout family and the viewport's projection are set as constants of the pipeline;
// the caller sets the constant mask back to 0 when the map is drawn.
uint32_t BindShadow(Vulkan::CommandBuffer& cmd, const Draw& draw, const float light[4][4],
                    const float* viewport_scale, const float* viewport_offset, bool alpha_drops);
// Turns the native motion target into the motion image of the whole composite. With
// debug.mv_view on it is resolved in cmd and drawn over the composite; otherwise only the
// inputs are kept (the caller's images and buffer stay referenced) and ShotMv resolves them
// when it dumps, since nothing else reads the motion image.
void ResolveMv(Vulkan::CommandBuffer& cmd, Vulkan::Image& composite, Vulkan::Image& colour, Vulkan::Image& depth,
               const Vulkan::ImageHandle& motion, Vulkan::Buffer& gs_planes, int scale, float inv_zscale, bool owner,
               int width, int margin);
// Writes the resolved and the native motion images as prefix + "mv.png" and prefix +
// "rawmv.png" (and .f32 with debug.native_mv_dump), waiting for the GPU.
void ShotMv(const std::string& prefix);

}  // namespace mrvskin
