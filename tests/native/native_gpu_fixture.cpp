/*
 * Sets up one validation-enabled device and the native renderer on it, from whichever suite calls
 * InitWith first, and keeps both until the process ends. Each test records the validation message
 * count in SetUp and fails in TearDown if that count has grown. Render and the read helpers wait
 * for the device before returning, so a test can check results straight after the call.
 */
#include "tests/native/native_gpu_fixture.h"

#include <cstring>
#include <memory>

#include "config/mrvcfg.h"
#include "native/mrvnative.h"
#include "tests/vulkan/kit_fixture.h"

namespace nativetest {
namespace {

kittest::KitDevice* g_kit = nullptr;  // kept until the process ends, like the renderer's state

}  // namespace

void NativeGpuTest::InitWith(const std::vector<std::pair<std::string, std::string>>& settings) {
  // Only the first call applies its settings and builds the device; a later suite's settings are
  // ignored, so suites that need different settings cannot share a process.
  if (g_kit) return;
  for (const auto& [key, value] : settings) mrvcfg::Set(key, value);
  kittest::EnableValidation();
  g_kit = new kittest::KitDevice();
  ASSERT_TRUE(g_kit->Init());
  ASSERT_TRUE(g_kit->context->is_validation_enabled()) << "the validation layer is not installed";
  // This is set after the suite's own settings, so a suite cannot start with the renderer off
  // through InitWith.
  mrvcfg::Set("renderer.native", "1");
  ASSERT_TRUE(mrvnative::Init(g_kit->device.get()));
}

void NativeGpuTest::SetUp() {
  ASSERT_NE(g_kit, nullptr);
  // The count is global, so only messages raised after this point are charged to the test.
  messages_at_start_ = Vulkan::ValidationMessageCount();
}

void NativeGpuTest::TearDown() {
  // Waiting first lets messages from the test's last submissions arrive before the count is
  // compared.
  Dev().wait_idle();
  EXPECT_EQ(Vulkan::ValidationMessageCount(), messages_at_start_) << "validation messages";
}

Vulkan::Device& NativeGpuTest::Dev() { return *g_kit->device; }

mrvnative::GpuTarget NativeGpuTest::Render(const std::vector<const mrvnative::Stored*>& list,
                                           const mrvnative::Region& region, int scale, uint32_t* unsupported) {
  Vulkan::CommandBufferHandle cmd = Dev().request_command_buffer();
  mrvnative::GpuTarget t = mrvnative::RenderGpu(*cmd, list, region, scale, unsupported);
  Vulkan::Fence fence;
  Dev().submit(cmd, &fence);
  // The fence wait makes the returned target's images ready to read back at once.
  fence->wait();
  return t;
}

std::vector<uint8_t> NativeGpuTest::ReadBytes(const Vulkan::Image& image, uint32_t texel_bytes, VkImageLayout layout) {
  return kittest::ReadImageBytesOn(Dev(), image, layout, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, 0, texel_bytes);
}

std::vector<uint32_t> NativeGpuTest::ReadWords(const Vulkan::Image& image, VkImageLayout layout) {
  return kittest::ReadImageOn(Dev(), image, layout, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, 0);
}

}  // namespace nativetest
