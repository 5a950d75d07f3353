// Clears, uploads, copies, blits and read-backs.
#include <cstring>

#include "kit_fixture.h"

namespace kittest {
namespace {

constexpr VkImageUsageFlags kTransfer =
    VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;

TEST_F(KitTest, ClearReadsBackEveryPixel) {
  auto img = MakeImage(96, 40, VK_FORMAT_R8G8B8A8_UNORM, kTransfer);
  ASSERT_TRUE(img);
  auto cmd = dev().request_command_buffer();
  cmd->image_barrier(*img, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                     VK_PIPELINE_STAGE_2_NONE, 0, VK_PIPELINE_STAGE_2_CLEAR_BIT,
                     VK_ACCESS_2_TRANSFER_WRITE_BIT);
  VkClearValue v{};
  v.color.float32[0] = 1.0f;
  v.color.float32[1] = 0.0f;
  v.color.float32[2] = 64.0f / 255.0f;
  v.color.float32[3] = 1.0f;
  cmd->clear_image(*img, v);
  dev().submit(cmd);
  const auto px = ReadImage(*img, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                            VK_PIPELINE_STAGE_2_CLEAR_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT);
  ASSERT_EQ(px.size(), 96u * 40u);
  for (uint32_t p : px) ASSERT_EQ(p, Rgba(255, 0, 64, 255));
}

TEST_F(KitTest, GeneralLayoutImageClearsAndReadsBack) {
  auto img = MakeImage(8, 8, VK_FORMAT_R32_UINT, kTransfer | VK_IMAGE_USAGE_STORAGE_BIT,
                       Vulkan::ImageLayout::General);
  auto cmd = dev().request_command_buffer();
  cmd->image_barrier(*img, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_GENERAL,
                     VK_PIPELINE_STAGE_2_NONE, 0, VK_PIPELINE_STAGE_2_CLEAR_BIT,
                     VK_ACCESS_2_TRANSFER_WRITE_BIT);
  VkClearValue v{};
  v.color.uint32[0] = 0xDEADBEEF;
  cmd->clear_image(*img, v);
  dev().submit(cmd);
  const auto px = ReadImage(*img, VK_IMAGE_LAYOUT_GENERAL, VK_PIPELINE_STAGE_2_CLEAR_BIT,
                            VK_ACCESS_2_TRANSFER_WRITE_BIT);
  for (uint32_t p : px) ASSERT_EQ(p, 0xDEADBEEFu);
}

// A 4-byte colour image made mutable for storage also gets its R32_UINT word view; the
// replay's exact pictures (fx_replay_test) show what stores through it make.
TEST_F(KitTest, WordViewsForMutableFourByteColourStorageImagesOnly) {
  struct Case {
    VkFormat format;
    VkImageCreateFlags flags;
    VkImageUsageFlags usage;
    bool word_view;
  };
  const VkImageCreateFlags mutable_format = VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT;
  const Case cases[] = {
      {VK_FORMAT_R8G8B8A8_UNORM, mutable_format, VK_IMAGE_USAGE_STORAGE_BIT, true},
      {VK_FORMAT_R8G8B8A8_UNORM, 0, VK_IMAGE_USAGE_STORAGE_BIT, false},
      {VK_FORMAT_R8G8B8A8_UNORM, mutable_format, VK_IMAGE_USAGE_SAMPLED_BIT, false},
      {VK_FORMAT_R16G16B16A16_UNORM, mutable_format, VK_IMAGE_USAGE_STORAGE_BIT, false},
  };
  for (const Case& c : cases) {
    Vulkan::ImageCreateInfo info;
    info.width = info.height = 4;
    info.format = c.format;
    info.flags = c.flags;
    info.usage = c.usage;
    auto img = dev().create_image(info);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->get_word_view() != nullptr, c.word_view) << c.format << " " << c.flags << " " << c.usage;
  }
}

TEST_F(KitTest, InitialDataArrivesInTheAskedLayout) {
  struct Case {
    VkFormat format;
    uint32_t row_length;  // 0: tight
    VkImageLayout layout;
  };
  const Case cases[] = {
      {VK_FORMAT_R8G8B8A8_UNORM, 0, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL},
      {VK_FORMAT_R8G8B8A8_UNORM, 21, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL},
      {VK_FORMAT_R32_UINT, 0, VK_IMAGE_LAYOUT_UNDEFINED},  // UNDEFINED: shader-read
  };
  const uint32_t w = 17, h = 9;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row_length);
    const uint32_t stride = c.row_length ? c.row_length : w;
    std::vector<uint32_t> src(size_t(stride) * h);
    for (size_t i = 0; i < src.size(); i++) src[i] = uint32_t(i * 2654435761u);
    Vulkan::ImageCreateInfo info;
    info.width = w;
    info.height = h;
    info.format = c.format;
    info.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    info.initial_layout = c.layout;
    Vulkan::ImageInitialData data{src.data(), c.row_length, 0};
    auto img = dev().create_image(info, &data);
    ASSERT_TRUE(img);
    const VkImageLayout now = c.layout == VK_IMAGE_LAYOUT_UNDEFINED
                                  ? VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL
                                  : c.layout;
    EXPECT_EQ(img->get_create_info().initial_layout, now);
    // The upload is visible to any later work, so no source stage is needed here.
    const auto px = ReadImage(*img, now, VK_PIPELINE_STAGE_2_NONE, 0);
    for (uint32_t y = 0; y < h; y++)
      for (uint32_t x = 0; x < w; x++) ASSERT_EQ(px[y * w + x], src[y * stride + x]) << x << "," << y;
  }
}

TEST_F(KitTest, BuffersInEveryDomainHoldTheirInitialData) {
  const Vulkan::BufferDomain domains[] = {
      Vulkan::BufferDomain::Device, Vulkan::BufferDomain::Host, Vulkan::BufferDomain::CachedHost,
      Vulkan::BufferDomain::LinkedDeviceHost, Vulkan::BufferDomain::LinkedDeviceHostPreferDevice};
  std::vector<uint8_t> data(4099);
  for (size_t i = 0; i < data.size(); i++) data[i] = uint8_t(i * 7 + 3);
  for (auto domain : domains) {
    SCOPED_TRACE(int(domain));
    Vulkan::BufferCreateInfo info;
    info.domain = domain;
    info.size = data.size();
    info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    auto buf = dev().create_buffer(info, data.data());
    ASSERT_TRUE(buf);
    EXPECT_EQ(ReadBuffer(*buf), data);
    if (buf->is_host_visible()) {
      auto* p = static_cast<uint8_t*>(dev().map_host_buffer(*buf, Vulkan::MEMORY_ACCESS_READ_BIT));
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(0, memcmp(p, data.data(), data.size()));
    }
  }
}

TEST_F(KitTest, HostWritesThroughMapReachTheGpu) {
  Vulkan::BufferCreateInfo info;
  info.domain = Vulkan::BufferDomain::Host;
  info.size = 256;
  info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
  auto buf = dev().create_buffer(info);
  auto* p = static_cast<uint8_t*>(dev().map_host_buffer(*buf, Vulkan::MEMORY_ACCESS_WRITE_BIT));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 256; i++) p[i] = uint8_t(255 - i);
  dev().unmap_host_buffer(*buf, Vulkan::MEMORY_ACCESS_WRITE_BIT);
  const auto back = ReadBuffer(*buf);
  for (int i = 0; i < 256; i++) ASSERT_EQ(back[i], uint8_t(255 - i));
}

TEST_F(KitTest, RefusesEmptyResources) {
  Vulkan::BufferCreateInfo b;
  b.usage = VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
  EXPECT_FALSE(dev().create_buffer(b));
  EXPECT_FALSE(MakeImage(0, 4, VK_FORMAT_R8G8B8A8_UNORM, kTransfer));
  EXPECT_FALSE(MakeImage(4, 4, VK_FORMAT_UNDEFINED, kTransfer));
}

TEST_F(KitTest, BufferToImageCopyAndImageCopyKeepSubRectangles) {
  const uint32_t w = 16, h = 16;
  auto a = MakeImage(w, h, VK_FORMAT_R8G8B8A8_UNORM, kTransfer);
  auto b = MakeImage(w, h, VK_FORMAT_R8G8B8A8_UNORM, kTransfer);
  std::vector<uint32_t> block(4 * 3);
  for (size_t i = 0; i < block.size(); i++) block[i] = 0x01020300u + uint32_t(i);
  Vulkan::BufferCreateInfo info;
  info.domain = Vulkan::BufferDomain::Host;
  info.size = block.size() * 4;
  info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
  auto staging = dev().create_buffer(info, block.data());

  auto cmd = dev().request_command_buffer();
  for (auto* img : {a.get(), b.get()}) {
    cmd->image_barrier(*img, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                       VK_PIPELINE_STAGE_2_NONE, 0, VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT,
                       VK_ACCESS_2_TRANSFER_WRITE_BIT);
    cmd->clear_image(*img, VkClearValue{});
  }
  cmd->barrier(VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT,
               VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT,
               VK_ACCESS_2_TRANSFER_WRITE_BIT | VK_ACCESS_2_TRANSFER_READ_BIT);
  cmd->copy_buffer_to_image(*a, *staging, 0, {5, 7, 0}, {4, 3, 1});
  cmd->image_barrier(*a, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                     VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_PIPELINE_STAGE_2_COPY_BIT,
                     VK_ACCESS_2_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_2_COPY_BIT,
                     VK_ACCESS_2_TRANSFER_READ_BIT);
  // Copy the block's lower-right 2x2 to (0, 0) of b.
  cmd->copy_image(*b, *a, {0, 0, 0}, {7, 8, 0}, {2, 2, 1},
                  {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1}, {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1});
  dev().submit(cmd);

  const auto pa = ReadImage(*a, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_PIPELINE_STAGE_2_COPY_BIT,
                            0);
  for (uint32_t y = 0; y < h; y++)
    for (uint32_t x = 0; x < w; x++) {
      const bool in = x >= 5 && x < 9 && y >= 7 && y < 10;
      ASSERT_EQ(pa[y * w + x], in ? block[(y - 7) * 4 + (x - 5)] : 0u) << x << "," << y;
    }
  const auto pb = ReadImage(*b, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_2_COPY_BIT,
                            VK_ACCESS_2_TRANSFER_WRITE_BIT);
  EXPECT_EQ(pb[0], block[1 * 4 + 2]);
  EXPECT_EQ(pb[1], block[1 * 4 + 3]);
  EXPECT_EQ(pb[w], block[2 * 4 + 2]);
  EXPECT_EQ(pb[w + 1], block[2 * 4 + 3]);
  EXPECT_EQ(pb[2], 0u);
}

// A 4x4 source halved with linear filtering averages each 2x2 block; nearest picks a texel.
TEST_F(KitTest, BlitFiltersLinearlyOrNearest) {
  std::vector<uint32_t> src(16);
  for (uint32_t y = 0; y < 4; y++)
    for (uint32_t x = 0; x < 4; x++) src[y * 4 + x] = Rgba(x * 40, y * 60, 200, 255);
  Vulkan::ImageCreateInfo info;
  info.width = info.height = 4;
  info.format = VK_FORMAT_R8G8B8A8_UNORM;
  info.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  info.initial_layout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
  Vulkan::ImageInitialData data{src.data()};
  auto source = dev().create_image(info, &data);

  for (VkFilter filter : {VK_FILTER_LINEAR, VK_FILTER_NEAREST}) {
    SCOPED_TRACE(filter);
    auto dst = MakeImage(2, 2, VK_FORMAT_R8G8B8A8_UNORM, kTransfer);
    auto cmd = dev().request_command_buffer();
    cmd->image_barrier(*dst, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                       VK_PIPELINE_STAGE_2_NONE, 0, VK_PIPELINE_STAGE_2_BLIT_BIT,
                       VK_ACCESS_2_TRANSFER_WRITE_BIT);
    cmd->blit_image(*dst, *source, {0, 0, 0}, {2, 2, 1}, {0, 0, 0}, {4, 4, 1}, 0, 0, 0, 0, 1,
                    filter);
    dev().submit(cmd);
    const auto px = ReadImage(*dst, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                              VK_PIPELINE_STAGE_2_BLIT_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT);
    for (uint32_t y = 0; y < 2; y++) {
      for (uint32_t x = 0; x < 2; x++) {
        const uint32_t p = px[y * 2 + x];
        const int r = p & 0xFF, g = (p >> 8) & 0xFF;
        if (filter == VK_FILTER_LINEAR) {
          EXPECT_NEAR(r, int(x * 80 + 20), 1);
          EXPECT_NEAR(g, int(y * 120 + 30), 1);
        } else {
          // Nearest samples the texel under each destination centre (2x + 1).
          EXPECT_EQ(r, int((2 * x + 1) * 40));
          EXPECT_EQ(g, int((2 * y + 1) * 60));
        }
        EXPECT_EQ((p >> 16) & 0xFF, 200u);
      }
    }
  }
}

TEST_F(KitTest, FenceCanBePolledAndWaited) {
  auto img = MakeImage(64, 64, VK_FORMAT_R8G8B8A8_UNORM, kTransfer);
  auto cmd = dev().request_command_buffer();
  cmd->image_barrier(*img, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                     VK_PIPELINE_STAGE_2_NONE, 0, VK_PIPELINE_STAGE_2_CLEAR_BIT,
                     VK_ACCESS_2_TRANSFER_WRITE_BIT);
  cmd->clear_image(*img, VkClearValue{});
  Vulkan::Fence fence;
  dev().submit(cmd, &fence);
  EXPECT_FALSE(cmd);
  ASSERT_TRUE(fence);
  fence->wait();
  EXPECT_TRUE(fence->wait_timeout(0));
  // A later submission's fence is a different point in time.
  auto cmd2 = dev().request_command_buffer();
  Vulkan::Fence fence2;
  dev().submit(cmd2, &fence2);
  EXPECT_TRUE(fence2->wait_timeout(5'000'000'000ull));
}

}  // namespace
}  // namespace kittest

namespace kittest {
namespace {

// The harness itself: a copy that reads a cleared image without a barrier is a hazard that
// synchronization validation reports, so a missing barrier in the kit would not go unseen.
TEST_F(KitTest, SynchronizationValidationIsLive) {
  auto img = MakeImage(8, 8, VK_FORMAT_R8G8B8A8_UNORM,
                       VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT,
                       Vulkan::ImageLayout::General);
  Vulkan::BufferCreateInfo info;
  info.domain = Vulkan::BufferDomain::Host;
  info.size = 8 * 8 * 4;
  info.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  auto buf = dev().create_buffer(info);
  auto cmd = dev().request_command_buffer();
  cmd->image_barrier(*img, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_GENERAL,
                     VK_PIPELINE_STAGE_2_NONE, 0, VK_PIPELINE_STAGE_2_CLEAR_BIT,
                     VK_ACCESS_2_TRANSFER_WRITE_BIT);
  cmd->clear_image(*img, VkClearValue{});
  cmd->copy_image_to_buffer(*buf, *img, 0, {0, 0, 0}, {8, 8, 1});  // no barrier: hazard
  Vulkan::Fence fence;
  dev().submit(cmd, &fence);
  fence->wait();
  EXPECT_GT(ctx().get_validation_message_count(), 0u);
  messages_at_start_ = Vulkan::ValidationMessageCount();  // expected ones
}

}  // namespace
}  // namespace kittest
