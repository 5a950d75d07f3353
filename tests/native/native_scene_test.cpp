// The native scene of mrv-gamesim played into the native renderer and the GS stand-in in
// this process: the GS traffic is the demo's, the batches describe the strips the GS
// draws, the mirror follows the GS's memory and the captured lists are complete.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "config/mrvcfg.h"
#include "native/gif_tracker.h"
#include "native/mrvnative.h"
#include "native/native_frame.h"
#include "native/native_gpu.h"
#include "platform/game/demo_scene.h"
#include "platform/game/native_scene.h"
#include "platform/gs/gs_interface.h"

namespace {

using namespace mrvgame::demo;
using mrvgame::GifPacket;

// Byte offset of block kObjectTbp, at 256 bytes per block; TexturesMatch compares the mirror with
// the GS only from this offset up to kGsMemoryBytes, so memory below it is never compared.
constexpr uint32_t kTextureBytes = kObjectTbp * 256;  // textures and CLUTs lie above this

// Joins the payloads of every path-1 GIF message in frame order, so the result can be compared
// with the demo's single path-1 packet however the frame splits it.
std::vector<uint8_t> PathOneBytes(const std::vector<SceneMessage>& frame) {
  std::vector<uint8_t> out;
  for (const SceneMessage& m : frame) {
    if (m.type == kGpuMsgGif && m.a == 1) out.insert(out.end(), m.payload.begin(), m.payload.end());
  }
  return out;
}

size_t StripCount(uint32_t n) {
  size_t strips = 0;
  for (const GeometryPiece& p : GeometryPieces(n)) strips += p.strips.size();
  return strips;
}

TEST(NativeScene, SendsTheDemosGifTrafficWithABatchPerStrip) {
  // Two frames of the scene, the first and a later one, each checked the same way.
  for (uint32_t n : {0u, 37u}) {
    const std::vector<SceneMessage> frame = NativeFrame(n);
    std::vector<uint8_t> demo_path1;
    std::vector<std::vector<uint8_t>> demo_other, other;
    // Keeps the path-1 packet's bytes and the other paths' packets in order, which is the order
    // `other` is filled from the frame's messages.
    for (const PathPacket& pp : FramePackets(n)) {
      if (pp.path == 1) {
        demo_path1 = pp.packet.Bytes();
      } else {
        demo_other.push_back(pp.packet.Bytes());
      }
    }
    size_t strips = 0, cameras = 0;
    std::set<uint32_t> objects;
    for (const SceneMessage& m : frame) {
      if (m.type == kGpuMsgGif && m.a != 1) other.push_back(m.payload);
      if (m.type != kGpuMsgNativeBatch) continue;
      // Each comparison adds 0 or 1, counting strip and camera batches.
      strips += m.a == kGpuNativeSet0Strip;
      cameras += m.a == kGpuNativeCamera;
      if (m.a == kGpuNativeObjectId) objects.insert(m.b);
      if (m.a == kGpuNativeSet0Strip) {
        // A strip batch is a 176-byte header plus 48 bytes per vertex, with b holding the vertex
        // count; a 4-vertex strip gives 176 + 192 = 368 bytes.
        EXPECT_EQ(m.payload.size(), 176u + 48u * m.b);
      }
    }
    EXPECT_EQ(PathOneBytes(frame), demo_path1);
    EXPECT_EQ(other, demo_other);
    EXPECT_EQ(strips, StripCount(n));
    EXPECT_EQ(cameras, 1u);
    EXPECT_EQ(objects, (std::set<uint32_t>{1, 2, 3}));
  }
}

TEST(NativeScene, StripMatrixPutsEachVertexWhereTheGsDrawsIt) {
  const Camera camera;
  for (const GeometryPiece& piece : GeometryPieces(5)) {
    for (const Strip& strip : piece.strips) {
      GifPacket p;
      AppendStrips(p, camera, {strip}, kGeometryPrim);
      const std::vector<uint8_t> payload = StripPayload(camera, strip, p.Bytes().data(), 5, 0, 0);
      GpuNativeBatch h;
      std::memcpy(&h, payload.data(), sizeof h);
      // The header's tag_lo carries the first 16 bytes of the strip's GIF packet, its GIFtag.
      EXPECT_EQ(std::memcmp(&h.tag_lo, p.Bytes().data(), 16), 0);
      for (size_t i = 0; i < strip.size(); ++i) {
        GpuNativeVertex v;
        std::memcpy(&v, payload.data() + sizeof h + 48 * i, sizeof v);
        float clip[4] = {};
        for (int j = 0; j < 4; ++j) {
          // Row vector times row-major matrix: clip[j] sums pos[k] * matrix[k][j].
          for (int k = 0; k < 4; ++k) clip[j] += v.pos[k] * h.matrix[k * 4 + j];
        }
        const GsVertex g = camera.Project(camera.ToView(strip[i].p), 0, 0, 0);
        if (clip[3] < Camera::kNear) continue;  // the GS clamps vertices this near
        // Perspective divide, then vec[0] scales and vec[1] offsets into GS pixels; the GS vertex
        // is in 1/16-pixel units, hence g.x / 16.
        EXPECT_NEAR(clip[0] / clip[3] * h.vec[0][0] + h.vec[1][0], g.x / 16.0f, 0.05f);
        EXPECT_NEAR(clip[1] / clip[3] * h.vec[0][1] + h.vec[1][1], g.y / 16.0f, 0.05f);
        // Depth is allowed 2 units plus a share proportional to z, since large 24-bit depths lose
        // precision in float.
        EXPECT_NEAR(clip[2] / clip[3], static_cast<float>(g.z), 2.0f + g.z * 1e-6f);
        // The GS fog coefficient 0..255 is carried as 0..1.
        EXPECT_FLOAT_EQ(v.value, g.fog / 255.0f);
      }
    }
  }
}

// Plays the scene's first vsyncs as mrv-gpu does with the native renderer on.
class PlayedScene : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gs.init(nullptr, ParallelGS::GSOptions{}));
    // The mirror starts as a copy of the GS's own memory, so any later difference comes from a
    // transfer.
    mrvnative::SeedMirror(static_cast<const uint8_t*>(gs.map_vram_read(0, mrvnative::kGsMemoryBytes)));
    for (const auto& [offset, value] : DisplaySetup()) gs.get_priv_register_state().Write(offset, value);
    mrvnative::SetOn(true);  // batches are kept only while the renderer is on
  }
  bool TexturesMatch() {
    // Flushes queued GS work so the mapped memory holds every transfer sent so far.
    gs.flush();
    const auto* vram = static_cast<const uint8_t*>(gs.map_vram_read(0, mrvnative::kGsMemoryBytes));
    return std::memcmp(vram + kTextureBytes, mrvnative::MirrorData() + kTextureBytes,
                       mrvnative::kGsMemoryBytes - kTextureBytes) == 0;
  }
  void Gif(uint32_t path, const std::vector<uint8_t>& bytes) {
    mrvnative::Gif(path, bytes.data(), static_cast<uint32_t>(bytes.size()), gs);
  }
  ParallelGS::GSInterface gs;
};

TEST_F(PlayedScene, MirrorFollowsEveryTransferAndEachVsyncHoldsTheFramesBatches) {
  // Textures and CLUTs go up over path 3 before any frame, and must already match.
  Gif(3, TextureUploads().Bytes());
  ASSERT_TRUE(TexturesMatch());
  for (uint32_t n = 0; n < 3; ++n) {
    for (const SceneMessage& m : NativeFrame(n)) {
      if (m.type == kGpuMsgGif) {
        // The mirror is checked after each GIF message, not only at the frame's end.
        Gif(m.a, m.payload);
        ASSERT_TRUE(TexturesMatch()) << "frame " << n;
      } else {
        mrvnative::Batch(m.a, m.b, m.payload.data(), static_cast<uint32_t>(m.payload.size()));
      }
    }
    // The flip tells DisplayList which buffer is shown; it returns that frame's batches and the
    // buffer's page.
    gs.get_priv_register_state().Write(ParallelGS::priv::kDispfb1, ShownBuffer(n));
    uint32_t fbp = 0;
    const std::vector<const mrvnative::Stored*> list = mrvnative::DisplayList(gs, &fbp);
    EXPECT_EQ(fbp, DrawBufferPage(n));
    ASSERT_EQ(list.size(), StripCount(n));
    gs.flush();
    const auto* vram = static_cast<const uint8_t*>(gs.map_vram_read(0, mrvnative::kGsMemoryBytes));
    for (const mrvnative::Stored* s : list) {
      ASSERT_TRUE(s->camera);
      EXPECT_TRUE(s->camera->valid);
      EXPECT_GE(s->object, 1u);
      EXPECT_EQ(s->prim, kGeometryPrim);
      // The low 9 bits of FRAME are FBP, the page the strip draws into.
      EXPECT_EQ(s->frame & 0x1FF, DrawBufferPage(n));
      // The texture is what the GS itself holds for it.
      uint32_t w = 0, h = 0;
      // The stored texture must equal what decoding the GS's own memory at TEX0 and TEXA gives.
      EXPECT_EQ(s->tex->pixels, mrvnative::DecodeVramTexture(vram, s->tex0, s->texa, &w, &h));
      EXPECT_EQ(s->tex->width, w);
    }
    // Ends frame n as mrv-gpu does, before the next frame's messages.
    mrvnative::Vsync(n + 1, gs, true);
  }
}

}  // namespace
