/*
 * Records one frame of Dear ImGui draw data as Vulkan draws. RenderInit must run first to store
 * the device and build the program, and RenderFonts must upload the atlas before RenderDraw draws
 * anything. RenderTexture and RenderRelease manage a map from 64-bit ids to uploaded images, and
 * Resolve turns a draw command's texture id into the image to bind. RenderDraw copies every list's
 * vertices and indices into one transient buffer, then issues one indexed draw per command with
 * its own scissor, switching blend mode at the BlendAdd and BlendAlpha markers.
 */
#include "menu/menu_render.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "menu/menu_log.h"
#include "menu/menu_render_test.h"
#include "menu_shaders.h"
#include "platform/vulkan/kit.h"

namespace mrvmenu {

namespace {

// The vertex attributes in RenderDraw assume a 20-byte ImDrawVert (pos, uv, packed colour) and
// 16-bit indices.
static_assert(sizeof(ImDrawVert) == 20, "the vertex layout below is ImGui's default");
static_assert(sizeof(ImDrawIdx) == 2, "16-bit indices");

Vulkan::Device* g_dev = nullptr;
Vulkan::Program* g_prog = nullptr;
Vulkan::ImageHandle g_font;
std::unordered_map<uint64_t, Vulkan::ImageHandle> g_tex;
// Starts at 2 because 0 and 1 draw with the font atlas.
uint64_t g_next_tex = 2;

// Push constant mapping ImGui display coordinates to clip space.
struct Transform {
  float scale[2];
  float translate[2];
};

void AlphaBlend(Vulkan::CommandBuffer& cmd) {
  cmd.set_blend_factors(VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE,
                        VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA);
}

void AdditiveBlend(Vulkan::CommandBuffer& cmd) {
  cmd.set_blend_factors(VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE,
                        VK_BLEND_FACTOR_ONE);
}

// An empty size is rejected. Without a device the limit is 0, so every size is rejected.
bool FitsDevice(uint32_t width, uint32_t height) {
  const uint32_t limit = RenderMaxTextureSize();
  return width > 0 && height > 0 && width <= limit && height <= limit;
}

Vulkan::ImageHandle Upload(const void* rgba, uint32_t width, uint32_t height) {
  const auto info = Vulkan::ImageCreateInfo::immutable_2d_image(width, height, VK_FORMAT_R8G8B8A8_UNORM);
  Vulkan::ImageInitialData data{rgba};
  return g_dev->create_image(info, &data);
}

// The image a texture id draws with: its own, else the font atlas.
const Vulkan::Image& Resolve(uint64_t id) {
  // Ids 0 and 1, ids never stored, and released or empty handles all fall back to the atlas, so
  // g_font must exist; RenderDraw checks this first.
  if (id > kFontTexture) {
    auto it = g_tex.find(id);
    if (it != g_tex.end() && it->second) return *it->second;
  }
  return *g_font;
}

}  // namespace

// Empty on purpose: RenderDraw compares only their addresses.
void BlendAdd(const ImDrawList*, const ImDrawCmd*) {}
void BlendAlpha(const ImDrawList*, const ImDrawCmd*) {}

bool RenderInit(Vulkan::Device* device) {
  g_dev = device;
  // g_dev is stored even when null, so later calls see no device.
  if (!device) return false;
  Vulkan::ResourceLayout vert, frag;
  // Vertex inputs 0 to 2 (position, uv, colour), plus one sampled image at set 0 binding 0 and one
  // colour output.
  vert.input_mask = 0x7;
  vert.push_constant_size = sizeof(Transform);
  frag.sets[0].sampled_image_mask = 1u << 0;
  frag.output_mask = 1u << 0;
  g_prog = device->request_program(mrvshaders::kMenuVert, mrvshaders::kMenuVertSize,
                                   mrvshaders::kMenuFrag, mrvshaders::kMenuFragSize, &vert, &frag);
  return g_prog != nullptr;
}

bool RenderFonts() {
  // Dropped first, so a failure leaves no atlas and RenderHasFonts turns false.
  g_font.reset();
  if (!g_dev) return false;
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  atlas->GetTexDataAsRGBA32(&pixels, &width, &height);
  if (!pixels || width <= 0 || height <= 0 ||
      !FitsDevice(static_cast<uint32_t>(width), static_cast<uint32_t>(height))) {
    Log("font atlas of %dx%d cannot be uploaded", width, height);
    return false;
  }
  g_font = Upload(pixels, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  if (!g_font) {
    Log("font atlas upload of %dx%d failed", width, height);
    return false;
  }
  // The atlas's texture id is set only after a successful upload.
  atlas->SetTexID(TextureRef(kFontTexture));
  return true;
}

bool RenderHasFonts() { return static_cast<bool>(g_font); }

uint32_t RenderMaxTextureSize() {
  return g_dev ? g_dev->get_gpu_properties().limits.maxImageDimension2D : 0;
}

uint64_t RenderTexture(uint64_t id, const uint32_t* rgba, size_t count, uint32_t width,
                       uint32_t height) {
  if (!g_dev || !rgba || !FitsDevice(width, height)) return 0;
  // Compared in 64 bits so a large width times height cannot wrap around.
  if (uint64_t{width} * height > count) return 0;
  Vulkan::ImageHandle image = Upload(rgba, width, height);
  if (!image) return 0;
  // A nonzero id is stored as given; only 0 draws a fresh id.
  if (id == 0) id = g_next_tex++;
  g_tex[id] = std::move(image);  // a replaced image is released once the GPU is done with it
  return id;
}

void RenderRelease(uint64_t id) { g_tex.erase(id); }

void RenderDraw(Vulkan::CommandBuffer& cmd, ImDrawData* data, uint32_t fb_width,
                uint32_t fb_height) {
  // Last texture id bound; `first` below forces a rebind at the start of each list anyway.
  static uint64_t bound = kFontTexture;
  if (!data || data->TotalVtxCount <= 0 || !g_font || !g_prog) return;
  if (data->DisplaySize.x <= 0.0f || data->DisplaySize.y <= 0.0f) return;

  cmd.set_opaque_state();
  cmd.set_program(g_prog);
  cmd.set_depth_test(false, false);
  cmd.set_cull_mode(VK_CULL_MODE_NONE);
  cmd.set_blend_enable(true);
  AlphaBlend(cmd);
  cmd.set_primitive_topology(VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST);
  cmd.set_viewport({0.0f, 0.0f, static_cast<float>(fb_width), static_cast<float>(fb_height), 0.0f, 1.0f});

  const ImVec2 pos = data->DisplayPos, size = data->DisplaySize;
  Transform t;
  // Maps the display rectangle onto -1..1. For example, with pos (0,0) and size 1920x1080 the
  // scale is (2/1920, 2/1080) and the translate is (-1,-1), so x=1920 lands on +1.
  t.scale[0] = 2.0f / size.x;
  t.scale[1] = 2.0f / size.y;
  t.translate[0] = -1.0f - pos.x * t.scale[0];
  t.translate[1] = -1.0f - pos.y * t.scale[1];
  cmd.push_constants(&t, 0, sizeof t);
  cmd.set_texture(0, 0, g_font->get_view(), Vulkan::StockSampler::LinearClamp);

  cmd.set_vertex_attrib(0, 0, VK_FORMAT_R32G32_SFLOAT, offsetof(ImDrawVert, pos));
  cmd.set_vertex_attrib(1, 0, VK_FORMAT_R32G32_SFLOAT, offsetof(ImDrawVert, uv));
  cmd.set_vertex_attrib(2, 0, VK_FORMAT_R8G8B8A8_UNORM, offsetof(ImDrawVert, col));
  const uint64_t vtx_bytes = uint64_t(data->TotalVtxCount) * sizeof(ImDrawVert);
  const uint64_t idx_bytes = uint64_t(std::max(data->TotalIdxCount, 0)) * sizeof(ImDrawIdx);
  auto* vtx = static_cast<uint8_t*>(cmd.allocate_vertex_data(0, vtx_bytes, sizeof(ImDrawVert)));
  // At least 2 bytes, so the allocation is never empty when there are no indices.
  auto* idx = static_cast<uint8_t*>(cmd.allocate_index_data(std::max<uint64_t>(idx_bytes, 2), VK_INDEX_TYPE_UINT16));
  if (!vtx || !idx) {
    Log("no transient memory for %d vertices", data->TotalVtxCount);
    return;
  }
  // All lists are packed back to back. vtx_base and idx_base below add each list's starting offset
  // to its commands.
  for (int n = 0; n < data->CmdListsCount; ++n) {
    const ImDrawList* list = data->CmdLists[n];
    const size_t v = size_t(list->VtxBuffer.Size) * sizeof(ImDrawVert);
    const size_t i = size_t(list->IdxBuffer.Size) * sizeof(ImDrawIdx);
    memcpy(vtx, list->VtxBuffer.Data, v);
    memcpy(idx, list->IdxBuffer.Data, i);
    vtx += v;
    idx += i;
  }

  const ImVec2 fb_scale = data->FramebufferScale;
  const float max_x = static_cast<float>(fb_width), max_y = static_cast<float>(fb_height);
  uint32_t vtx_base = 0, idx_base = 0;
  for (int n = 0; n < data->CmdListsCount; ++n) {
    const ImDrawList* list = data->CmdLists[n];
    bool first = true;
    for (const ImDrawCmd& c : list->CmdBuffer) {
      // Blend markers switch the blend state and reset callbacks are skipped. Any other callback
      // runs with its list and command.
      if (c.UserCallback) {
        if (c.UserCallback == BlendAdd) {
          AdditiveBlend(cmd);
        } else if (c.UserCallback == BlendAlpha) {
          AlphaBlend(cmd);
        } else if (c.UserCallback != ImDrawCallback_ResetRenderState) {
          c.UserCallback(list, &c);
        }
        continue;
      }
      // The clip rect is converted to framebuffer pixels with FramebufferScale and clamped to the
      // target. Commands that end up empty are skipped.
      const float x0 = std::max((c.ClipRect.x - pos.x) * fb_scale.x, 0.0f);
      const float y0 = std::max((c.ClipRect.y - pos.y) * fb_scale.y, 0.0f);
      const float x1 = std::min((c.ClipRect.z - pos.x) * fb_scale.x, max_x);
      const float y1 = std::min((c.ClipRect.w - pos.y) * fb_scale.y, max_y);
      if (x1 <= x0 || y1 <= y0 || c.ElemCount == 0) continue;
      VkRect2D scissor;
      scissor.offset = {static_cast<int32_t>(x0), static_cast<int32_t>(y0)};
      scissor.extent = {static_cast<uint32_t>(x1 - static_cast<float>(scissor.offset.x)),
                        static_cast<uint32_t>(y1 - static_cast<float>(scissor.offset.y))};
      if (scissor.extent.width == 0 || scissor.extent.height == 0) continue;
      cmd.set_scissor(scissor);
      const uint64_t id = TextureId(c.TextureId);
      if (first || id != bound) {
        cmd.set_texture(0, 0, Resolve(id).get_view(), Vulkan::StockSampler::LinearClamp);
        bound = id;
        first = false;
      }
      cmd.draw_indexed(c.ElemCount, 1, c.IdxOffset + idx_base,
                       static_cast<int32_t>(c.VtxOffset + vtx_base));
    }
    vtx_base += static_cast<uint32_t>(list->VtxBuffer.Size);
    idx_base += static_cast<uint32_t>(list->IdxBuffer.Size);
  }
}

namespace test {

// Returns every global to its initial state between tests.
void RenderReset() {
  g_tex.clear();
  g_font.reset();
  g_next_tex = 2;
  g_prog = nullptr;
  g_dev = nullptr;
}

}  // namespace test
}  // namespace mrvmenu
