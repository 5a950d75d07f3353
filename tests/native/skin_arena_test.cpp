// The skinned draws' GPU buffers on lavapipe: palettes land in their ring slot at once,
// staged vertices, indices and uniform blocks land at their arena positions at Begin.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/gpu_shm.h"
#include "native/mrvskin.h"
#include "native/skin_arena.h"
#include "native/skin_gpu.h"
#include "native/skin_layout.h"
#include "platform/vulkan/kit.h"
#include "tests/native/skin_messages.h"
#include "tests/vulkan/kit_fixture.h"

namespace {

using namespace skintest;

// mrvskin keeps its buffers for the process's lifetime, so the device does too.
Vulkan::Device& Device() { return kittest::ProcessDevice(); }

const uint8_t* Mapped(const Vulkan::BufferHandle& buffer) {
  return static_cast<const uint8_t*>(Device().map_host_buffer(*buffer, Vulkan::MEMORY_ACCESS_READ_BIT));
}

TEST(SkinArena, PalettesAndStagedDrawsReachTheBuffers) {
  const uint64_t messages = Vulkan::ValidationMessageCount();
  ASSERT_TRUE(mrvskin::Init(&Device()));
  ASSERT_TRUE(mrvskin::ArenaBuffer() && mrvskin::PaletteBuffer());
  EXPECT_EQ(mrvskin::ArenaBuffer()->get_size(), uint64_t{1} << 28);
  EXPECT_EQ(mrvskin::PaletteBuffer()->get_size(), 60293120u);

  std::vector<uint8_t> pal(kGpuSkinPaletteBytes);
  for (size_t i = 0; i < pal.size(); ++i) pal[i] = static_cast<uint8_t>(i * 7);
  mrvskin::Message(kGpuNativeSkinPalette, 0, pal.data(), kGpuSkinPaletteBytes);
  const uint64_t id = mrvskin::PaletteCounter();
  EXPECT_EQ(std::memcmp(Mapped(mrvskin::PaletteBuffer()) + (id & 0x3FFF) * 3680, pal.data(), pal.size()), 0);

  // Two frames of one object: the second's staged vertices carry the first's positions.
  DrawMessage m = MakeDraw(6096, 5, 20, 42, {1u << 3});
  ASSERT_TRUE(mrvskin::Message(kGpuNativeSkinDraw, 5, m.data(), m.bytes));
  GpuSkinDraw h = m.Header();
  h.frame = 21;
  m.SetHeader(h);
  for (uint32_t i = 0; i < 5; ++i) {
    GpuSkinVertex v = m.Vertex(i);
    v.pos[1] = 10.0f + i;
    m.SetVertex(i, v);
  }
  auto d = mrvskin::Message(kGpuNativeSkinDraw, 5, m.data(), m.bytes);
  ASSERT_TRUE(d && d->history);
  EXPECT_GT(mrvskin::StagedBytes(), 0u);
  mrvskin::Begin();
  EXPECT_EQ(mrvskin::StagedBytes(), 0u);

  const uint8_t* arena = Mapped(mrvskin::ArenaBuffer());
  for (uint32_t i = 0; i < 5; ++i) {
    mrvskin::StagedVertex s;
    std::memcpy(&s, arena + d->vertex_pos % mrvskin::kArenaBytes + sizeof s * i, sizeof s);
    const GpuSkinVertex sent = m.Vertex(i);
    EXPECT_EQ(std::memcmp(&s.v, &sent, sizeof s.v), 0) << i;
    const float prev[4] = {static_cast<float>(i), 0, 0, 1};  // where the first frame had it
    EXPECT_EQ(std::memcmp(s.prev, prev, sizeof prev), 0) << i;
  }
  uint16_t indices[6];
  std::memcpy(indices, arena + d->index_pos % mrvskin::kArenaBytes, sizeof indices);
  EXPECT_EQ(std::vector<uint16_t>(indices, indices + 6), (std::vector<uint16_t>{0, 1, 2, 2, 3, 4}));
  mrvskin::SkinUbo staged, built;
  std::memcpy(&staged, arena + d->uniform_pos % mrvskin::kArenaBytes, sizeof staged);
  mrvskin::BuildUbo(*d, &built);
  EXPECT_EQ(std::memcmp(&staged, &built, sizeof staged), 0);
  EXPECT_EQ(d->uniform_pos % 256, 0u);
  EXPECT_EQ(staged.mode[3] & mrvskin::kFlagHistory, mrvskin::kFlagHistory);
  EXPECT_EQ(Vulkan::ValidationMessageCount(), messages);
}

}  // namespace
