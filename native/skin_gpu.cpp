// The GPU side of the skinned draws: the buffers the palette ring and the arena live in.
#include "native/skin_gpu.h"

#include <cstdio>

#include "host/gpu_shm.h"
#include "native/mrvskin.h"
#include "native/skin_arena.h"
#include "native/skin_history.h"
#include "native/skin_layout.h"
#include "native/skin_motion.h"
#include "platform/vulkan/device.h"

namespace mrvskin {
namespace {

constexpr uint64_t kPaletteBufferBytes = uint64_t{kPaletteSlots} * kGpuSkinPaletteBytes;

Vulkan::BufferHandle g_palbuf, g_arenabuf;

bool CreateBuffers(Vulkan::Device& device) {
  Vulkan::BufferCreateInfo info;
  info.domain = Vulkan::BufferDomain::LinkedDeviceHost;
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
  if (device && !g_palbuf && !CreateBuffers(*device)) return false;
  const bool view = ReadMvView();
  std::fprintf(stderr, "[native] set-2 characters on; motion vectors on%s\n", view ? " (MRV_GPU_MV_VIEW)" : "");
  return true;
}

const Vulkan::BufferHandle& ArenaBuffer() { return g_arenabuf; }

const Vulkan::BufferHandle& PaletteBuffer() { return g_palbuf; }

}  // namespace mrvskin
