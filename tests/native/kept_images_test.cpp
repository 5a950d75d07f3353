// Images kept across vsyncs: handed out again only when nobody else holds them, let go when
// the size changes.
#include <gtest/gtest.h>

#include "native/kept_images.h"
#include "tests/native/native_gpu_fixture.h"

namespace {

using nativetest::NativeGpuTest;

Vulkan::ImageCreateInfo Storage(uint32_t w, uint32_t h) {
  Vulkan::ImageCreateInfo info;
  info.width = w;
  info.height = h;
  info.format = VK_FORMAT_R8G8B8A8_UNORM;
  info.usage = VK_IMAGE_USAGE_STORAGE_BIT;
  info.layout = Vulkan::ImageLayout::General;
  return info;
}

TEST_F(NativeGpuTest, KeptImagesAreReusedOnlyWhenFreeAndOfTheSameSize) {
  mrvnative::KeptImages kept;
  Vulkan::ImageHandle live = mrvnative::KeptImage(kept, Dev(), Storage(64, 32));
  ASSERT_TRUE(live);
  const Vulkan::Image* first = live.get();
  // Still held (the live image on screen): another one.
  Vulkan::ImageHandle next = mrvnative::KeptImage(kept, Dev(), Storage(64, 32));
  ASSERT_TRUE(next);
  EXPECT_NE(next.get(), first);
  // Let go by its holder: the same image again.
  live = {};
  Vulkan::ImageHandle again = mrvnative::KeptImage(kept, Dev(), Storage(64, 32));
  EXPECT_EQ(again.get(), first);
  EXPECT_EQ(kept.images.size(), 2u);
  // Another size: the kept ones go, the new one stays.
  again = {};
  next = {};
  Vulkan::ImageHandle wide = mrvnative::KeptImage(kept, Dev(), Storage(128, 32));
  ASSERT_TRUE(wide);
  ASSERT_EQ(kept.images.size(), 1u);
  EXPECT_EQ(kept.images.front().get(), wide.get());
  EXPECT_EQ(wide->get_width(), 128u);
}

}  // namespace
