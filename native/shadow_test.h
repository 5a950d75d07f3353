// Test hooks of the shadows: the pass visits only the tiles its search lists, which a test
// compares with the pass over every tile (the same picture); the map is erased where the
// last draw reached instead of cleared, which a test compares with a cleared map.
#pragma once
#include "platform/vulkan/image.h"

namespace mrvnative::test {

// Whether the shadow pass visits every tile of the composite (false: the tiles it lists).
void ShadowEveryTile(bool every);

// The map as the last vsync drew it (SHADER_READ_ONLY_OPTIMAL), for a read-back that leaves
// it in another layout: the next draw clears it whole.
Vulkan::ImageHandle ShadowMapToRead();

}  // namespace mrvnative::test
