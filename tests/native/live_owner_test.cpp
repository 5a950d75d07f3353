// The live composite with the ownership GS (as mrv-gpu runs by default) and the stage
// profiler on: the ownership plane decides coverage, the GPU timestamps reach the profiler.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/mrvprof.h"
#include "native/fx_internal.h"
#include "native/mrvfx.h"
#include "platform/game/gs_values.h"
#include "platform/gs/gs_registers.h"
#include "tests/native/live_scene_fixture.h"

namespace {

using namespace nativetest;

class OwnedScene : public LiveSceneTest {
 protected:
  static void SetUpTestSuite() { InitWith({{"debug.gpu_prof", "1"}}); }
};

TEST_F(OwnedScene, PixelsTheNativeRendererOwnsAreItsRedraw) {
  // The floor below the horizon and above the text box: no effect draws there. At 1x the
  // native redraw of what the ownership plane marks native is the GS's frame but for edges
  // (see live_scene_test.cpp for the tolerance).
  SetScale(1);
  Play(4);
  const mrvtest::Png live = Live(), gs_frame = GsFrame(4);
  int off = 0;
  for (int y = 260; y < 335; ++y) {
    for (int x = 0; x < live.width; ++x) {
      if (MaxDiff(live.At(x, y), gs_frame.At(x, y)) <= 2) continue;
      ++off;
      bool edge = false;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int xx = std::clamp(x + dx, 0, live.width - 1);
          edge = edge || MaxDiff(gs_frame.At(xx, y + dy), gs_frame.At(x, y)) > 2;
        }
      }
      ASSERT_TRUE(edge) << x << "," << y;
    }
  }
  EXPECT_LT(off, live.width * 75 * 8 / 100);  // the floor is rich in texel edges
}

// Frames whose native geometry the GS drew over show the GS picture, whether the game drew
// them with no batch (into the buffer the frame before last went to) or drew its geometry
// and then covered it: the records' deferred effect draws (the banner, the orbs) would
// otherwise come back over the 2D screen, and their redraw fill the widescreen margins.
TEST_F(OwnedScene, FramesDrawnOverTheirNativeGeometryShowTheGsPicture) {
  const Widescreen wide(true);
  SetScale(2);
  struct Case {
    const char* name;
    bool geometry;  // the frame's own batches and geometry come first
  } cases[] = {{"a 2D screen drawn without batches", false}, {"the geometry drawn over", true}};
  for (const Case& c : cases) {
    for (uint32_t n = 0; n < 3; ++n) Play(n);
    ASSERT_NE(LiveHandle(), nullptr) << c.name;
    std::vector<SceneMessage> frame = c.geometry ? NativeSceneFrame(3) : std::vector<SceneMessage>();
    frame.push_back(GifMessage(Screen2d(DrawBufferPage(3)), 2));
    PlayFrame(frame, ShownBuffer(3), 3);
    EXPECT_EQ(LiveHandle(), nullptr) << c.name;
    Play(4);
    EXPECT_NE(LiveHandle(), nullptr) << c.name;
  }
}

// A game at half rate shows each frame for two vsyncs: the frame's records are composited as
// at full rate, whether it sends all of a frame in one vsync or the last of it (the text box
// and effects) in the vsync that shows it.
TEST_F(OwnedScene, FramesShownForTwoVsyncsComposeAsAtFullRate) {
  SetScale(2);
  std::vector<mrvtest::Png> full;
  for (uint32_t n = 4; n < 8; ++n) {
    Play(n);
    full.push_back(Live());
  }
  for (const bool split : {false, true}) {
    uint32_t vsync = 100;
    for (uint32_t n = 4; n < 8; ++n) {
      std::vector<SceneMessage> first = NativeSceneFrame(n), last;
      if (split) {
        // After the last batch and the geometry packet that follows it.
        size_t cut = 0;
        for (size_t i = 0; i < first.size(); ++i) cut = first[i].type == kGpuMsgNativeBatch ? i + 2 : cut;
        last.assign(first.begin() + cut, first.end());
        first.resize(cut);
      }
      PlayFrame(first, NativeSceneShown(n - 1), vsync++);
      PlayFrame(last, NativeSceneShown(n), vsync++);
      const mrvtest::Png live = Live(), &ref = full[n - 4];
      ASSERT_EQ(live.pixels.size(), ref.pixels.size());
      // Split, the effect draws come after the frame's vsync and are drawn by the GS: the
      // floor between the horizon and the text box has none.
      const int y0 = split ? 260 * 2 : 0, y1 = split ? 335 * 2 : live.height;
      int differ = 0;
      for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < live.width; ++x) differ += live.At(x, y) != ref.At(x, y);
      }
      EXPECT_EQ(differ, 0) << (split ? "split " : "whole ") << n;
    }
  }
}

TEST_F(OwnedScene, SwitchingOnShowsOnePictureWhole) { ExpectSwitchingOnShowsOnePicture(); }

// Draws the native scene's frame n sends right after its 3D geometry, into its frame: an
// alpha-only triangle over the whole frame (an edge effect's mask: deferred, its box the
// frame) and a blended line across it that changes no pixel (a line is never deferred: its
// box vetoes the frame). Every pixel of the frame then holds the deferred draws in its GS
// colour, the redraw's and the GS's alike.
mrvgame::GifPacket DeferredAndVetoedOverTheFrame(uint32_t n) {
  namespace reg = ParallelGS::reg;
  auto px = [](float x) { return static_cast<uint32_t>((kOffsetX + x) * 16); };
  auto py = [](float y) { return static_cast<uint32_t>((kOffsetY + y) * 16); };
  const uint32_t fbp = DrawBufferPage(n);
  mrvgame::GifPacket p;
  p.AdTag(3)
      .Ad(reg::kFrame, mrvgame::gs::Frame(fbp, kFrameWidthPages, 0, 0xFFFFFF))
      .Ad(reg::kZbuf, mrvgame::gs::Zbuf(kZPage, 1, true))
      .Ad(reg::kTest, mrvgame::gs::Test({}));
  p.PackedTag(3, 2, mrvgame::gs::kDescRgbaq | mrvgame::gs::kDescXyz2 << 4, false, true, mrvgame::gs::kTriangle);
  for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {1024.0f, 0.0f}, {0.0f, 1024.0f}}) {
    p.Data(mrvgame::gs::PackedRgba(0x60000000)).Data(mrvgame::gs::PackedXyz2(px(x), py(y), 0));
  }
  p.AdTag(2)
      .Ad(reg::kFrame, mrvgame::gs::Frame(fbp, kFrameWidthPages, 0))
      .Ad(reg::kAlpha, mrvgame::gs::Alpha(mrvgame::gs::kCs, mrvgame::gs::kCd, mrvgame::gs::kFix, mrvgame::gs::kCd, 0));
  p.PackedTag(2, 2, mrvgame::gs::kDescRgbaq | mrvgame::gs::kDescXyz2 << 4, false, true,
              static_cast<uint32_t>(mrvgame::gs::kLine | mrvgame::gs::kAbe));
  for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {511.0f, 447.0f}}) {
    p.Data(mrvgame::gs::PackedRgba(0x80FFFFFF)).Data(mrvgame::gs::PackedXyz2(px(x), py(y), 0));
  }
  return p;
}

// Where the redraw's outline runs against what the GS drew alone (the planet and its ring
// against the sky, the floor at the horizon), a pixel the native renderer owns has samples
// its redraw leaves uncovered. What lies behind the redrawn geometry shows there, which the
// GS drew in the pixels around it: each such sample is the GS colour of the GS-drawn pixel
// around its own whose sampling point lies nearest to it. (They showed the owned pixel's own
// GS colour, the planet's, and the outline stepped in whole 1x pixels beside the redraw's
// smooth one.) Every owned pixel with a GS-drawn pixel around it, over the whole frame, but
// under the deferred effect draws replayed over the composite that change colours (the
// banner, the orbs, the text box). So too where both pixels' GS colours already hold the
// deferred draws (in a box a draw that was not deferred vetoes, or after a refused effect):
// a sample that shows the pixel around keeps its colour once the draws are replayed and
// the samples that show the pixel's own GS colour get it back. (They got the owned pixel's
// colour back, and the outline stepped in whole pixels again.)
TEST_F(OwnedScene, OutlinesAgainstWhatTheGsDrewShowWhatLiesBehindThem) {
  struct Frame {
    const char* name;
    bool held;  // every pixel's GS colour holds the deferred draws
  };
  for (const Frame& f : {Frame{"the frame", false}, Frame{"under held deferred draws", true}}) {
    for (int scale : {2, 3, 4, 8}) {
      SCOPED_TRACE(testing::Message() << f.name << ", " << scale << "x");
      SetScale(scale);
      std::vector<SceneMessage> frame = NativeSceneFrame(4);
      if (f.held) {
        size_t after = 0;  // right after the 3D geometry (path 1)
        for (size_t i = 0; i < frame.size(); ++i) after = frame[i].type == kGpuMsgGif && frame[i].a == 1 ? i + 1 : after;
        frame.insert(frame.begin() + after, GifMessage(DeferredAndVetoedOverTheFrame(4), 2));
      }
      PlayFrame(frame, NativeSceneShown(4), 4);
      const mrvtest::Png live = Live();
      uint32_t fbp = 0;
      const std::vector<const mrvnative::Stored*> list = mrvnative::DisplayList(gs, &fbp);
      ASSERT_FALSE(list.empty());
      const mrvnative::Region region = mrvnative::MakeRegion(*list.front());
      const std::vector<uint32_t> depth = ReadWords(*Render(list, region, scale).depth);
      ASSERT_EQ(depth.size(), live.pixels.size());

      // The planes as the composite reads them.
      const int w = static_cast<int>(region.width), h = static_cast<int>(region.height);
      const size_t n = size_t(w) * h;
      const std::vector<uint32_t> planes = CompositePlanes(region);
      ASSERT_FALSE(HasFailure());
      const uint32_t* owner = planes.data() + 2 * n;

      // The boxes at 1x, three pixels to spare, of the deferred draws that change colours.
      std::vector<bool> replayed(n, false);
      const mrvfx::PostFrame* overlay = mrvfx::OverlayOf(fbp);
      ASSERT_NE(overlay, nullptr);
      for (const mrvfx::GpuPrim& p : overlay->prims) {
        if ((p.fbmsk & 0xFFFFFF) == 0xFFFFFF) continue;
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (int k = 0; k < (p.kind == 6 ? 2 : 3); ++k) {
          x0 = std::min(x0, p.vertex[k][0]);
          y0 = std::min(y0, p.vertex[k][1]);
          x1 = std::max(x1, p.vertex[k][0]);
          y1 = std::max(y1, p.vertex[k][1]);
        }
        for (int y = std::max(0, int(y0) - 3); y < std::min(h, int(y1) + 4); ++y) {
          for (int x = std::max(0, int(x0) - 3); x < std::min(w, int(x1) + 4); ++x) replayed[size_t(y) * w + x] = true;
        }
      }

      uint64_t uncovered = 0, wrong = 0, held = 0;
      for (int y1 = 0; y1 < h; ++y1) {
        for (int x1 = 0; x1 < w; ++x1) {
          const size_t i = size_t(y1) * w + x1;
          if (!(owner[i] & mrvfx::kOwnerNative) || replayed[i]) continue;
          held += (owner[i] & mrvfx::kOwnerHoldsEffects) != 0;
          for (int sy = 0; sy < scale; ++sy) {
            for (int sx = 0; sx < scale; ++sx) {
              const size_t at = size_t(y1 * scale + sy) * live.width + size_t(x1 * scale + sx);
              if (depth[at] != 0) continue;
              // The sample from the pixel's sampling point, which its samples sit evenly around.
              const double ox = (sx + 0.5) / scale - 0.5, oy = (sy + 0.5) / scale - 0.5;
              double nearest = 1e9;
              std::vector<uint32_t> colours;  // of the GS-drawn pixels around, nearest first
              for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                  const int x = x1 + dx, y = y1 + dy;
                  if ((!dx && !dy) || x < 0 || y < 0 || x >= w || y >= h) continue;
                  if (owner[size_t(y) * w + x] & mrvfx::kOwnerNative) continue;
                  const double distance = std::hypot(dx - ox, dy - oy);
                  if (distance < nearest - 1e-9) colours.clear();
                  if (distance < nearest + 1e-9) colours.push_back(planes[size_t(y) * w + x] & 0xFFFFFF);
                  nearest = std::min(nearest, distance);
                }
              }
              if (colours.empty()) continue;
              ++uncovered;
              wrong += std::find(colours.begin(), colours.end(), live.pixels[at] & 0xFFFFFF) == colours.end();
            }
          }
        }
      }
      EXPECT_GT(uncovered, 100u * scale * scale);
      EXPECT_EQ(wrong, 0u) << "of " << uncovered;
      if (f.held) {
        EXPECT_GT(held, 10000u);  // every owned pixel outside the replayed boxes
      }
    }
  }
}

TEST_F(OwnedScene, GpuTimesOfTheLivePassReachTheProfiler) {
  ASSERT_TRUE(mrvprof::g_on);
  SetScale(2);
  const uint64_t before = mrvprof::g_gpu_n;
  Play(5);
  Dev().wait_idle();
  Play(6);  // collects the finished pass of the one before
  EXPECT_GT(mrvprof::g_gpu_n, before);
  EXPECT_GT(mrvprof::g_gpu_ms[0], 0.0);  // the pass at the scale
}

}  // namespace
