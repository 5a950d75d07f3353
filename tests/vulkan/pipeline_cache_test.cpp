// The pipeline-cache file form: export, import and the checks on import.
#include <cstring>
#include <string>

#include "kit_fixture.h"
#include "platform/vulkan/hash.h"

namespace kittest {
namespace {

std::vector<uint8_t> Export(Vulkan::Device& dev) {
  const size_t size = dev.get_pipeline_cache_size();
  std::vector<uint8_t> blob(size);
  if (size == 0 || !dev.get_pipeline_cache_data(blob.data(), blob.size())) blob.clear();
  return blob;
}

TEST_F(KitTest, PipelineCacheExportCarriesUuidAndChecksum) {
  const auto blob = Export(dev());
  ASSERT_GT(blob.size(), 24u);
  EXPECT_EQ(0, memcmp(blob.data(), dev().get_gpu_properties().pipelineCacheUUID, VK_UUID_SIZE));
  uint64_t stored = 0;
  for (int i = 0; i < 8; i++) stored |= uint64_t(blob[16 + i]) << (8 * i);
  EXPECT_EQ(stored, Vulkan::Fnv1(blob.data() + 24, blob.size() - 24));
  // FNV-1 multiplies before it mixes a byte in: "a" gives 0xaf63bd4c8601b7be.
  EXPECT_EQ(Vulkan::Fnv1("a", 1), 0xaf63bd4c8601b7beull);

  std::vector<uint8_t> small(blob.size() - 1);
  EXPECT_FALSE(dev().get_pipeline_cache_data(small.data(), small.size()));
}

TEST_F(KitTest, PipelineCacheImportChecksTheFile) {
  const auto good = Export(dev());
  ASSERT_FALSE(good.empty());
  auto bad_uuid = good;
  bad_uuid[3] ^= 0xFF;
  auto corrupt = good;
  corrupt.back() ^= 0x01;
  const std::vector<uint8_t> tiny(10, 0);
  struct Case {
    const std::vector<uint8_t>* data;
    const char* line;  // the one line logged; null: none (the ordinary starts)
  };
  const std::vector<uint8_t> none;
  const Case cases[] = {
      {&none, nullptr},
      {&tiny, "Creating a fresh pipeline cache."},
      {&bad_uuid, "Pipeline cache UUID changed."},
      {&corrupt, "Pipeline cache is corrupt, creating a fresh cache."},
      {&good, nullptr},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    const bool ok = dev().init_pipeline_cache(c.data->empty() ? nullptr : c.data->data(),
                                              c.data->size(), false);
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string want = c.line ? std::string("[vulkan] ") + c.line + "\n" : "";
    EXPECT_TRUE(ok) << want;
    EXPECT_EQ(log, want);
    EXPECT_GE(dev().get_pipeline_cache_size(), 24u);
  }
}

}  // namespace
}  // namespace kittest
