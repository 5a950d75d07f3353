#include "kit_fixture.h"

#include <cstdlib>
#include <cstring>

namespace kittest {

void EnableValidation() { unsetenv("GRANITE_VULKAN_NO_VALIDATION"); }

bool KitDevice::Init(unsigned frame_contexts) {
  if (!Vulkan::Context::init_loader(nullptr)) return false;
  context = std::make_unique<Vulkan::Context>();
  context->set_num_thread_indices(1);
  if (!context->init_instance_and_device(nullptr, 0, nullptr, 0, 0x640)) return false;
  device = std::make_unique<Vulkan::Device>();
  device->set_context(*context);
  device->init_frame_contexts(frame_contexts);
  return true;
}

Vulkan::Device& ProcessDevice() {
  static KitDevice* kit = [] {
    EnableValidation();
    auto* k = new KitDevice();
    EXPECT_TRUE(k->Init());
    return k;
  }();
  return *kit->device;
}

void KitTest::SetUp() {
  EnableValidation();
  messages_at_start_ = Vulkan::ValidationMessageCount();
  ASSERT_TRUE(kit_.Init());
  ASSERT_TRUE(ctx().is_validation_enabled()) << "the validation layer is not installed";
}

void KitTest::TearDown() {
  if (kit_.device) kit_.device->wait_idle();
  kit_.device.reset();
  kit_.context.reset();
  EXPECT_EQ(Vulkan::ValidationMessageCount(), messages_at_start_) << "validation messages";
}

std::vector<uint8_t> ReadImageBytesOn(Vulkan::Device& device, const Vulkan::Image& image,
                                      VkImageLayout layout, VkPipelineStageFlags2 stages,
                                      VkAccessFlags2 access, uint32_t texel_bytes) {
  const uint32_t w = image.get_width(), h = image.get_height();
  Vulkan::BufferCreateInfo info;
  info.domain = Vulkan::BufferDomain::CachedHost;
  info.size = uint64_t(w) * h * texel_bytes;
  info.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  auto buffer = device.create_buffer(info);
  auto cmd = device.request_command_buffer();
  const VkImageLayout src = image.get_layout(VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
  cmd->image_barrier(image, layout, src, stages, access, VK_PIPELINE_STAGE_2_COPY_BIT,
                     VK_ACCESS_2_TRANSFER_READ_BIT);
  cmd->copy_image_to_buffer(*buffer, image, 0, {0, 0, 0}, {w, h, 1});
  cmd->barrier(VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT,
               VK_PIPELINE_STAGE_2_HOST_BIT, VK_ACCESS_2_HOST_READ_BIT);
  Vulkan::Fence fence;
  device.submit(cmd, &fence);
  fence->wait();
  std::vector<uint8_t> bytes(info.size);
  const void* p = device.map_host_buffer(*buffer, Vulkan::MEMORY_ACCESS_READ_BIT);
  memcpy(bytes.data(), p, bytes.size());
  device.unmap_host_buffer(*buffer, Vulkan::MEMORY_ACCESS_READ_BIT);
  return bytes;
}

std::vector<uint32_t> ReadImageOn(Vulkan::Device& device, const Vulkan::Image& image,
                                  VkImageLayout layout, VkPipelineStageFlags2 stages,
                                  VkAccessFlags2 access) {
  const std::vector<uint8_t> bytes = ReadImageBytesOn(device, image, layout, stages, access, 4);
  std::vector<uint32_t> texels(bytes.size() / 4);
  memcpy(texels.data(), bytes.data(), bytes.size());
  return texels;
}

std::vector<uint32_t> KitTest::ReadImage(const Vulkan::Image& image, VkImageLayout layout,
                                         VkPipelineStageFlags2 stages, VkAccessFlags2 access) {
  return ReadImageOn(dev(), image, layout, stages, access);
}

std::vector<uint8_t> KitTest::ReadBuffer(const Vulkan::Buffer& buffer) {
  Vulkan::BufferCreateInfo info;
  info.domain = Vulkan::BufferDomain::CachedHost;
  info.size = buffer.get_size();
  info.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  auto readback = dev().create_buffer(info);
  auto cmd = dev().request_command_buffer();
  cmd->barrier(VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_ACCESS_2_MEMORY_WRITE_BIT,
               VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_READ_BIT);
  cmd->copy_buffer(*readback, buffer);
  cmd->barrier(VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT,
               VK_PIPELINE_STAGE_2_HOST_BIT, VK_ACCESS_2_HOST_READ_BIT);
  Vulkan::Fence fence;
  dev().submit(cmd, &fence);
  fence->wait();
  std::vector<uint8_t> bytes(buffer.get_size());
  memcpy(bytes.data(), dev().map_host_buffer(*readback, Vulkan::MEMORY_ACCESS_READ_BIT),
         bytes.size());
  return bytes;
}

Vulkan::ImageHandle KitTest::MakeImage(uint32_t width, uint32_t height, VkFormat format,
                                       VkImageUsageFlags usage, Vulkan::ImageLayout layout) {
  Vulkan::ImageCreateInfo info;
  info.width = width;
  info.height = height;
  info.format = format;
  info.usage = usage;
  info.layout = layout;
  return dev().create_image(info);
}

}  // namespace kittest
