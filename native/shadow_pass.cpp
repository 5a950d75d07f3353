// Shadows of the skinned characters over the live composite: an orthographic light fitted
// around the characters of the displayed buffer, their depth from it drawn into a 2048 x
// 2048 map (shadow_map.cpp), and kShadow darkening what the map hides from the light,
// skipping at once the pixels that lie outside every box the characters reach in it. The
// light leans from the vertical by renderer.shadow_angle toward renderer.shadow_azimuth;
// only which way is up comes from the game's lights.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "config/mrvcfg.h"
#include "native/kept_images.h"
#include "native/mrvnative.h"
#include "native/mrvskin.h"
#include "native/native_frame.h"
#include "native/native_gpu.h"
#include "native/shadow_light.h"
#include "native/shadow_map.h"
#include "native/shadow_test.h"
#include "platform/vulkan/command_buffer.h"
#include "platform/vulkan/device.h"
#include "skin_shaders.h"

namespace mrvnative {
namespace {

constexpr uint32_t kGroup = 8;
constexpr uint32_t kShadowUboBytes = 736;
constexpr uint32_t kLogPeriod = 600;

struct ShadowUbo {
  float camera_inverse[16];
  float light[16];
  float cam0[4];
  float cam1[4];
  float offset[2];
  float zinv;
  float strength;
  int32_t width, height, scale, map_size;
  float bias;
  int32_t characters;
  float pad[2];
  float up[4];
  float chars[kMaxShadowCharacters][4];
};
static_assert(sizeof(ShadowUbo) == kShadowUboBytes);

// A point of a composite pixel's surface in a linear form: (x ex + y ey + e0) / composite
// depth + k.
struct PixelPlanes {
  float ex[4], ey[4], e0[4], k[4];
};
// The map point of a pixel for the test that skips it (see shadow_skip.glsl): (texel x,
// texel y, receiver depth); then the tile grid (tiles per row, rows of tiles, 1 to list
// every tile).
struct SkipPlanes {
  PixelPlanes map;
  int32_t grid[4];
};

// The tile list's buffer: the indirect dispatch's group counts, then a word per tile listed.
constexpr VkDeviceSize kTileHead = 16;

uint32_t g_passes = 0;
bool g_every_tile = false;  // test hook
Vulkan::Program* g_tiles_prog = nullptr;
Vulkan::BufferHandle g_tiles;

uint32_t Groups(uint32_t n) { return (n + kGroup - 1) / kGroup; }

// The camera's unprojection (a pixel's view ray at the scale, its depth from the GS depth)
// followed by the row-vector transform `to` (times mul, plus add), folded into a linear
// form per coordinate.
PixelPlanes MakePlanes(const ShadowUbo& u, const double to[4][4], const double mul[3], const double add[3]) {
  const double s = u.scale, fx = u.cam0[0], fy = u.cam0[1];
  const double depth = double{u.cam0[2]} * (double{u.zinv} - 1.0);  // times 1 / composite depth
  const double ax = 1.0 / (s * fx), bx = (0.5 / s - 0.5 + u.offset[0] - 2048.0) / fx;
  const double ay = -1.0 / (s * fy), by = -(0.5 / s - 0.5 + u.offset[1] - 2048.0) / fy;
  PixelPlanes p{};
  for (int j = 0; j < 3; ++j) {
    p.ex[j] = static_cast<float>(depth * ax * to[0][j] * mul[j]);
    p.ey[j] = static_cast<float>(depth * ay * to[1][j] * mul[j]);
    p.e0[j] = static_cast<float>(depth * (bx * to[0][j] + by * to[1][j] + to[2][j]) * mul[j]);
    p.k[j] = static_cast<float>(to[3][j] * mul[j] + add[j]);
  }
  return p;
}

// The map point: through the camera inverse and the light to (texel x, texel y, depth).
SkipPlanes MakeSkipPlanes(const ShadowUbo& u) {
  double n[4][4] = {};  // camera inverse x light, row vectors
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      for (int k = 0; k < 4; ++k) n[i][j] += double{u.camera_inverse[4 * i + k]} * u.light[4 * k + j];
    }
  }
  const double half = u.map_size * 0.5;
  const double mul[3] = {half, half, 0.49}, add[3] = {half + 0.5, half + 0.5, 0.5};
  SkipPlanes p{};
  p.map = MakePlanes(u, n, mul, add);
  return p;
}

// The world point: through the camera inverse alone.
PixelPlanes MakeWorldPlanes(const ShadowUbo& u) {
  double n[4][4];
  for (int i = 0; i < 16; ++i) n[i / 4][i % 4] = u.camera_inverse[i];
  const double mul[3] = {1, 1, 1}, add[3] = {0, 0, 0};
  return MakePlanes(u, n, mul, add);
}

// The tile list, kept while it holds this many tiles; nullptr when it cannot be made.
const Vulkan::Buffer* TileList(Vulkan::Device& device, uint32_t tiles) {
  return KeptBuffer(g_tiles, device, kTileHead + 4 * VkDeviceSize{tiles},
                    VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT |
                        VK_BUFFER_USAGE_TRANSFER_DST_BIT);
}

}  // namespace

// The pass itself, the search for the tiles it visits and the map's erase (without them
// there is no pass).
Vulkan::Program* CreateShadowProgram(Vulkan::Device& device) {
  Vulkan::ResourceLayout tiles;
  tiles.sets[0].uniform_buffer_mask = 1u << 3 | 1u << 7;  // ShadowUbo, world point
  // the boxes the characters reach, the tile list, the depth ranges
  tiles.sets[0].storage_buffer_mask = 1u << 5 | 1u << 6 | 1u << 8;
  tiles.push_constant_size = sizeof(SkipPlanes);
  g_tiles_prog = device.request_program(mrvshaders::kShadowTilesComp, mrvshaders::kShadowTilesCompSize, &tiles);
  if (!g_tiles_prog || !CreateShadowEraseProgram(device)) return nullptr;
  Vulkan::ResourceLayout layout = tiles;
  layout.sets[0].uniform_buffer_mask = 1u << 3;             // ShadowUbo
  layout.sets[0].storage_buffer_mask = 1u << 5 | 1u << 6;  // the boxes, the tile list
  layout.sets[0].sampled_image_mask = 1u << 0 | 1u << 1;  // native depth, the map
  layout.sets[0].storage_image_mask = 1u << 2 | 1u << 4;  // composite, composite depth
  return device.request_program(mrvshaders::kShadowComp, mrvshaders::kShadowCompSize, &layout);
}

Shadows DrawShadows(Vulkan::CommandBuffer& cmd, const std::vector<const Stored*>& list, const Region& region) {
  Shadows shadows;
  shadows.fit = FitShadowLight(list, ShadowSettingsNow());
  const ShadowFit& fit = shadows.fit;
  if (!fit.ok) return shadows;

  Region map_region = region;
  map_region.width = map_region.height = kShadowMapSize;
  map_region.offx = map_region.offy = 0;
  map_region.zscale = std::ldexp(1.0f, -24);
  map_region.margin = 0;
  shadows.map = DrawShadowMap(cmd, list, map_region, fit.light);
  if (g_passes++ % kLogPeriod == 0) {
    Log("shadows: light (%.2f %.2f %.2f), %d characters, centre (%.2f %.2f %.2f) radius %.2f", fit.direction[0],
        fit.direction[1], fit.direction[2], fit.characters, fit.centre[0], fit.centre[1], fit.centre[2],
        fit.half_size);
  }
  return shadows;
}

void ShadowPass(Vulkan::CommandBuffer& cmd, const Shadows& shadows, const Region& region,
                const Vulkan::Image& native_depth, const Vulkan::Image& composite,
                const Vulkan::Image& composite_depth, const Vulkan::Buffer& depth_ranges, int strength) {
  const ShadowFit& fit = shadows.fit;
  const ShadowMap& map = shadows.map;
  if (!fit.ok || !map.depth) return;

  ShadowUbo u{};
  std::memcpy(u.camera_inverse, fit.camera->inverse, sizeof u.camera_inverse);
  std::memcpy(u.light, fit.light, sizeof u.light);
  std::memcpy(u.cam0, fit.camera->vec0, sizeof u.cam0);
  std::memcpy(u.cam1, fit.camera->vec1, sizeof u.cam1);
  u.offset[0] = region.offx - static_cast<float>(region.margin);
  u.offset[1] = region.offy;
  u.zinv = 1.0f / region.zscale;
  u.strength = static_cast<float>(std::min(strength, 100)) * 0.01f;
  const uint32_t scale = native_depth.get_height() / std::max(1u, region.height);
  u.width = static_cast<int32_t>(region.width + 2 * region.margin);
  u.height = static_cast<int32_t>(region.height);
  u.scale = static_cast<int32_t>(scale);
  u.map_size = static_cast<int32_t>(kShadowMapSize);
  u.bias = static_cast<float>(std::max(mrvcfg::GetInt("debug.shadow_bias"), 1)) * 1e-5f;
  u.characters = static_cast<int32_t>(fit.entries.size());
  u.up[1] = fit.up_sign;
  const float radius = static_cast<float>(std::max(mrvcfg::GetInt("debug.shadow_char_radius"), 1)) * 0.01f;
  for (size_t i = 0; i < fit.entries.size(); ++i) {
    std::memcpy(u.chars[i], fit.entries[i].data(), 12);
    u.chars[i][3] = radius;
  }

  // Most of the composite lies outside every shadow: the pass visits only the tiles that a
  // search over the composite depth lists, through an indirect dispatch.
  const uint32_t groups_x = Groups(scale * (region.width + 2 * region.margin));
  const uint32_t groups_y = Groups(scale * region.height);
  const uint32_t tile_count = groups_x * groups_y;
  const Vulkan::Buffer* tiles = TileList(cmd.get_device(), tile_count);
  if (!tiles) {
    Log("vsync %u: the shadow pass's tile list could not be created", LastVsync());
    return;
  }
  SkipPlanes planes = MakeSkipPlanes(u);
  planes.grid[0] = static_cast<int32_t>(groups_x);
  planes.grid[1] = static_cast<int32_t>(groups_y);
  planes.grid[2] = g_every_tile;

  // The list was read by an earlier vsync's pass.
  cmd.barrier(VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_ACCESS_2_MEMORY_READ_BIT, VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT,
              VK_ACCESS_2_TRANSFER_WRITE_BIT);
  cmd.fill_buffer(*tiles, 0, 4, 0);
  cmd.fill_buffer(*tiles, 4, 8, 1);
  cmd.barrier(VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT,
              VK_ACCESS_2_SHADER_STORAGE_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT);

  cmd.set_program(g_tiles_prog);
  cmd.set_storage_buffer(0, 5, *map.bounds);
  cmd.set_storage_buffer(0, 8, depth_ranges);
  cmd.set_storage_buffer(0, 6, *tiles);
  void* block = cmd.allocate_constant_data(0, 3, sizeof u);
  if (!block) return;
  std::memcpy(block, &u, sizeof u);
  cmd.push_constants(&planes, 0, sizeof planes);
  void* world = cmd.allocate_constant_data(0, 7, sizeof(PixelPlanes));
  if (!world) return;
  const PixelPlanes world_planes = MakeWorldPlanes(u);
  std::memcpy(world, &world_planes, sizeof world_planes);
  cmd.dispatch(Groups(groups_x), Groups(groups_y), 1);
  cmd.barrier(VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT,
              VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_2_DRAW_INDIRECT_BIT,
              VK_ACCESS_2_SHADER_STORAGE_READ_BIT | VK_ACCESS_2_INDIRECT_COMMAND_READ_BIT);

  cmd.set_program(ShadowProgram());
  cmd.set_texture(0, 0, native_depth.get_view(), Vulkan::StockSampler::NearestClamp);
  cmd.set_texture(0, 1, map.depth->get_view(), Vulkan::StockSampler::NearestClamp);
  cmd.set_storage_texture(0, 2, composite.get_view());
  cmd.set_storage_texture(0, 4, composite_depth.get_view());
  block = cmd.allocate_constant_data(0, 3, sizeof u);
  if (!block) return;
  std::memcpy(block, &u, sizeof u);
  cmd.push_constants(&planes, 0, sizeof planes);
  cmd.dispatch_indirect(*tiles, 0);
  cmd.barrier(VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT,
              VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT,
              VK_ACCESS_2_SHADER_STORAGE_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT |
                  VK_ACCESS_2_TRANSFER_READ_BIT);
}

namespace test {
void ShadowEveryTile(bool every) { g_every_tile = every; }
}  // namespace test

}  // namespace mrvnative
