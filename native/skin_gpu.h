// The GPU objects of the skinned draws: the palette and arena buffers, the device and the
// motion-vector program.
#pragma once
#include "platform/vulkan/buffer.h"

namespace Vulkan {
class Device;
class Program;
}  // namespace Vulkan

namespace mrvskin {

const Vulkan::BufferHandle& ArenaBuffer();
const Vulkan::BufferHandle& PaletteBuffer();
Vulkan::Device* SkinDevice();
Vulkan::Program* MotionProgram();

}  // namespace mrvskin
