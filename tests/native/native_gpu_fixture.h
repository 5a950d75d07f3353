// The native renderer's GPU tests: one lavapipe device with validation and synchronization
// validation for the whole test program (the renderer keeps its programs for the process),
// the renderer set up on it; any validation message fails the test that caused it.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "native/native_gpu.h"
#include "platform/vulkan/kit.h"

namespace nativetest {

class NativeGpuTest : public ::testing::Test {
 public:
  // The texels of an image RenderGpu or the composite left readable, as bytes or words.
  static std::vector<uint8_t> ReadBytes(const Vulkan::Image& image, uint32_t texel_bytes,
                                        VkImageLayout layout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  static std::vector<uint32_t> ReadWords(const Vulkan::Image& image,
                                         VkImageLayout layout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);

 protected:
  // The first suite of the process sets the renderer up with these settings.
  static void InitWith(const std::vector<std::pair<std::string, std::string>>& settings);
  static void SetUpTestSuite() { InitWith({}); }
  void SetUp() override;
  void TearDown() override;

  static Vulkan::Device& Dev();
  // RenderGpu in a command buffer of its own, waited for.
  mrvnative::GpuTarget Render(const std::vector<const mrvnative::Stored*>& list, const mrvnative::Region& region,
                              int scale, uint32_t* unsupported = nullptr);

 private:
  uint64_t messages_at_start_ = 0;
};

}  // namespace nativetest
