// A context and device on lavapipe with the validation layer and synchronization validation
// on; any validation message fails the test. Helpers read images and buffers back.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/vulkan/kit.h"

namespace kittest {

// Enables validation for contexts made after it (the kit honours the variable).
void EnableValidation();

struct KitDevice {
  std::unique_ptr<Vulkan::Context> context;
  std::unique_ptr<Vulkan::Device> device;
  bool Init(unsigned frame_contexts = 4);
};

class KitTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  Vulkan::Device& dev() { return *kit_.device; }
  Vulkan::Context& ctx() { return *kit_.context; }

  // Every texel of level 0, layer 0 as 32-bit words (4-byte formats). The image is in
  // `layout` after work that `stages`/`access` describe, and is left in TRANSFER_SRC_OPTIMAL
  // (or GENERAL).
  std::vector<uint32_t> ReadImage(const Vulkan::Image& image, VkImageLayout layout,
                                  VkPipelineStageFlags2 stages, VkAccessFlags2 access);
  std::vector<uint8_t> ReadBuffer(const Vulkan::Buffer& buffer);
  Vulkan::ImageHandle MakeImage(uint32_t width, uint32_t height, VkFormat format,
                                VkImageUsageFlags usage,
                                Vulkan::ImageLayout layout = Vulkan::ImageLayout::Optimal);

  KitDevice kit_;
  uint64_t messages_at_start_ = 0;
};

// A device for the whole process, never destroyed: for modules that keep GPU objects for
// the process's lifetime. Validation is on.
Vulkan::Device& ProcessDevice();

std::vector<uint32_t> ReadImageOn(Vulkan::Device& device, const Vulkan::Image& image,
                                  VkImageLayout layout, VkPipelineStageFlags2 stages,
                                  VkAccessFlags2 access);
// The same for texels of any size: the bytes of level 0, layer 0, rows packed.
std::vector<uint8_t> ReadImageBytesOn(Vulkan::Device& device, const Vulkan::Image& image,
                                      VkImageLayout layout, VkPipelineStageFlags2 stages,
                                      VkAccessFlags2 access, uint32_t texel_bytes);

// RGBA8 word (red in the low byte).
constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return r | (g << 8) | (b << 16) | (a << 24);
}

}  // namespace kittest
