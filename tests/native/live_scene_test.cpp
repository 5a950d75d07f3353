// The live composite of the native scene on lavapipe: the demo's GS traffic and batches
// played into the GS stand-in and the native renderer as mrv-gpu does, each vsync's live
// image read back and compared with the GS frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "config/mrvcfg.h"
#include "native/gif_tracker.h"
#include "native/mrvnative.h"
#include "native/native_gpu.h"
#include "platform/game/demo_scene.h"
#include "platform/game/gif_packet.h"
#include "platform/game/native_scene.h"
#include "platform/gs/gs_interface.h"
#include "png_file.h"
#include "tests/native/native_gpu_fixture.h"

namespace {

using namespace nativetest;
using namespace mrvgame::demo;

// Without the ownership GS: the composite decides coverage by depth and by the 1x colour,
// over the GS frame as it is shown.
class LiveScene : public NativeGpuTest {
 protected:
  static void SetUpTestSuite() { InitWith({{"debug.native_owner", "0"}}); }
  void SetUp() override {
    NativeGpuTest::SetUp();
    ASSERT_TRUE(gs.init(&Dev(), ParallelGS::GSOptions{}));
    gs.flush();
    mrvnative::SeedMirror(static_cast<const uint8_t*>(gs.map_vram_read(0, mrvnative::kGsMemoryBytes)));
    for (const auto& [offset, value] : DisplaySetup()) gs.get_priv_register_state().Write(offset, value);
    const std::vector<uint8_t> textures = TextureUploads().Bytes();
    mrvnative::Gif(3, textures.data(), static_cast<uint32_t>(textures.size()), gs);
  }
  void SetScale(int scale) {
    mrvcfg::Set("renderer.native_scale", std::to_string(scale));
    mrvnative::Apply(gs);
  }
  // Frame n as mrv-gpu takes it: its messages, the flip, the native vsync.
  void Play(uint32_t n) {
    for (const SceneMessage& m : NativeFrame(n)) {
      if (m.type == kGpuMsgGif) {
        mrvnative::Gif(m.a, m.payload.data(), static_cast<uint32_t>(m.payload.size()), gs);
      } else if (m.type == kGpuMsgNativeBatch) {
        mrvnative::Batch(m.a, m.b, m.payload.data(), static_cast<uint32_t>(m.payload.size()));
      }
    }
    gs.get_priv_register_state().Write(ParallelGS::priv::kDispfb1, ShownBuffer(n));
    mrvnative::Vsync(n + 1, gs, true);
  }
  // The displayed buffer's colour as the GS holds it.
  mrvtest::Png GsFrame(uint32_t n) {
    gs.flush();
    mrvnative::Region r;
    r.fbp = DrawBufferPage(n);
    r.fbw = kFrameWidthPages;
    r.zbp = kZPage;
    r.zpsm = 1;
    r.width = kScreenWidth;
    r.height = kScreenHeight;
    std::vector<uint32_t> planes;
    mrvnative::DecodeGs(static_cast<const uint8_t*>(gs.map_vram_read(0, mrvnative::kGsMemoryBytes)), r, planes);
    mrvtest::Png png{static_cast<int>(r.width), static_cast<int>(r.height), {}};
    png.pixels.assign(planes.begin(), planes.begin() + r.width * r.height);
    return png;
  }
  mrvtest::Png Live() {
    uint32_t w = 0, h = 0;
    const Vulkan::ImageHandle* live = mrvnative::LiveImage(&w, &h, nullptr);
    EXPECT_TRUE(live && *live);
    if (!live || !*live) return {};
    mrvtest::Png png{static_cast<int>((*live)->get_width()), static_cast<int>((*live)->get_height()), {}};
    png.pixels = ReadWords(**live, VK_IMAGE_LAYOUT_GENERAL);
    return png;
  }
  ParallelGS::GSInterface gs;
};

// Largest difference of red, green and blue.
int MaxDiff(uint32_t a, uint32_t b) {
  int m = 0;
  for (int c = 0; c < 3; ++c) m = std::max(m, std::abs(int((a >> 8 * c) & 255) - int((b >> 8 * c) & 255)));
  return m;
}

// The picture averaged over s x s blocks.
mrvtest::Png BoxDown(const mrvtest::Png& p, int s) {
  mrvtest::Png out{p.width / s, p.height / s, {}};
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      uint32_t v = 0;
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int dy = 0; dy < s; ++dy) {
          for (int dx = 0; dx < s; ++dx) sum += (p.At(x * s + dx, y * s + dy) >> (8 * c)) & 255;
        }
        v |= static_cast<uint32_t>((sum + s * s / 2) / (s * s)) << (8 * c);
      }
      out.pixels.push_back(v);
    }
  }
  return out;
}

// Rows of [y0, y1) where the planet's left silhouette moves to another column.
int SilhouetteSteps(const mrvtest::Png& p, int y0, int y1, int x0, int x1) {
  auto planet = [](uint32_t c) {
    const int r = c & 255, b = (c >> 16) & 255;
    return r > 120 && r > b + 40;
  };
  int steps = 0, last = -1;
  for (int y = y0; y < y1; ++y) {
    int x = x0;
    while (x < x1 && !planet(p.At(x, y))) ++x;
    if (last >= 0 && x != last) ++steps;
    last = x;
  }
  return steps;
}

TEST_F(LiveScene, AtScaleOneTheLiveImageIsTheGsFrameSaveAtEdges) {
  // The native vertices are not snapped to the GS's 1/16 pixel and its colour and fog steps
  // round differently: every pixel is within 2 of the GS's, except where the GS frame itself
  // changes by more than 2 within one pixel (an edge of a primitive or a texel), and those
  // are a few percent of the frame.
  SetScale(1);
  for (uint32_t n = 0; n < 6; ++n) {
    Play(n);
    const mrvtest::Png live = Live(), gs_frame = GsFrame(n);
    ASSERT_EQ(live.width, 512);
    ASSERT_EQ(live.height, 448);
    int off = 0;
    for (int y = 0; y < live.height; ++y) {
      for (int x = 0; x < live.width; ++x) {
        if (MaxDiff(live.At(x, y), gs_frame.At(x, y)) <= 2) continue;
        ++off;
        bool edge = false;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int xx = std::clamp(x + dx, 0, live.width - 1), yy = std::clamp(y + dy, 0, live.height - 1);
            edge = edge || MaxDiff(gs_frame.At(xx, yy), gs_frame.At(x, y)) > 2;
          }
        }
        ASSERT_TRUE(edge) << "frame " << n << " pixel " << x << "," << y;
      }
    }
    EXPECT_LT(off, live.width * live.height * 4 / 100) << "frame " << n;
  }
}

TEST_F(LiveScene, AboveScaleOneTheLiveImageIsFinerAndBoxesDownToTheGsFrame) {
  // The planet's upper left silhouette (rows 118 .. 149, left of its centre in frame 2).
  auto steps = [](const mrvtest::Png& p, int s) { return SilhouetteSteps(p, 118 * s, 150 * s, 190 * s, 260 * s); };
  SetScale(1);
  for (uint32_t n = 0; n < 3; ++n) Play(n);
  const int steps_1x = steps(Live(), 1);
  ASSERT_GT(steps_1x, 10);
  for (int scale : {2, 4}) {
    SetScale(scale);
    for (uint32_t n = 0; n < 3; ++n) Play(n);
    const mrvtest::Png live = Live(), gs_frame = GsFrame(2);
    ASSERT_EQ(live.width, 512 * scale);
    ASSERT_EQ(live.height, 448 * scale);
    // Averaged back to 1x it is the GS frame but for edges, which the average softens.
    const mrvtest::Png down = BoxDown(live, scale);
    double sum = 0;
    int over16 = 0;
    for (size_t i = 0; i < gs_frame.pixels.size(); ++i) {
      const int m = MaxDiff(down.pixels[i], gs_frame.pixels[i]);
      sum += m;
      over16 += m > 16;
    }
    EXPECT_LT(sum / static_cast<double>(gs_frame.pixels.size()), 2.0) << scale;
    EXPECT_LT(over16, static_cast<int>(gs_frame.pixels.size()) / 50) << scale;
    EXPECT_GE(2 * steps(live, scale), 3 * steps_1x) << scale;
  }
}

TEST_F(LiveScene, SwitchingOnSeedsTheMirrorFromTheGs) {
  mrvcfg::Set("renderer.native", "0");
  mrvnative::Apply(gs);
  ASSERT_FALSE(mrvnative::On());
  // Traffic while off reaches only the GS.
  const std::vector<uint32_t> px(256, 0x12345678);
  const uint8_t* vram = nullptr;
  {
    mrvgame::GifPacket p = mrvgame::UploadPacket(0x100, 2, 0, 0, 0, 16, 16, px.data(), px.size() * 4);
    gs.gif_transfer(1, p.Bytes().data(), p.Size());
    gs.flush();
    vram = static_cast<const uint8_t*>(gs.map_vram_read(0, mrvnative::kGsMemoryBytes));
  }
  EXPECT_NE(std::memcmp(vram, mrvnative::MirrorData(), mrvnative::kGsMemoryBytes), 0);
  const uint32_t gen = mrvnative::MirrorGen();

  mrvcfg::Set("renderer.native", "1");
  mrvcfg::Set("renderer.native_scale", "12");
  mrvnative::Apply(gs);
  EXPECT_TRUE(mrvnative::On());
  EXPECT_EQ(mrvnative::Scale(), 8);
  EXPECT_EQ(std::memcmp(vram, mrvnative::MirrorData(), mrvnative::kGsMemoryBytes), 0);
  EXPECT_GT(mrvnative::MirrorGen(), gen);
  EXPECT_EQ(mrvnative::PageGen(300), mrvnative::MirrorGen());

  // Off is read as a boolean, the same way as at start; it drops the live image.
  SetScale(2);
  Play(0);
  ASSERT_TRUE(*mrvnative::LiveImage(nullptr, nullptr, nullptr));
  mrvcfg::Set("renderer.native", "off");
  mrvnative::Apply(gs);
  EXPECT_FALSE(mrvnative::On());
  uint32_t w = 1, h = 1, margin = 1;
  const Vulkan::ImageHandle* live = mrvnative::LiveImage(&w, &h, &margin);
  ASSERT_NE(live, nullptr);
  EXPECT_FALSE(*live);
  mrvcfg::Set("renderer.native", "1");
  mrvnative::Apply(gs);
}

}  // namespace
