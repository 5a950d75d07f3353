#include "host/pipeline_cache.h"

#include <vector>

#include "host/host_log.h"
#include "host/pipeline_cache_file.h"

namespace mrvhost {

namespace {
bool g_pcache = false;         // the cache was initialised at start-up
PipelineCacheSave g_pcache_save;
}  // namespace

bool LoadPipelineCache(Vulkan::Device& device) {
  const std::string path = PipelineCachePath();
  std::vector<uint8_t> bytes;
  if (!ReadPipelineCacheFile(path, &bytes)) {
    g_pcache = device.init_pipeline_cache(nullptr, 0, false);
    return g_pcache;
  }
  g_pcache = device.init_pipeline_cache(bytes.data(), bytes.size(), false);
  // What the device took, not the file: a discarded file leaves a fresh cache.
  const std::string line = g_pcache ? PipelineCacheLoadedLine(device.get_pipeline_cache_size(), path) : "";
  if (!line.empty()) Log("%s", line.c_str());
  return g_pcache;
}

bool PipelineCacheSaving() { return g_pcache_save.writing(); }

void AutosavePipelineCache(Vulkan::Device& device) {
  if (!g_pcache) return;
  AutosavePipelineCache(
      &g_pcache_save, [&device] { return static_cast<uint64_t>(device.get_pipeline_cache_size()); },
      [&device](uint8_t* data, uint64_t size) {
        return device.get_pipeline_cache_data(data, static_cast<size_t>(size));
      },
      PipelineCachePath);
}

}  // namespace mrvhost
