#include "host/pipeline_cache.h"

#include <functional>
#include <vector>

#include "host/host_log.h"
#include "host/pipeline_cache_file.h"

namespace mrvhost {

namespace {
bool g_pcache = false;         // the cache was initialised at start-up
Vulkan::Device* g_device = nullptr;  // the device it was loaded into
PipelineCacheSave g_pcache_save;

std::function<uint64_t()> SizeOf(Vulkan::Device& device) {
  return [&device] { return static_cast<uint64_t>(device.get_pipeline_cache_size()); };
}
std::function<bool(uint8_t*, uint64_t)> DataOf(Vulkan::Device& device) {
  return [&device](uint8_t* data, uint64_t size) {
    return device.get_pipeline_cache_data(data, static_cast<size_t>(size));
  };
}
}  // namespace

bool LoadPipelineCache(Vulkan::Device& device) {
  g_device = &device;
  const std::string path = PipelineCachePath();
  std::vector<uint8_t> bytes;
  if (!ReadPipelineCacheFile(path, &bytes)) {
    g_pcache = device.init_pipeline_cache(nullptr, 0, false);
    return g_pcache;
  }
  g_pcache = device.init_pipeline_cache(bytes.data(), bytes.size(), false);
  // What the device took, not the file: a discarded file leaves a fresh cache.
  const std::string line = g_pcache ? PipelineCacheLoadedLine(device.get_pipeline_cache_size(), path) : "";
  if (g_pcache) g_pcache_save.Loaded(device.get_pipeline_cache_size());
  if (!line.empty()) Log("%s", line.c_str());
  return g_pcache;
}

bool PipelineCacheSaving() { return g_pcache_save.writing(); }

void AutosavePipelineCache(Vulkan::Device& device) {
  if (!g_pcache) return;
  AutosavePipelineCache(&g_pcache_save, SizeOf(device), DataOf(device), PipelineCachePath);
}

void SavePipelineCacheAtEnd() {
  if (!g_pcache || !g_device) return;
  SavePipelineCacheAtEnd(&g_pcache_save, SizeOf(*g_device), DataOf(*g_device), PipelineCachePath);
}

}  // namespace mrvhost
