// How a software driver shares out a dispatch: llvmpipe gives each of its threads one run
// of consecutive workgroups (in row order), a run as long as the others, so a dispatch takes
// as long as its costliest run. Shaders that know the thread count lay their work out so
// that every run holds a fair share of it.
#include <algorithm>
#include <cstdlib>
#include <thread>

#include "native/native_gpu.h"
#include "platform/vulkan/device.h"

namespace mrvnative {

uint32_t DriverThreads(const Vulkan::Device& device) {
  if (device.get_gpu_properties().deviceType != VK_PHYSICAL_DEVICE_TYPE_CPU) return 1;
  if (const char* n = std::getenv("LP_NUM_THREADS")) {
    return static_cast<uint32_t>(std::clamp(std::strtol(n, nullptr, 10), 1L, 16L));
  }
  return std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
}

}  // namespace mrvnative
