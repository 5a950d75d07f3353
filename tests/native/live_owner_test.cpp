// The live composite with the ownership GS (as mrv-gpu runs by default) and the stage
// profiler on: the ownership plane decides coverage, the GPU timestamps reach the profiler.
#include <gtest/gtest.h>

#include "host/mrvprof.h"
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
