// Where buffers the CPU writes every pass live: straight in VRAM through the bus when the
// device maps a large VRAM heap (Resizable BAR), else in host memory.
#include <cstdlib>

#include "config/mrvcfg.h"
#include "native/mrvnative.h"
#include "native/native_gpu.h"
#include "platform/vulkan/device.h"

namespace mrvnative {
namespace {

constexpr VkDeviceSize kRebarHeapBytes = VkDeviceSize{1} << 30;  // a small BAR window is not it

}  // namespace

Vulkan::BufferDomain StreamDomain(const Vulkan::Device& device, bool prefer_device) {
  static int rebar = -1;  // decided once per process
  if (rebar < 0) {
    const VkPhysicalDeviceMemoryProperties& mem = device.get_memory_properties();
    constexpr VkMemoryPropertyFlags kWanted = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT | VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    VkDeviceSize heap = 0;
    for (uint32_t i = 0; i < mem.memoryTypeCount; ++i) {
      if ((mem.memoryTypes[i].propertyFlags & kWanted) != kWanted) continue;
      const VkDeviceSize size = mem.memoryHeaps[mem.memoryTypes[i].heapIndex].size;
      if (size > heap) heap = size;
    }
    rebar = heap > kRebarHeapBytes;
    if (const char* v = mrvcfg::CStr("debug.rebar")) rebar = std::atoi(v) != 0;
    Log("host-visible VRAM heap %llu MiB: streamed buffers in %s", static_cast<unsigned long long>(heap >> 20),
        rebar ? "VRAM (Resizable BAR)" : "host memory (no Resizable BAR)");
  }
  if (!rebar) return Vulkan::BufferDomain::Host;
  return prefer_device ? Vulkan::BufferDomain::LinkedDeviceHostPreferDevice : Vulkan::BufferDomain::LinkedDeviceHost;
}

}  // namespace mrvnative
