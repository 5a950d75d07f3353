// Compute programs: storage images, storage buffers, push constants; timestamps.
#include "kit_fixture.h"
#include "kit_shaders.h"

namespace kittest {
namespace {

// fill.comp over a w x h R32UI storage image with the given rows, recording begun.
struct FillJob {
  Vulkan::Program* program = nullptr;
  Vulkan::ImageHandle image;
  Vulkan::BufferHandle rows;
  Vulkan::CommandBufferHandle cmd;
};

class ComputeTest : public KitTest {
protected:
  FillJob Begin(uint32_t w, uint32_t h, const std::vector<uint32_t>& rows,
                Vulkan::BufferDomain domain) {
    FillJob job;
    Vulkan::ResourceLayout layout;
    layout.sets[0].storage_image_mask = 1u << 0;
    layout.sets[0].storage_buffer_mask = 1u << 1;
    layout.push_constant_size = 16;
    job.program = dev().request_program(kFillComp, kFillCompSize, &layout);
    job.image = MakeImage(w, h, VK_FORMAT_R32_UINT,
                          VK_IMAGE_USAGE_STORAGE_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT,
                          Vulkan::ImageLayout::General);
    Vulkan::BufferCreateInfo info;
    info.domain = domain;
    info.size = rows.size() * 4;
    info.usage = VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    job.rows = dev().create_buffer(info, rows.data());
    job.cmd = dev().request_command_buffer();
    job.cmd->image_barrier(*job.image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_GENERAL,
                           VK_PIPELINE_STAGE_2_NONE, 0, VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT,
                           VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT);
    return job;
  }

  static void Bind(FillJob& job) {
    job.cmd->set_program(job.program);
    job.cmd->set_storage_texture(0, 0, job.image->get_view());
    job.cmd->set_storage_buffer(0, 1, *job.rows);
  }

  std::vector<uint32_t> Result(const FillJob& job) {
    return ReadImage(*job.image, VK_IMAGE_LAYOUT_GENERAL, VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT,
                     VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT);
  }
};

TEST_F(ComputeTest, DispatchWritesStorageImage) {
  const uint32_t w = 21, h = 13;  // not multiples of the 8x8 group
  std::vector<uint32_t> rows(h);
  for (uint32_t y = 0; y < h; y++) rows[y] = 7 + y * 3;
  FillJob job = Begin(w, h, rows, Vulkan::BufferDomain::Device);
  ASSERT_NE(job.program, nullptr);
  auto t0 = job.cmd->write_timestamp(VK_PIPELINE_STAGE_2_TOP_OF_PIPE_BIT);
  Bind(job);
  const uint32_t push[4] = {5, 0, w, h};
  job.cmd->push_constants(push, 0, sizeof(push));
  job.cmd->dispatch((w + 7) / 8, (h + 7) / 8, 1);
  auto t1 = job.cmd->write_timestamp(VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT);
  ASSERT_TRUE(t0 && t1);
  // The same timestamps copied by the GPU, for a host that reads them after the fence.
  Vulkan::BufferCreateInfo info;
  info.domain = Vulkan::BufferDomain::CachedHost;
  info.size = 16;
  info.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  Vulkan::BufferHandle copies = dev().create_buffer(info);
  ASSERT_TRUE(copies);
  job.cmd->copy_timestamp(*t0, *copies, 0);
  job.cmd->copy_timestamp(*t1, *copies, 8);
  job.cmd->barrier(VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_2_HOST_BIT,
                   VK_ACCESS_2_HOST_READ_BIT);
  Vulkan::Fence fence;
  dev().submit(job.cmd, &fence);
  fence->wait();
  ASSERT_TRUE(t0->is_signalled());
  ASSERT_TRUE(t1->is_signalled());
  EXPECT_GE(t1->get_timestamp_ticks(), t0->get_timestamp_ticks());
  const auto* copied = static_cast<const uint64_t*>(dev().map_host_buffer(*copies, Vulkan::MEMORY_ACCESS_READ_BIT));
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied[0], t0->get_timestamp_ticks());
  EXPECT_EQ(copied[1], t1->get_timestamp_ticks());
  dev().unmap_host_buffer(*copies, Vulkan::MEMORY_ACCESS_READ_BIT);
  EXPECT_GT(dev().get_timestamp_period(), 0.0);

  const auto px = Result(job);
  for (uint32_t y = 0; y < h; y++)
    for (uint32_t x = 0; x < w; x++) ASSERT_EQ(px[y * w + x], rows[y] * 1000 + x + 5);
}

// Dispatches back to back with only the push constants changing; the descriptor set stays.
TEST_F(ComputeTest, DispatchesChainThroughBarriers) {
  const uint32_t w = 8, h = 8;
  FillJob job = Begin(w, h, std::vector<uint32_t>(h, 1), Vulkan::BufferDomain::Host);
  Bind(job);
  for (uint32_t add = 0; add < 4; add++) {
    const uint32_t push[4] = {add, 0, w, h};
    job.cmd->push_constants(push, 0, sizeof(push));
    job.cmd->dispatch(1, 1, 1);
    job.cmd->barrier(VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT,
                     VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT);
  }
  dev().submit(job.cmd);
  const auto px = Result(job);
  EXPECT_EQ(px[0], 1000u + 3);
  EXPECT_EQ(px[w * h - 1], 1000u + 7 + 3);
}

// A compute program's specialization constants: each set of values is its own program (the
// same set, the same program), and the dispatch runs with them; without values the
// shader's defaults hold. More values than there are constant ids are refused.
TEST_F(ComputeTest, SpecializationConstantsMakeAProgramPerSetOfValues) {
  const uint32_t w = 8, h = 2;
  Vulkan::ResourceLayout layout;
  layout.sets[0].storage_image_mask = 1u << 0;
  layout.sets[0].storage_buffer_mask = 1u << 1;
  layout.push_constant_size = 16;
  const uint32_t ten = 10, seven = 7, many[Vulkan::kMaxConstantIds + 1] = {};
  Vulkan::Program* by_ten = dev().request_program(kFillComp, kFillCompSize, &layout, &ten, 1);
  Vulkan::Program* by_seven = dev().request_program(kFillComp, kFillCompSize, &layout, &seven, 1);
  ASSERT_NE(by_ten, nullptr);
  ASSERT_NE(by_seven, nullptr);
  EXPECT_NE(by_ten, by_seven);
  EXPECT_EQ(dev().request_program(kFillComp, kFillCompSize, &layout, &ten, 1), by_ten);
  EXPECT_NE(dev().request_program(kFillComp, kFillCompSize, &layout), by_ten);
  EXPECT_EQ(dev().request_program(kFillComp, kFillCompSize, &layout, many, Vulkan::kMaxConstantIds + 1), nullptr);

  for (const auto& [program, times] : {std::pair{by_ten, 10u}, {by_seven, 7u}}) {
    FillJob job = Begin(w, h, {3, 4}, Vulkan::BufferDomain::Device);
    job.program = program;
    Bind(job);
    const uint32_t push[4] = {1, 0, w, h};
    job.cmd->push_constants(push, 0, sizeof(push));
    job.cmd->dispatch(1, 1, 1);
    dev().submit(job.cmd);
    const auto px = Result(job);
    for (uint32_t y = 0; y < h; y++) {
      for (uint32_t x = 0; x < w; x++) ASSERT_EQ(px[y * w + x], (3 + y) * times + x + 1) << x << "," << y;
    }
  }
}

// The group counts come from a buffer the GPU wrote before: only those groups run.
TEST_F(ComputeTest, IndirectDispatchRunsTheGroupsTheBufferHolds) {
  const uint32_t w = 21, h = 13;
  FillJob job = Begin(w, h, std::vector<uint32_t>(h, 2), Vulkan::BufferDomain::Device);
  Vulkan::BufferCreateInfo info;
  info.domain = Vulkan::BufferDomain::Device;
  info.size = 12;
  info.usage = VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  Vulkan::BufferHandle groups = dev().create_buffer(info);
  ASSERT_TRUE(groups);
  job.cmd->fill_buffer(*groups, 4, 8, 1);
  job.cmd->fill_buffer(*groups, 0, 4, 2);  // 2 x 1 x 1 groups: columns 0-15 of rows 0-7
  job.cmd->barrier(VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT,
                   VK_PIPELINE_STAGE_2_DRAW_INDIRECT_BIT, VK_ACCESS_2_INDIRECT_COMMAND_READ_BIT);
  Bind(job);
  const uint32_t every[4] = {0, 0, w, h}, some[4] = {1, 0, w, h};
  job.cmd->push_constants(every, 0, sizeof(every));
  job.cmd->dispatch((w + 7) / 8, (h + 7) / 8, 1);
  job.cmd->barrier(VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT,
                   VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT);
  job.cmd->push_constants(some, 0, sizeof(some));
  job.cmd->dispatch_indirect(*groups, 0);
  dev().submit(job.cmd);
  const auto px = Result(job);
  for (uint32_t y = 0; y < h; y++) {
    for (uint32_t x = 0; x < w; x++) ASSERT_EQ(px[y * w + x], 2000 + x + (x < 16 && y < 8)) << x << "," << y;
  }
}

}  // namespace
}  // namespace kittest
