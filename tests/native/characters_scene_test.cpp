// The characters scene of mrv-gamesim: its skinned and lit draws, skinned on the CPU from
// their palettes, land where the game's own GS strips put the same vertices; played into
// the native renderer, every figure and floor row is captured with its draw, object id and
// camera, and from the second frame on with the previous frame attached.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "native/gif_tracker.h"
#include "native/mrvnative.h"
#include "native/mrvskin.h"
#include "native/native_frame.h"
#include "native/native_gpu.h"
#include "native/skin_arena.h"
#include "platform/game/characters_scene.h"
#include "platform/game/demo_scene.h"
#include "platform/gs/gs_interface.h"
#include "tests/native/skin_reference.h"

namespace {

using namespace mrvgame::demo;

// A PATH 1 packet of one PACKED strip (ST, RGBAQ, XYZF2): each vertex's 12.4 position, Z
// and ADC bit.
struct GsVertexOut {
  uint32_t x, y, z;
  bool adc;
};
std::vector<GsVertexOut> StripVertices(const std::vector<uint8_t>& packet) {
  std::vector<GsVertexOut> out;
  for (size_t q = 16 + 32; q + 16 <= packet.size(); q += 48) {
    uint64_t lo, hi;
    std::memcpy(&lo, packet.data() + q, 8);
    std::memcpy(&hi, packet.data() + q + 8, 8);
    out.push_back({static_cast<uint32_t>(lo & 0xFFFF), static_cast<uint32_t>((lo >> 32) & 0xFFFF),
                   static_cast<uint32_t>((hi >> 4) & 0xFFFFFF), ((hi >> 47) & 1) != 0});
  }
  return out;
}

int ModeOf(uint32_t kind, uint32_t layout_size) {
  if (kind == kGpuNativeSet0Lit) return 4;
  return layout_size == 6096 ? 1 : layout_size == 2336 ? 0 : 3;
}

TEST(CharactersScene, DrawsLandWhereTheGameDrawsThemWithTheGs) {
  for (uint32_t n : {0u, 45u, 130u}) {
    const std::vector<SceneMessage> frame = CharactersFrame(n);
    std::vector<uint8_t> palette;
    size_t figures = 0, rows = 0;
    for (size_t i = 0; i + 1 < frame.size(); ++i) {
      const SceneMessage& m = frame[i];
      if (m.type != kGpuMsgNativeBatch) continue;
      if (m.a == kGpuNativeSkinPalette) {
        ASSERT_EQ(m.payload.size(), kGpuSkinPaletteBytes);
        palette = m.payload;
      }
      if (m.a != kGpuNativeSkinDraw && m.a != kGpuNativeSet0Lit) continue;
      GpuSkinDraw h;
      std::memcpy(&h, m.payload.data(), sizeof h);
      figures += m.a == kGpuNativeSkinDraw;
      rows += m.a == kGpuNativeSet0Lit;
      EXPECT_EQ(h.frame, CharactersFrameNumber(n));
      // The GS strip follows its draw.
      ASSERT_EQ(frame[i + 1].type, kGpuMsgGif);
      EXPECT_EQ(std::memcmp(h.main_tag, frame[i + 1].payload.data(), 16), 0);
      const std::vector<GsVertexOut> gs = StripVertices(frame[i + 1].payload);
      const std::vector<skintest::Projected> ref =
          skintest::ReferenceSkin(m.payload.data(), ModeOf(m.a, h.layout_size), palette.data());
      ASSERT_EQ(gs.size(), m.b);
      ASSERT_EQ(ref.size(), m.b);
      const uint8_t* adc = m.payload.data() + sizeof h + sizeof(GpuSkinVertex) * m.b;
      for (uint32_t v = 0; v < m.b; ++v) {
        if (ref[v].depth < Camera::kNear) continue;  // the game clamps vertices this near
        SCOPED_TRACE(testing::Message() << "frame " << n << " kind " << m.a << " vertex " << v);
        EXPECT_NEAR(ref[v].x * 16, gs[v].x, 1.0);
        EXPECT_NEAR(ref[v].y * 16, gs[v].y, 1.0);
        EXPECT_NEAR(ref[v].z, gs[v].z, 2.0 + gs[v].z * 1e-5);
        EXPECT_EQ(((adc[v / 8] >> (v % 8)) & 1) != 0, gs[v].adc);
      }
    }
    EXPECT_EQ(figures, kFigures);
    EXPECT_EQ(rows, FloorStrips(0).size());
  }
}

// Plays the scene's first vsyncs into the native renderer and the GS as mrv-gpu does.
TEST(CharactersScene, EveryDrawIsCapturedWithItsObjectAndHistory) {
  ParallelGS::GSInterface gs;
  ASSERT_TRUE(gs.init(nullptr, ParallelGS::GSOptions{}));
  mrvnative::SeedMirror(static_cast<const uint8_t*>(gs.map_vram_read(0, mrvnative::kGsMemoryBytes)));
  for (const auto& [offset, value] : DisplaySetup()) gs.get_priv_register_state().Write(offset, value);
  mrvnative::SetOn(true);  // batches are kept only while the renderer is on
  const std::vector<uint8_t> textures = TextureUploads().Bytes();
  mrvnative::Gif(3, textures.data(), static_cast<uint32_t>(textures.size()), gs);
  for (uint32_t n = 0; n < 3; ++n) {
    for (const SceneMessage& m : CharactersFrame(n)) {
      if (m.type == kGpuMsgGif) {
        mrvnative::Gif(m.a, m.payload.data(), static_cast<uint32_t>(m.payload.size()), gs);
      } else {
        mrvnative::Batch(m.a, m.b, m.payload.data(), static_cast<uint32_t>(m.payload.size()));
      }
    }
    gs.get_priv_register_state().Write(ParallelGS::priv::kDispfb1, ShownBuffer(n));
    uint32_t fbp = 0;
    const std::vector<const mrvnative::Stored*> list = mrvnative::DisplayList(gs, &fbp);
    ASSERT_EQ(list.size(), FloorStrips(0).size() + kFigures);
    std::map<uint32_t, int> objects;
    std::set<uint64_t> palettes;  // each figure its own, still in the ring
    for (const mrvnative::Stored* s : list) {
      ASSERT_TRUE(s->skin);
      ASSERT_TRUE(s->camera && s->camera->valid);
      EXPECT_EQ(s->pass, 0);
      EXPECT_TRUE(s->vertices.empty());
      EXPECT_EQ(s->frame & 0x1FF, DrawBufferPage(n));
      EXPECT_EQ(s->skin->history, n > 0) << "object " << s->object;
      objects[s->object] += 1;
      const bool figure = s->object != kFloorObject;
      EXPECT_EQ(s->skin->mode == 4, !figure);
      EXPECT_EQ((s->prim & 0x10) != 0, !figure);  // the floor is textured
      if (figure) palettes.insert(s->skin->palette);
      EXPECT_EQ(std::memcmp(s->header.vec[0], s->skin->header.viewport_scale, 16), 0);
    }
    const int rows = static_cast<int>(FloorStrips(0).size());
    EXPECT_EQ(objects, (std::map<uint32_t, int>{{1, 1}, {2, 1}, {3, 1}, {kFloorObject, rows}}));
    EXPECT_EQ(palettes.size(), kFigures);
    for (uint64_t id : palettes) EXPECT_TRUE(mrvskin::PaletteLive(id)) << id;
    mrvnative::Vsync(n + 1, gs, true);
  }
}

}  // namespace
