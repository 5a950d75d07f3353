// The shadow map: the characters' depth from the light, drawn depth only into a map kept
// from vsync to vsync, with the boxes of map texels they reach. Each draw first puts the
// boxes the last one reached back to depth 0, which costs a small part of clearing the
// whole map; the map is cleared whole only when its last contents are not known.
#include "native/shadow_map.h"

#include <algorithm>
#include <cstring>

#include "native/draw_state.h"
#include "native/mrvnative.h"
#include "native/mrvskin.h"
#include "native/native_gpu.h"
#include "native/native_frame.h"
#include "native/shadow_test.h"
#include "platform/vulkan/command_buffer.h"
#include "platform/vulkan/device.h"
#include "skin_shaders.h"

namespace mrvnative {
namespace {

constexpr uint32_t kPrimAbe = 1u << 6;
constexpr float kShadowDepth = 8388608.0f;  // 2^23: the middle of a 24-bit depth range
constexpr uint32_t kBoxes = 32;  // draws past the last box widen it
constexpr VkDeviceSize kBoxBytes = 16;
constexpr VkDeviceSize kBoundsBytes = kBoxBytes * (1 + kBoxes);  // the count, then the boxes

Vulkan::ImageHandle g_map;
// The boxes of the last two draws, one written while the other is erased.
Vulkan::BufferHandle g_bounds[2];
uint32_t g_last = 0;          // which holds the boxes of the last draw into g_map
uint32_t g_last_boxes = 0;    // how many
bool g_erasable = false;      // g_map holds depth 0 outside those boxes
Vulkan::Program* g_erase_prog = nullptr;

bool CastsShadow(const Stored& r) {
  if (!r.skin || !r.camera || r.pass != 0 || (r.prim & kPrimAbe)) return false;
  return r.skin->header.exclusion == 0;
}

// A character's light transform: its transform x the camera inverse x the light matrix.
void LightTransform(const Stored& r, const float light_matrix[16], float out[4][4]) {
  float transform[4][4], inverse[4][4], light[4][4], to_world[4][4];
  std::memcpy(transform, r.skin->header.transform, sizeof transform);
  std::memcpy(inverse, r.camera->inverse, sizeof inverse);
  std::memcpy(light, light_matrix, sizeof light);
  Mul4(transform, inverse, to_world);
  Mul4(to_world, light, out);
}

const Vulkan::Buffer* Bounds(Vulkan::Device& device, uint32_t which) {
  Vulkan::BufferHandle& bounds = g_bounds[which];
  if (!bounds) {
    Vulkan::BufferCreateInfo info;
    info.domain = Vulkan::BufferDomain::Device;
    info.size = kBoundsBytes;
    info.usage = VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    bounds = device.create_buffer(info);
  }
  return bounds.get();
}

// The map, made once and drawn into by one vsync at a time; made anew (and cleared) should
// anything still hold it.
Vulkan::ImageHandle MapImage(Vulkan::Device& device) {
  if (!g_map || g_map->reference_count() != 1) {
    g_map = device.create_image(Vulkan::ImageCreateInfo::render_target(kShadowMapSize, kShadowMapSize,
                                                                       VK_FORMAT_D32_SFLOAT));
    g_erasable = false;
  }
  return g_map;
}

// The last draw's boxes (with the shadow pass's slack) back to depth 0: two triangles for
// each, whatever the depth there.
void Erase(Vulkan::CommandBuffer& cmd, const Vulkan::Buffer& last, uint32_t boxes) {
  cmd.set_program(g_erase_prog);
  cmd.set_specialization_constant_mask(0);
  cmd.set_depth_test(true, true);
  cmd.set_depth_compare(VK_COMPARE_OP_ALWAYS);
  cmd.set_storage_buffer(0, 4, last);
  const float size = static_cast<float>(kShadowMapSize);
  cmd.push_constants(&size, 0, sizeof size);
  cmd.draw(6, boxes);
}

}  // namespace

ShadowMap DrawShadowMap(Vulkan::CommandBuffer& cmd, const std::vector<const Stored*>& list, const Region& region,
                        const float light_matrix[16]) {
  Vulkan::Device& device = cmd.get_device();
  ShadowMap map;
  const uint32_t next = g_last ^ 1;
  const Vulkan::Buffer* bounds = Bounds(device, next);
  const Vulkan::Buffer* last = Bounds(device, g_last);
  map.depth = MapImage(device);
  if (!bounds || !last || !map.depth) {
    Log("vsync %u: the shadow map could not be created", LastVsync());
    map.depth.reset();
    return map;
  }

  // The map and the boxes were read by an earlier vsync's shadow pass; the last draw's
  // boxes, written by its vertex stage, are read by this one's.
  const VkImageLayout depth_layout = DepthAttachmentLayout(device);
  const bool erase = g_erasable && g_erase_prog;
  g_erasable = false;
  cmd.barrier(VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_ACCESS_2_MEMORY_READ_BIT, VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT,
              VK_ACCESS_2_TRANSFER_WRITE_BIT);
  uint32_t casters = 0;
  for (const Stored* r : list) casters += CastsShadow(*r);
  const uint32_t boxes = std::min(casters, kBoxes);
  cmd.fill_buffer(*bounds, 0, kBoxBytes, boxes);
  cmd.fill_buffer(*bounds, kBoxBytes, kBoundsBytes - kBoxBytes, 0xFFFFFFFFu);
  cmd.barrier(VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT | VK_PIPELINE_STAGE_2_VERTEX_SHADER_BIT,
              VK_ACCESS_2_TRANSFER_WRITE_BIT | VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT,
              VK_PIPELINE_STAGE_2_VERTEX_SHADER_BIT,
              VK_ACCESS_2_SHADER_STORAGE_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT);
  cmd.image_barrier(*map.depth, erase ? VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL : VK_IMAGE_LAYOUT_UNDEFINED,
                    depth_layout, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, 0,
                    VK_PIPELINE_STAGE_2_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT,
                    VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT);

  Vulkan::RenderPassInfo rp;
  rp.num_color_attachments = 0;
  rp.depth_stencil = &map.depth->get_view();
  rp.depth_stencil_ops =
      (erase ? Vulkan::DEPTH_STENCIL_LOAD_BIT : Vulkan::DEPTH_STENCIL_CLEAR_BIT) | Vulkan::DEPTH_STENCIL_STORE_BIT;
  rp.clear_depth_stencil = {0.0f, 0};  // 0.0 is the farthest: the GS keeps the greater depth
  cmd.begin_render_pass(rp);
  cmd.set_opaque_state();
  cmd.set_cull_mode(VK_CULL_MODE_NONE);
  if (erase) Erase(cmd, *last, g_last_boxes);
  cmd.set_storage_buffer(0, 4, *bounds);
  mrvskin::Begin();

  const float w = static_cast<float>(region.width) / 2, h = static_cast<float>(region.height) / 2;
  const float vscale[4] = {w, h, 0.98f * kShadowDepth, 0}, voffset[4] = {w, h, kShadowDepth, 0};
  uint32_t box = 0;
  for (const Stored* r : list) {
    if (!CastsShadow(*r)) continue;
    const uint32_t this_box = std::min(box++, kBoxes - 1);
    const DrawRegs regs = RegsOf(*r);
    float light[4][4];
    LightTransform(*r, light_matrix, light);
    const uint32_t count = mrvskin::BindShadow(cmd, *r->skin, light, vscale, voffset, AlphaTestDrops(regs.test));
    if (count == 0) continue;
    const Vulkan::Image* texture = TextureImageOf(device, r->tex);
    if (!texture) continue;
    alignas(16) float head[24];  // the block's first 96 bytes
    std::memcpy(head, light, 64);
    std::memcpy(head + 16, vscale, 16);
    std::memcpy(head + 20, voffset, 16);
    const DrawState state = MapDrawState(regs, region, 1, true);
    cmd.set_depth_test(true, state.depth_write);
    cmd.set_depth_compare(state.depth_compare);
    cmd.set_scissor(state.scissor);
    cmd.set_texture(0, 1, texture->get_view(), Vulkan::StockSampler::NearestClamp);
    NativeUbo block = MakeNativeUbo(*r, region, 1, head);
    block.object[1] = static_cast<float>(this_box);
    void* ubo = cmd.allocate_constant_data(0, 0, sizeof block);
    if (!ubo) continue;
    std::memcpy(ubo, &block, sizeof block);
    cmd.draw_indexed(count);
  }
  cmd.set_specialization_constant_mask(0);
  cmd.end_render_pass();

  cmd.image_barrier(*map.depth, depth_layout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                    VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT, VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
                    VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_SAMPLED_READ_BIT);
  cmd.barrier(VK_PIPELINE_STAGE_2_VERTEX_SHADER_BIT, VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT,
              VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_STORAGE_READ_BIT);
  g_last = next;
  g_last_boxes = boxes;
  g_erasable = true;
  map.bounds = bounds;
  return map;
}

bool CreateShadowEraseProgram(Vulkan::Device& device) {
  Vulkan::ResourceLayout vert;
  vert.sets[0].storage_buffer_mask = 1u << 4;  // the boxes
  vert.push_constant_size = sizeof(float);
  g_erase_prog = device.request_program(mrvshaders::kShadowEraseVert, mrvshaders::kShadowEraseVertSize, nullptr, 0,
                                        &vert, nullptr);
  return g_erase_prog != nullptr;
}

namespace test {
Vulkan::ImageHandle ShadowMapToRead() {
  g_erasable = false;
  return g_map;
}
}  // namespace test

}  // namespace mrvnative
