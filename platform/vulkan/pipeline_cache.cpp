// The device's VkPipelineCache and its file form (see device.h).
#include <cstring>
#include <vector>

#include "platform/vulkan/device.h"
#include "platform/vulkan/hash.h"
#include "platform/vulkan/kit_log.h"

namespace Vulkan {

namespace {
constexpr size_t kHeaderBytes = VK_UUID_SIZE + sizeof(uint64_t);
}

bool Device::init_pipeline_cache(const void* data, size_t size, bool) {
  if (device_ == VK_NULL_HANDLE) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  VkPipelineCacheCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO};
  // The ordinary starts say nothing: no file yet, or a file taken. A file given up is told,
  // as its pipelines are compiled again.
  if (!bytes) {
  } else if (size < kHeaderBytes) {
    Log("Creating a fresh pipeline cache.");
  } else if (memcmp(bytes, get_gpu_properties().pipelineCacheUUID, VK_UUID_SIZE) != 0) {
    Log("Pipeline cache UUID changed.");
  } else {
    uint64_t stored = 0;
    for (int i = 0; i < 8; i++) stored |= uint64_t(bytes[VK_UUID_SIZE + i]) << (8 * i);
    if (Fnv1(bytes + kHeaderBytes, size - kHeaderBytes) != stored) {
      Log("Pipeline cache is corrupt, creating a fresh cache.");
    } else {
      info.initialDataSize = size - kHeaderBytes;
      info.pInitialData = bytes + kHeaderBytes;
    }
  }
  VkPipelineCache cache = VK_NULL_HANDLE;
  VkResult r = table_->vkCreatePipelineCache(device_, &info, nullptr, &cache);
  if (r != VK_SUCCESS && info.initialDataSize) {
    // The driver refused the data; start empty.
    info.initialDataSize = 0;
    info.pInitialData = nullptr;
    r = table_->vkCreatePipelineCache(device_, &info, nullptr, &cache);
  }
  if (r != VK_SUCCESS) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  if (pipeline_cache_) table_->vkDestroyPipelineCache(device_, pipeline_cache_, nullptr);
  pipeline_cache_ = cache;
  return true;
}

size_t Device::get_pipeline_cache_size() {
  if (!pipeline_cache_) return 0;
  size_t size = 0;
  if (table_->vkGetPipelineCacheData(device_, pipeline_cache_, &size, nullptr) != VK_SUCCESS)
    return 0;
  return size + kHeaderBytes;
}

bool Device::get_pipeline_cache_data(uint8_t* data, size_t size) {
  if (!pipeline_cache_ || !data || size < kHeaderBytes) return false;
  size_t driver = size - kHeaderBytes;
  if (table_->vkGetPipelineCacheData(device_, pipeline_cache_, &driver,
                                     data + kHeaderBytes) != VK_SUCCESS)
    return false;
  // A shorter result than asked for leaves a tail the hash would not cover.
  if (driver != size - kHeaderBytes) return false;
  memcpy(data, get_gpu_properties().pipelineCacheUUID, VK_UUID_SIZE);
  const uint64_t h = Fnv1(data + kHeaderBytes, driver);
  for (int i = 0; i < 8; i++) data[VK_UUID_SIZE + i] = static_cast<uint8_t>(h >> (8 * i));
  return true;
}

}  // namespace Vulkan
