// The menu renderer: one frame's Dear ImGui draw data recorded as Vulkan draws inside a
// render pass the caller has begun (the swapchain pass or a screenshot's). It owns the font
// atlas texture and a table of RGBA textures uploaded by 64-bit id, which the rebuilt game
// UI draws with through ImDrawList image calls. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

struct ImDrawCmd;
struct ImDrawData;
struct ImDrawList;
namespace Vulkan {
class CommandBuffer;
class Device;
}

namespace mrvmenu {

// Texture ids as ImGui carries them: 0 and 1 draw with the font atlas, 2 upward are images
// handed out by RenderTexture. An id with no image also draws with the font atlas.
constexpr uint64_t kFontTexture = 1;

// Stores the device and builds the menu program; false when the program cannot be made.
bool RenderInit(Vulkan::Device* device);
// Uploads ImGui's font atlas (after the fonts were built) as texture 1. False when there is
// no device or the atlas could not be uploaded; the old atlas is dropped either way.
bool RenderFonts();
// True while a font atlas texture exists (without one nothing is drawn).
bool RenderHasFonts();
// The largest texture width or height the device takes (0 without a device).
uint32_t RenderMaxTextureSize();
// Uploads width x height RGBA8 pixels (bytes R, G, B, A in memory order) from rgba, which
// holds `count` pixels, under `id` (0 asks for a new id), replacing and releasing whatever
// that id held. Returns the id, or 0 (nothing stored) without a device, for an empty size,
// a size the device cannot hold or more pixels than `count`.
uint64_t RenderTexture(uint64_t id, const uint32_t* rgba, size_t count, uint32_t width,
                       uint32_t height);
// Releases the image under id once the GPU is done with it; the id is not handed out again.
void RenderRelease(uint64_t id);
// Records the draw lists into the caller's render pass on a fb_width x fb_height target.
void RenderDraw(Vulkan::CommandBuffer& cmd, ImDrawData* data, uint32_t fb_width,
                uint32_t fb_height);

// Blend markers, used only for their addresses: a draw-list callback of BlendAdd switches
// the commands after it to additive blending, BlendAlpha back to alpha blending.
//   list->AddCallback(mrvmenu::BlendAdd, nullptr); ... glow ...
//   list->AddCallback(mrvmenu::BlendAlpha, nullptr);
void BlendAdd(const ImDrawList* list, const ImDrawCmd* cmd);
void BlendAlpha(const ImDrawList* list, const ImDrawCmd* cmd);

// ImGui's texture id (a pointer) for a renderer texture id, and back.
inline void* TextureRef(uint64_t id) { return reinterpret_cast<void*>(static_cast<uintptr_t>(id)); }
inline uint64_t TextureId(void* ref) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(ref)); }

}  // namespace mrvmenu
