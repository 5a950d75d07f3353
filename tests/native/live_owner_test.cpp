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
