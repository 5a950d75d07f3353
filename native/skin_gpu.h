// The GPU objects of the skinned draws: the palette and arena buffers.
#pragma once
#include "platform/vulkan/buffer.h"

namespace mrvskin {

const Vulkan::BufferHandle& ArenaBuffer();
const Vulkan::BufferHandle& PaletteBuffer();

}  // namespace mrvskin
