// The shadow map: the characters of a draw list drawn depth only from the light into a
// kShadowMapSize square kept from vsync to vsync (left in SHADER_READ_ONLY_OPTIMAL), and
// the boxes of map texels each reaches (see skin_shadow.vert), both ready for compute
// reads. The next draw first returns those boxes to depth 0.
#pragma once
#include <cstdint>
#include <vector>

#include "native/native_gpu.h"
#include "native/shadow_light.h"
#include "platform/vulkan/buffer.h"

namespace mrvnative {

struct ShadowMap {
  Vulkan::ImageHandle depth;               // D32_SFLOAT, 0.0 where no character is
  const Vulkan::Buffer* bounds = nullptr;  // the number of boxes, then min x, min y, ~max x, ~max y + 2^21
};

// region: the map's (kShadowMapSize square, no offsets); light_matrix: world to the light's
// view. An empty depth when the map could not be made (logged).
ShadowMap DrawShadowMap(Vulkan::CommandBuffer& cmd, const std::vector<const Stored*>& list, const Region& region,
                        const float light_matrix[16]);

// The light fitted around a draw list's characters, and their map drawn from it (empty when
// there is no light or the map could not be made).
struct Shadows {
  ShadowFit fit;
  ShadowMap map;
};
// Drawn ahead of the composite, which does not read the map: a software driver rasterizes
// it while the composite runs. region: the composite's.
Shadows DrawShadows(Vulkan::CommandBuffer& cmd, const std::vector<const Stored*>& list, const Region& region);

// The program that puts the last draw's boxes back to depth 0.
bool CreateShadowEraseProgram(Vulkan::Device& device);

}  // namespace mrvnative
