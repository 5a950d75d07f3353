// The GPU side of the skinned draws: the buffers the palette ring and the arena live in,
// the skinned program, and binding a draw for the replay and for the shadow map.
#include "native/skin_gpu.h"

#include <cstdio>
#include <cstring>

#include "host/gpu_shm.h"
#include "native/mrvskin.h"
#include "native/native_gpu.h"
#include "native/skin_arena.h"
#include "native/skin_history.h"
#include "native/skin_layout.h"
#include "native/skin_motion.h"
#include "platform/vulkan/command_buffer.h"
#include "platform/vulkan/device.h"
#include "skin_shaders.h"

namespace mrvskin {
namespace {

constexpr uint64_t kPaletteBufferBytes = uint64_t{kPaletteSlots} * kGpuSkinPaletteBytes;
constexpr uint32_t kMvPushBytes = 36;
// Flags the shadow map's block clears: exclusion and history are the drawn frame's.
constexpr int32_t kShadowClearedFlags = kFlagExcluded | kFlagHistory | kFlagPrevExcluded;
// The shadow map's vertex stage takes these as constants of its pipeline (skin_shadow.vert):
// the layout family (one of the five of the family table) and whether the viewport is
// orthographic.
constexpr uint32_t kShadowConstantFamily = 0;
constexpr uint32_t kShadowConstantOrthographic = 1;
constexpr uint32_t kShadowConstants = 1u << kShadowConstantFamily | 1u << kShadowConstantOrthographic;

// The modules by the names the renderer gives them.
const unsigned char* const kVert = mrvshaders::kSkinVert;
const unsigned char* const kFrag = mrvshaders::kSkinFrag;
const unsigned char* const kMv = mrvshaders::kMotionResolveComp;

Vulkan::Device* g_device = nullptr;
Vulkan::Program* g_prog = nullptr;
Vulkan::Program* g_mvprog = nullptr;
Vulkan::Program* g_shadow_prog = nullptr;       // depth only
Vulkan::Program* g_shadow_test_prog = nullptr;  // depth and the alpha test
Vulkan::BufferHandle g_palbuf, g_arenabuf;

void CreatePrograms(Vulkan::Device& device) {
  Vulkan::ResourceLayout vert, frag;
  vert.input_mask = 0x3F;
  vert.sets[0].uniform_buffer_mask = 1u << 0 | 1u << 2;  // NativeUbo, SkinUbo
  vert.sets[0].storage_buffer_mask = 1u << 3;            // the palettes
  frag.sets[0].uniform_buffer_mask = 1u << 0 | 1u << 2;
  frag.sets[0].sampled_image_mask = 1u << 1;
  frag.output_mask = 0x7;  // colour, motion, object id
  g_prog = device.request_program(kVert, mrvshaders::kSkinVertSize, kFrag, mrvshaders::kSkinFragSize, &vert, &frag);
  Vulkan::ResourceLayout shadow_vert = vert, shadow_frag;
  shadow_vert.sets[0].storage_buffer_mask |= 1u << 4;  // the box of map texels reached
  shadow_frag.sets[0].uniform_buffer_mask = 1u << 0;
  shadow_frag.sets[0].sampled_image_mask = 1u << 1;
  g_shadow_prog = device.request_program(mrvshaders::kSkinShadowVert, mrvshaders::kSkinShadowVertSize, nullptr, 0,
                                         &shadow_vert, nullptr);
  g_shadow_test_prog =
      device.request_program(mrvshaders::kSkinShadowVert, mrvshaders::kSkinShadowVertSize, mrvshaders::kSkinShadowFrag,
                             mrvshaders::kSkinShadowFragSize, &shadow_vert, &shadow_frag);
  Vulkan::ResourceLayout mv;
  mv.sets[0].sampled_image_mask = 0x7;           // native colour, depth, motion
  mv.sets[0].storage_image_mask = 1u << 3 | 1u << 4;  // the composite, the motion image
  mv.sets[0].storage_buffer_mask = 1u << 5;      // the GS frame's planes
  mv.push_constant_size = kMvPushBytes;
  g_mvprog = device.request_program(kMv, mrvshaders::kMotionResolveCompSize, &mv);
}

bool CreateBuffers(Vulkan::Device& device) {
  Vulkan::BufferCreateInfo info;
  info.domain = mrvnative::StreamDomain(device, false);
  info.size = kPaletteBufferBytes;
  info.usage = VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
  g_palbuf = device.create_buffer(info);
  info.size = kArenaBytes;
  info.usage = VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT |
               VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
  g_arenabuf = device.create_buffer(info);
  if (!g_palbuf || !g_arenabuf) {
    g_palbuf.reset();
    g_arenabuf.reset();
    return false;
  }
  MapRings(static_cast<uint8_t*>(device.map_host_buffer(*g_palbuf, Vulkan::MEMORY_ACCESS_WRITE_BIT)),
           static_cast<uint8_t*>(device.map_host_buffer(*g_arenabuf, Vulkan::MEMORY_ACCESS_WRITE_BIT)));
  return true;
}

}  // namespace

bool Init(Vulkan::Device* device) {
  ReserveHistory();
  // Without a device (the capture's own tests) only the CPU side runs: nothing is drawn.
  if (device) {
    g_device = device;
    if (!g_prog || !g_mvprog) CreatePrograms(*device);
    if (!g_palbuf && !CreateBuffers(*device)) return false;
  }
  const bool view = ReadMvView();
  std::fprintf(stderr, "[native] set-2 characters on; motion vectors on%s\n", view ? " (MRV_GPU_MV_VIEW)" : "");
  return !device || (g_prog && g_mvprog);
}

void Begin() {
  FlushStage();
  if (g_arenabuf) {  // publish the CPU's writes where the memory is not coherent
    g_device->unmap_host_buffer(*g_arenabuf, Vulkan::MEMORY_ACCESS_WRITE_BIT);
    g_device->unmap_host_buffer(*g_palbuf, Vulkan::MEMORY_ACCESS_WRITE_BIT);
  }
  PassBegin();
}

uint32_t Bind(Vulkan::CommandBuffer& cmd, const Draw& d) {
  cmd.set_program(g_prog);
  cmd.set_primitive_topology(VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST);
  if (d.index_count == 0 || !g_arenabuf) return 0;
  if (d.mode != kModeLit && !PaletteLive(d.palette)) return 0;  // its slot was written again
  if (!ArenaLive(d.vertex_pos)) return 0;                         // its data may be overwritten
  const Vulkan::Buffer& arena = *g_arenabuf;
  cmd.set_vertex_binding(0, arena, d.vertex_pos % kArenaBytes, sizeof(StagedVertex));
  cmd.set_vertex_attrib(0, 0, VK_FORMAT_R32G32B32A32_SFLOAT, offsetof(StagedVertex, v.pos));
  cmd.set_vertex_attrib(1, 0, VK_FORMAT_R32G32B32A32_SFLOAT, offsetof(StagedVertex, v.data0));
  cmd.set_vertex_attrib(2, 0, VK_FORMAT_R32G32B32A32_SFLOAT, offsetof(StagedVertex, v.data1));
  cmd.set_vertex_attrib(3, 0, VK_FORMAT_R32G32B32A32_UINT, offsetof(StagedVertex, v.bones));
  cmd.set_vertex_attrib(4, 0, VK_FORMAT_R32G32B32A32_SFLOAT, offsetof(StagedVertex, v.weights));
  cmd.set_vertex_attrib(5, 0, VK_FORMAT_R32G32B32A32_SFLOAT, offsetof(StagedVertex, prev));
  cmd.set_index_buffer(arena, d.index_pos % kArenaBytes, VK_INDEX_TYPE_UINT16);
  cmd.set_storage_buffer(0, 3, *g_palbuf);
  cmd.set_uniform_buffer(0, 2, arena, d.uniform_pos % kArenaBytes, kUboBytes);
  PassReads(d.palette);
  if (d.history) PassReads(d.prev_palette);
  PassReadsArena(d.vertex_pos);
  return d.index_count;
}

uint32_t BindShadow(Vulkan::CommandBuffer& cmd, const Draw& d, const float light[4][4], const float* scale,
                    const float* offset, bool alpha_drops) {
  Vulkan::Program* program = alpha_drops ? g_shadow_test_prog : g_shadow_prog;
  if (!program) return 0;
  const uint32_t count = Bind(cmd, d);
  if (count == 0) return 0;
  cmd.set_program(program);
  cmd.set_specialization_constant_mask(kShadowConstants);
  cmd.set_specialization_constant(kShadowConstantFamily, static_cast<uint32_t>(d.mode));
  cmd.set_specialization_constant(kShadowConstantOrthographic, scale[3] == 0.0f);
  SkinUbo ubo;
  BuildUbo(d, &ubo);
  std::memcpy(ubo.transform, light, sizeof ubo.transform);
  std::memcpy(ubo.viewport_scale, scale, sizeof ubo.viewport_scale);
  std::memcpy(ubo.viewport_offset, offset, sizeof ubo.viewport_offset);
  ubo.mode[2] = 0;
  ubo.mode[3] &= ~kShadowClearedFlags;
  void* block = cmd.allocate_constant_data(0, 2, sizeof ubo);
  if (!block) return 0;
  std::memcpy(block, &ubo, sizeof ubo);
  return count;
}

Vulkan::Device* SkinDevice() { return g_device; }

Vulkan::Program* MotionProgram() { return g_mvprog; }

const Vulkan::BufferHandle& ArenaBuffer() { return g_arenabuf; }

const Vulkan::BufferHandle& PaletteBuffer() { return g_palbuf; }

}  // namespace mrvskin
