// The GPU side of the native renderer: its resources, the replay of a captured draw list
// into render targets at an integer scale, and what the live composite, the shadow pass
// and the diagnostic shots share. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "native/native_records.h"
#include "platform/vulkan/image.h"
#include "platform/vulkan/memory.h"

namespace Vulkan {
class Buffer;
class CommandBuffer;
class Device;
class Program;
}  // namespace Vulkan
namespace ParallelGS {
class GSInterface;
}

namespace mrvnative {

struct Shadows;

// --- resources and switch ----------------------------------------------------------------

// Sets up the programs, the skinned-character renderer and the effect replay once; true
// when the renderer can run (the draw and composite programs exist).
bool InitResources(Vulkan::Device* device);
bool ResourcesReady();
// Drops the live composite and the held one (the renderer was switched off).
void DropLiveImages();
// The switch's state, for the live switch (Apply).
void SetOn(bool on);
Vulkan::Device* KeptDevice();
// renderer.native_scale, clamped to 1 .. 8, becomes the scale; ScaleSetting gives it.
void ReadScale();
int ScaleSetting();

// The programs (null when missing: the shadow and outline passes are then skipped).
Vulkan::Program* DrawProgram();
// The live composite made for a frame whose ownership plane decides coverage, or not; and
// that leaves the depth range of each GS pixel's samples (for the shadows), or not.
Vulkan::Program* CompositeProgram(bool owner, bool depth_ranges);
Vulkan::Program* RestoreProgram();
Vulkan::Program* ShadowProgram();
Vulkan::Program* OutlineProgram();
// debug.native_thr: the largest difference per channel of a 1x native pixel that the
// composite still takes as what the GS drew.
int CompositeThreshold();
// debug.native_dir: the folder of diagnostic shots.
const std::string& ShotFolder();

// The memory domain of buffers the CPU writes every pass: VRAM it can map (Resizable BAR)
// when the device has a large enough heap of it (debug.rebar overrides), else host memory.
Vulkan::BufferDomain StreamDomain(const Vulkan::Device& device, bool prefer_device);

// The threads a software driver shares a dispatch's workgroups among, one run of them each
// (llvmpipe's: one a core up to 16, or as many as LP_NUM_THREADS asks); 1 on a GPU.
uint32_t DriverThreads(const Vulkan::Device& device);

// The layout of a depth attachment that no stencil shares: depth-only where the device
// tells depth and stencil layouts apart.
VkImageLayout DepthAttachmentLayout(const Vulkan::Device& device);

// --- replay ------------------------------------------------------------------------------

// One replay's render targets at the scale: scale * (width + 2 margin) by scale * height.
// Left in SHADER_READ_ONLY_OPTIMAL. An image that could not be created is null (logged).
struct GpuTarget {
  uint32_t width = 0;
  uint32_t height = 0;
  Vulkan::ImageHandle colour;  // R8G8B8A8_UNORM
  Vulkan::ImageHandle depth;   // D32_SFLOAT, 0.0 farthest
  Vulkan::ImageHandle motion;  // R16G16_SFLOAT, pixels of the scale since the previous frame
  Vulkan::ImageHandle ids;     // R16_UNORM, object id / 65535
  bool Complete() const { return colour && depth && motion && ids; }
};
// Draws the records into targets kept while their size holds; *unsupported (when given)
// counts the draws whose blend has no pipeline equivalent (drawn opaque).
GpuTarget RenderGpu(Vulkan::CommandBuffer& cmd, const std::vector<const Stored*>& list, const Region& region,
                    int scale, uint32_t* unsupported);
// The largest scale up to `scale` at which the targets and the composite of the region fit
// the device's largest image side and the target memory budget (the cap logged once).
int FitScale(const Vulkan::Device& device, const Region& region, int scale);
// The sampled image of a decoded texture, made once per texture object and kept; null
// when it could not be made (logged).
const Vulkan::Image* TextureImageOf(Vulkan::Device& device, const std::shared_ptr<const Tex>& tex);
// Texture images kept for decoded textures, their bytes and the budget they are kept
// within; TrimTextureImages (every vsync) drops those only the cache still references once
// it holds more than 512 or is over its budget, then the least recently drawn while over it.
size_t TextureImages();
uint64_t TextureImageBytes();
uint64_t TextureImageBudget();
void TrimTextureImages();

// --- live composite ------------------------------------------------------------------------

// The displayed buffer at fbp is one flat, bright colour (three quarters of its samples).
bool FlatFrame(ParallelGS::GSInterface& gs, uint32_t fbp);
// Composites made so far.
uint64_t LiveComposites();

// --- passes of other parts (stand-ins until they are built) -------------------------------

// The shadow program from its module (null while shadows are not built).
Vulkan::Program* CreateShadowProgram(Vulkan::Device& device);
// Darkens what lies in the characters' shadow (DrawShadows, shadow_map.h) over the
// composite. depth_ranges: the least depth other than 0 and the greatest of each GS pixel's
// samples in the composite depth, a pair of words per GS pixel of the region with its margins.
void ShadowPass(Vulkan::CommandBuffer& cmd, const Shadows& shadows, const Region& region,
                const Vulkan::Image& native_depth, const Vulkan::Image& composite,
                const Vulkan::Image& composite_depth, const Vulkan::Buffer& depth_ranges, int strength);
// The diagnostic shot of a vsync listed in debug.native_shot.
void Shot(uint32_t vsync, ParallelGS::GSInterface& gs);

}  // namespace mrvnative
