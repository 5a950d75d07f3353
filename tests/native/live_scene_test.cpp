// The live composite of the native scene on lavapipe: the demo's GS traffic and batches
// played into the GS stand-in and the native renderer as mrv-gpu does, each vsync's live
// image read back and compared with the GS frame.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/gpu_shm.h"
#include "native/live_hold.h"
#include "native/native_frame.h"
#include "platform/game/gif_packet.h"
#include "tests/native/live_scene_fixture.h"
#include "ui/gpu_ui_pointer.h"
#include "ui/mrvui.h"
#include "ui/pointer.h"

namespace {

using namespace nativetest;

// Without the ownership GS: the composite decides coverage by depth and by the 1x colour,
// over the GS frame as it is shown.
class LiveScene : public LiveSceneTest {
 protected:
  static void SetUpTestSuite() { InitWith({{"debug.native_owner", "0"}}); }
};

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
  Play(2);
  const int steps_1x = steps(Live(), 1);
  ASSERT_GT(steps_1x, 10);
  for (int scale : {2, 4}) {
    SetScale(scale);
    Play(2);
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

// The centre of the frame's planet at scale s, as a pixel of the live image.
uint32_t PlanetPixel(const mrvtest::Png& live, uint32_t n, int s) {
  float x = 0, y = 0;
  ObjectCentre(n, &x, &y);
  return live.At(static_cast<int>(x) * s, static_cast<int>(y) * s);
}

bool NearWhite(uint32_t c) { return MaxDiff(c, 0xF0F0F0) <= 4; }

TEST_F(LiveScene, WhatStaysOnScreenThroughAFadeAFlatFrameAndABufferSwitch) {
  SetScale(1);
  for (uint32_t n = 0; n < 3; ++n) {  // the scene: a new composite every vsync
    Play(n);
    ASSERT_NE(LiveHandle(), nullptr);
    EXPECT_FALSE(NearWhite(PlanetPixel(Live(), n, 1)));
  }
  // The GS fades the picture to white over the native geometry: a full-screen effect, which
  // the effect replay draws over each new composite.
  for (uint32_t n = kFlatStart - 3; n < kFlatStart; ++n) {
    const Vulkan::Image* before = LiveHandle();
    Play(n);
    EXPECT_NE(LiveHandle(), before) << n;
  }
  EXPECT_TRUE(NearWhite(PlanetPixel(GsFrame(kFlatStart - 1), kFlatStart - 1, 1)));
  EXPECT_TRUE(NearWhite(PlanetPixel(Live(), kFlatStart - 1, 1)));
  const Vulkan::Image* faded = LiveHandle();
  // A flat white frame without batches, drawn over the buffers of the last two frames: their
  // records are not this frame's, and the last composite is held from the first flat vsync.
  for (uint32_t n = kFlatStart; n < kFlatStart + 10; ++n) {
    Play(n);
    EXPECT_EQ(LiveHandle(), faded) << n;
  }
  EXPECT_TRUE(NearWhite(PlanetPixel(GsFrame(kFlatStart + 9), kFlatStart + 9, 1)));
  EXPECT_TRUE(NearWhite(PlanetPixel(Live(), kFlatStart + 9, 1)));  // the held image is the white one
  // A 2D screen in another buffer: not flat, no records; the GS picture shows.
  Play(kScreenStart);
  EXPECT_EQ(LiveHandle(), nullptr);
  // Back to the scene's buffers: composited again.
  Play(kSceneAgain);
  ASSERT_NE(LiveHandle(), nullptr);
  const mrvtest::Png live = Live();
  EXPECT_FALSE(NearWhite(PlanetPixel(live, kSceneAgain, 1)));
}

// The held composite lasts kHoldVsyncs of the renderer's own vsyncs, also for a game whose
// vsync number has stopped advancing.
TEST_F(LiveScene, TheHeldCompositeEndsWhenTheGamesVsyncNumberStands) {
  SetScale(1);
  for (uint32_t n = kFlatStart - 3; n < kFlatStart; ++n) Play(n);
  const Vulkan::Image* faded = LiveHandle();
  ASSERT_NE(faded, nullptr);
  const auto flat = [&] { PlayFrame(NativeSceneFrame(kFlatStart), NativeSceneShown(kFlatStart), kFlatStart); };
  for (uint32_t i = 0; i < mrvnative::kHoldVsyncs; ++i) flat();
  EXPECT_EQ(LiveHandle(), faded);
  flat();
  EXPECT_EQ(LiveHandle(), nullptr);
}

// A 2D screen the GS draws, without batches, into the buffer the frame before last went to:
// that frame's records are not composited over it (their redraw would fill the widescreen
// margins beside it).
TEST_F(LiveScene, AFrameTheGsDrawsWithoutBatchesShowsTheGsPicture) {
  const Widescreen wide(true);
  SetScale(2);
  for (uint32_t n = 0; n < 3; ++n) Play(n);
  ASSERT_NE(LiveHandle(), nullptr);
  PlayFrame({GifMessage(Screen2d(DrawBufferPage(3)), 2)}, ShownBuffer(3), 3);
  EXPECT_EQ(LiveHandle(), nullptr);
  Play(4);
  EXPECT_NE(LiveHandle(), nullptr);
}

TEST_F(LiveScene, SwitchingOnShowsOnePictureWhole) { ExpectSwitchingOnShowsOnePicture(); }

// The line comes every 600 of the renderer's own vsyncs, whatever numbers the game's
// messages carry: a number stuck at 600 brings it once, not at every vsync.
TEST_F(LiveScene, CompositesAreCountedInTheStatisticsLineEvery600OfTheRenderersVsyncs) {
  SetScale(1);
  const uint64_t before = mrvnative::LiveComposites();
  for (uint32_t n = 0; n < 3; ++n) Play(n);
  EXPECT_EQ(mrvnative::LiveComposites(), before + 3);
  if (mrvnative::VsyncCount() % 600 == 599) mrvnative::Vsync(600, gs, false);
  ::testing::internal::CaptureStderr();
  while (mrvnative::VsyncCount() % 600 != 599) mrvnative::Vsync(600, gs, false);
  const std::string stuck = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(stuck.find("live composites so far"), std::string::npos) << stuck;
  ::testing::internal::CaptureStderr();
  Play(3);  // the renderer's 600th vsync (or 1200th, ...), numbered 4
  const std::string log = ::testing::internal::GetCapturedStderr();
  const size_t at = log.find(" " + std::to_string(before + 4) + " live composites so far");
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.rfind("[native] vsync 4: ", at), log.rfind('\n', at) + 1) << log;
}

// The pointer record of a mapping of its own, with the game's answer as the test sets it;
// the game picture fills the window's top left 512 x 448 pixels.
class Pointer {
 public:
  Pointer() : shm_(kGpuUiPointerOffset + sizeof(GpuUiPointer)) { mrvui::PointerInit(shm_.data()); }
  ~Pointer() { mrvui::PointerInit(nullptr); }
  GpuUiPointer& Record() { return *reinterpret_cast<GpuUiPointer*>(shm_.data() + kGpuUiPointerOffset); }
  // The pointer at frame pixel (x, y); the game outlines `selected` and lets `hoverable` be
  // hovered. One frame of the pointer, as the menu frame runs it before the next vsync.
  void At(float x, float y, int selected = 0, uint32_t hoverable = 0) {
    GpuUiPointerGame& g = Record().game;
    g.seq += 2;
    g.outline_selected = selected;
    std::memset(g.hoverable, 0, sizeof g.hoverable);
    if (hoverable) g.hoverable[hoverable / 32] |= 1u << (hoverable % 32);
    mrvui::PointerMove(x, y);
    mrvui::PointerBegin();
    mrvui::PointerEnd(nullptr, 0, 0, kScreenWidth, kScreenHeight, false, false);
  }

 private:
  std::vector<uint8_t> shm_;
};

// Object ids the scene gives: floor 1, planet 2, ring 3.
TEST_F(LiveScene, PickReadsBackTheObjectIdUnderThePointer) {
  SetScale(2);
  Pointer pointer;
  float px = 0, py = 0;
  ObjectCentre(4, &px, &py);
  struct Case {
    float x, y;
    int32_t id;
  } cases[] = {{px, py, 2}, {256, 400, 1}, {40, 150, 0}};  // planet, floor, sky
  uint32_t n = 3;
  for (const Case& c : cases) {
    pointer.At(c.x, c.y);
    Play(n++);  // the read-back is issued with the composite ...
    Dev().wait_idle();
    pointer.At(c.x, c.y);
    Play(n++);  // ... and taken once its fence has signalled
    pointer.At(c.x, c.y);
    EXPECT_EQ(pointer.Record().renderer.pick, c.id) << c.x << "," << c.y;
  }
}

TEST_F(LiveScene, OutlinesTheSelectedAndTheHoveredObject) {
  SetScale(1);
  Pointer pointer;
  float px = 0, py = 0;
  ObjectCentre(4, &px, &py);
  pointer.At(px, py);
  Play(4);
  const mrvtest::Png plain = Live();
  struct Case {
    const char* name;
    float x, y;
    int selected;
    uint32_t hoverable;
    bool outlined;
  } cases[] = {
      {"selected planet", 40, 150, 2, 0, true},
      {"hovered planet", px, py, 0, 2, true},
      {"floor under the pointer is not hoverable", 256, 400, 0, 2, false},
  };
  for (const Case& c : cases) {
    pointer.At(c.x, c.y, c.selected, c.hoverable);
    Play(4);  // the same frame again
    const mrvtest::Png live = Live();
    int changed = 0;
    for (int y = 0; y < live.height; ++y) {
      for (int x = 0; x < live.width; ++x) {
        if (live.At(x, y) == plain.At(x, y)) continue;
        ++changed;
        // Around the planet: the selected object in amber, the hovered one in light blue.
        ASSERT_LT(std::hypot(x - px, y - py), 80.0) << c.name << " at " << x << "," << y;
        const uint32_t r = live.At(x, y) & 0xFF, b = (live.At(x, y) >> 16) & 0xFF;
        ASSERT_TRUE(c.selected ? r > 180 && b < 150 : b > 180 && r < 150) << c.name << " " << r << " " << b;
      }
    }
    if (c.outlined) {
      EXPECT_GT(changed, 150) << c.name;
    } else {
      EXPECT_EQ(changed, 0) << c.name;
    }
  }
}

}  // namespace
