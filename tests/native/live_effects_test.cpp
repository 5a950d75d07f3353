// The live image above scale 1 as mrv-gpu makes it by default (ownership GS on, effect draws
// deferred and replayed at the scale), against the GS frame: every effect reaches every
// sample once, however the composite chose between the native and the GS pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "config/mrvcfg.h"
#include "native/live_hold.h"
#include "native/mrvfx.h"
#include "platform/game/effects_scene.h"
#include "tests/native/live_scene_fixture.h"

namespace {

using namespace nativetest;
using namespace mrvgame;

class LiveEffects : public LiveSceneTest {
 protected:
  void PlayEffects(uint32_t n) {
    std::vector<SceneMessage> frame;
    for (SceneMessage& m : effects::EffectsFrame(n)) {
      if (m.type == kGpuMsgGif || m.type == kGpuMsgNativeBatch) frame.push_back(std::move(m));
    }
    PlayFrame(frame, ShownBuffer(n), n);
  }
  // Frame n of the effects scene with a picture uploaded into its frame after its post
  // effects began, as the hostile scene's native-refused-post case does: refused.
  void PlayRefused(uint32_t n) {
    std::vector<SceneMessage> frame = effects::EffectsFrame(n);
    const std::vector<uint32_t> inset(64 * 48, 0x80C08040u);
    frame.push_back(GifMessage(UploadPacket(DrawBufferPage(n) * 32, kFrameWidthPages, 0, 32, 64, 64, 48,
                                            inset.data(), inset.size() * 4),
                               2));
    std::erase_if(frame, [](const SceneMessage& m) { return m.type != kGpuMsgGif && m.type != kGpuMsgNativeBatch; });
    PlayFrame(frame, ShownBuffer(n), n);
  }
  // Frame n of the effects scene while the renderer is off.
  void PlayEffectsOff(uint32_t n) {
    std::vector<SceneMessage> frame = effects::EffectsFrame(n);
    std::erase_if(frame, [](const SceneMessage& m) { return m.type != kGpuMsgGif && m.type != kGpuMsgNativeBatch; });
    PlayFrameOff(frame, ShownBuffer(n));
  }
  // The live image of the displayed buffer beside its records redrawn at the scale and at
  // 1x, and the planes as the composite reads them; ok is false (with a failure) when any
  // of it is missing.
  struct Redrawn {
    bool ok = false;
    mrvtest::Png live;
    int w = 0, h = 0;  // the region at 1x
    std::vector<uint32_t> colour, depth, planes;
    std::vector<uint8_t> ids, ids1;
    // The object ids at the scale (sample i) and at 1x (pixel i).
    int Id(size_t i) const { return ids[2 * i] | ids[2 * i + 1] << 8; }
    int Id1(size_t i) const { return ids1[2 * i] | ids1[2 * i + 1] << 8; }
    // kOwnerNative alone where the redraw drew the pixel last and no deferred draw lies over it.
    const uint32_t* Owner() const { return planes.data() + 2 * size_t(w) * h; }
  };
  Redrawn RedrawOfShown(int scale) {
    Redrawn r;
    r.live = Live();
    uint32_t fbp = 0;
    const std::vector<const mrvnative::Stored*> list = mrvnative::DisplayList(gs, &fbp);
    EXPECT_FALSE(list.empty());
    if (list.empty()) return r;
    const mrvnative::Region region = mrvnative::MakeRegion(*list.front());
    const mrvnative::GpuTarget target = Render(list, region, scale), target1 = Render(list, region, 1);
    r.colour = ReadWords(*target.colour);
    r.depth = ReadWords(*target.depth);
    r.ids = ReadBytes(*target.ids, 2);
    r.ids1 = ReadBytes(*target1.ids, 2);
    r.w = static_cast<int>(region.width);
    r.h = static_cast<int>(region.height);
    r.planes = CompositePlanes(region);  // without an ownership plane, two of the three
    EXPECT_EQ(r.colour.size(), r.live.pixels.size());
    r.ok = r.planes.size() == 3 * size_t(r.w) * r.h && r.colour.size() == r.live.pixels.size();
    return r;
  }
  // The renderer switched off and on again: nothing is held.
  void SwitchOffAndOn() {
    mrvcfg::Set("renderer.native", "0");
    mrvnative::Apply(gs);
    mrvcfg::Set("renderer.native", "1");
    mrvnative::Apply(gs);
    ASSERT_TRUE(mrvnative::On());
  }
};

// Pixels of the GS frame whose 3 x 3 neighbourhood is flat (within 2): what the GS shows
// there does not change within the pixel, so neither may the live image.
std::vector<bool> FlatPixels(const mrvtest::Png& gs) {
  std::vector<bool> flat(gs.pixels.size(), false);
  for (int y = 1; y + 1 < gs.height; ++y) {
    for (int x = 1; x + 1 < gs.width; ++x) {
      bool f = true;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) f = f && MaxDiff(gs.At(x + dx, y + dy), gs.At(x, y)) <= 2;
      }
      flat[size_t(y) * gs.width + x] = f;
    }
  }
  return flat;
}

// The largest difference between two samples of the GS pixel (x, y) at the scale.
int SampleSpread(const mrvtest::Png& live, int x, int y, int s) {
  int spread = 0;
  for (int i = 0; i < s * s; ++i) {
    for (int j = i + 1; j < s * s; ++j) {
      spread = std::max(spread, MaxDiff(live.At(x * s + i % s, y * s + i / s), live.At(x * s + j % s, y * s + j / s)));
    }
  }
  return spread;
}

struct Frame {
  const char* name;
  uint32_t n;
  bool effects;  // the effects scene (a post phase), else the native scene
};

TEST_F(LiveEffects, EveryEffectReachesEverySampleOnce) {
  // The demo's overlays (banner, orbs, text box) are deferred and replayed over the redraw in
  // every frame; the native scene fades to white through deferred full-screen sprites; the
  // effects scene adds a post phase (a glow from a copy of the frame, a fade).
  const Frame frames[] = {{"overlays", 4, false}, {"fade", kFadeStart + 10, false}, {"post phase", 10, true}};
  for (int scale : {2, 4}) {
    SetScale(scale);
    for (const Frame& f : frames) {
      SCOPED_TRACE(testing::Message() << f.name << " at " << scale << "x");
      if (f.effects) {
        // The frame before first: the glow's first read of its copy is refused (and held
        // over), the copy is snapshotted from then on, and the next frame replays it.
        PlayEffects(f.n - 1);
        PlayEffects(f.n);
      } else {
        Play(f.n);
      }
      const mrvtest::Png live = Live(), gs_frame = GsFrameAt(ShownBuffer(f.n) & 0x1FF);
      ASSERT_EQ(live.width, 512 * scale);
      const std::vector<bool> flat = FlatPixels(gs_frame);

      // The text box, a translucent GS sprite over the redrawn floor: where the GS frame is
      // flat, every sample of a pixel is alike and their average is the GS's pixel. (An
      // effect drawn twice on some samples striped it: rows 20 apart.)
      const mrvtest::Png down = BoxDown(live, scale);
      int box_pixels = 0;
      for (int y = 345; y < 410; ++y) {
        for (int x = 40; x < 470; ++x) {
          if (!flat[size_t(y) * 512 + x]) continue;
          ++box_pixels;
          ASSERT_LE(SampleSpread(live, x, y, scale), 3) << x << "," << y;
          ASSERT_LE(MaxDiff(down.At(x, y), gs_frame.At(x, y)), 2) << x << "," << y;
        }
      }
      EXPECT_GT(box_pixels, 5000);

      // The floor between the planet and the text box: its texture shows finer at the scale,
      // but a fade or glow darkens or lightens every sample row alike.
      double row_diff = 0;
      int floor_pixels = 0;
      for (int y = 260; y < 340; ++y) {
        for (int x = 8; x < 504; ++x) {
          if (!flat[size_t(y) * 512 + x]) continue;
          ++floor_pixels;
          row_diff += MaxDiff(live.At(x * scale, y * scale), live.At(x * scale, y * scale + scale - 1));
        }
      }
      ASSERT_GT(floor_pixels, 500);
      EXPECT_LT(row_diff / floor_pixels, 3.0);
    }
  }
}

// The glow adds a copy of the frame read a few texels down and right, filtered: at the
// bottom it reaches the work buffer's rows below the copy, which the GS reads for the last
// two rows only. Above scale 1 a filtered read takes its texels at each sample's centre, the
// samples of a pixel evenly around the GS's one read, so that every one of the last rows
// averages to the GS's row, in a frame replayed after one replayed and after one refused.
// (Read at the 1x point each sample stands for, the lowest samples of row 445 reached below
// the copy: a faint dark line, 1 to 2.2 levels at 3x to 8x; row 446 came out 3.9 to 5.4
// levels bright after the refused frame.)
TEST_F(LiveEffects, TheGlowsLastRowsAverageToTheGsRowsAtEveryScale) {
  for (int scale : {3, 4, 8}) {
    SetScale(scale);
    for (const uint32_t n : {10u, effects::kDepthRead + 1}) {
      SCOPED_TRACE(testing::Message() << "frame " << n << " at " << scale << "x");
      PlayEffects(n - 1);
      PlayEffects(n);
      ASSERT_EQ(mrvfx::PostState(ShownBuffer(n) & 0x1FF, nullptr), 1);
      const mrvtest::Png down = BoxDown(Live(), scale), gs_frame = GsFrameAt(ShownBuffer(n) & 0x1FF);
      for (int y = 440; y < 448; ++y) {
        int sum = 0;
        for (int x = 0; x < 512; ++x) {
          for (int c = 0; c < 24; c += 8) sum += int((down.At(x, y) >> c) & 255) - int((gs_frame.At(x, y) >> c) & 255);
        }
        EXPECT_LT(std::abs(sum / (512.0 * 3)), 0.5) << "row " << y;
      }
    }
  }
}

TEST_F(LiveEffects, GsDrawnLinesAndTheBottomCornersShowWhatTheGsShows) {
  // The text box's frame is an opaque line the GS draws over the box, after the box, on
  // pixels beside the redrawn floor and keeping the floor's depth: every sample of it is the
  // GS's line (the redraw beside it replaced it, and the replayed box covered it). Below the
  // box the floor reaches the bottom corners, where clipped triangles once came out flat
  // fog-coloured.
  const uint32_t kFrameLine = 0xFFFFD0A0u;  // (160, 208, 255)
  const Frame frames[] = {{"overlays", 4, false}, {"fade", kFadeStart + 10, false}};
  for (int scale : {2, 4}) {
    SetScale(scale);
    for (const Frame& f : frames) {
      SCOPED_TRACE(testing::Message() << f.name << " at " << scale << "x");
      Play(f.n);
      const mrvtest::Png live = Live(), gs_frame = GsFrameAt(ShownBuffer(f.n) & 0x1FF);
      const mrvtest::Png down = BoxDown(live, scale);
      int line = 0;
      for (int y = 330; y < 430; ++y) {
        for (int x = 0; x < 512; ++x) {
          if (f.n == 4 && (gs_frame.At(x, y) | 0xFF000000u) != kFrameLine) continue;
          if (f.n != 4 && !(y == 420 && x > 30 && x < 480)) continue;  // faded: the bottom edge
          ++line;
          ASSERT_LE(SampleSpread(live, x, y, scale), 2) << x << "," << y;
          ASSERT_LE(MaxDiff(down.At(x, y), gs_frame.At(x, y)), 2) << x << "," << y;
        }
      }
      EXPECT_GT(line, 400);

      size_t below = 0, off = 0;
      for (int y = 421; y < 448; ++y) {
        for (int x = 0; x < 512; ++x, ++below) off += MaxDiff(down.At(x, y), gs_frame.At(x, y)) > 8;
      }
      EXPECT_LT(off, below / 100);
    }
  }
}

TEST_F(LiveEffects, ARefusedEffectWithNothingToHoldIsDrawnOnce) {
  // Switching the renderer off and on drops the frame a refused effect would hold. The
  // effects scene's frame 40 reads the depth buffer as a texture: refused. What is drawn is
  // the GS's frame, effect and all, with the redraw only where the effect left it showing:
  // neither the deferred draws nor the effect reach a pixel twice.
  for (int scale : {2, 4}) {
    SCOPED_TRACE(scale);
    mrvcfg::Set("renderer.native", "0");
    mrvnative::Apply(gs);
    mrvcfg::Set("renderer.native", "1");
    SetScale(scale);
    const uint32_t n = effects::kDepthRead;
    PlayEffects(n);
    ASSERT_EQ(mrvfx::PostState(ShownBuffer(n) & 0x1FF, nullptr), 2);
    const mrvtest::Png down = BoxDown(Live(), scale), gs_frame = GsFrameAt(ShownBuffer(n) & 0x1FF);
    size_t off = 0;
    for (size_t i = 0; i < gs_frame.pixels.size(); ++i) off += MaxDiff(down.pixels[i], gs_frame.pixels[i]) > 8;
    EXPECT_LT(off, gs_frame.pixels.size() / 100);
  }
}

// A refused post effect is in the GS's frame alone. With no composite held (the renderer's
// first frames, the frame after switching it on, refusals that outlast a brief hold), the
// picture is that frame, redrawn where the effect left the native geometry showing, without
// margins: the presentation pillarboxes it, as it does the GS picture. Margins of the redraw
// showed the scene without the effect beside it, a seam down both 4:3 edges (the fade and
// the glow leave no native pixel: the whole 4:3 area was the GS's).
TEST_F(LiveEffects, ARefusedEffectWithNothingHeldShowsOnePictureInWidescreen) {
  const Widescreen wide(true);
  SetScale(2);
  struct Case {
    const char* name;
    std::function<void()> lead_in;  // what comes before frame n, which is refused
    uint32_t n;
  };
  const Case cases[] = {
      {"the first frame", [this] { SwitchOffAndOn(); }, effects::kDepthRead},
      {"the frame after switching on",
       [this] {
         mrvcfg::Set("renderer.native", "0");
         mrvnative::Apply(gs);
         for (uint32_t n = effects::kDepthRead - 4; n < effects::kDepthRead; ++n) PlayEffectsOff(n);
         mrvcfg::Set("renderer.native", "1");
         mrvnative::Apply(gs);
         mrvnative::Vsync(effects::kDepthRead, gs, true);  // nothing captured yet: the GS picture
         EXPECT_EQ(LiveHandle(), nullptr);
       },
       effects::kDepthRead},
      {"refusals past the brief hold",
       [this] {
         SwitchOffAndOn();
         for (uint32_t n = 1; n < 4; ++n) PlayEffects(n);  // replayed from the second on: held
         const Vulkan::Image* held = LiveHandle();
         for (uint32_t n = 4; n < 4 + mrvnative::kRefusalHoldVsyncs; ++n) {
           PlayRefused(n);
           ASSERT_EQ(LiveHandle(), held) << n;
         }
       },
       4 + mrvnative::kRefusalHoldVsyncs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.lead_in();
    if (HasFatalFailure()) return;
    PlayRefused(c.n);
    ASSERT_EQ(mrvfx::PostState(ShownBuffer(c.n) & 0x1FF, nullptr), 2);
    uint32_t width = 0, margin = 0;
    mrvnative::LiveImage(&width, nullptr, &margin);
    EXPECT_EQ(margin, 0u);
    // The 4:3 area, whatever the margins, is the GS's frame with the effect.
    const mrvtest::Png live = Live(), gs_frame = GsFrameAt(ShownBuffer(c.n) & 0x1FF);
    ASSERT_EQ(live.width, 2 * static_cast<int>(width + 2 * margin));
    const mrvtest::Png down = BoxDown(live, 2);
    size_t off = 0;
    for (int y = 0; y < gs_frame.height; ++y) {
      for (int x = 0; x < gs_frame.width; ++x) off += MaxDiff(down.At(x + margin, y), gs_frame.At(x, y)) > 8;
    }
    EXPECT_LT(off, gs_frame.pixels.size() / 100);
  }
}

TEST_F(LiveEffects, EverySampleOfTheNativeSurfaceIsTheRedraws) {
  // The floor seen at a grazing angle, from the horizon to the frame's bottom edge: across
  // half a pixel its depth changes by far more than the composite's fixed depth tolerance,
  // and the GS's own depth lies off the redraw's by the rounding of the game's vertices to
  // 1/16 pixel (up to about 180 on rows 242-258, where the fixed tolerance is 128-159). Yet
  // the GS shows the redrawn floor there, so every sample of it is the redraw's. Checked on
  // every sample the redraw covers with the floor, of every owned pixel inside the floor (it
  // and its neighbours show the floor at 1x: at a silhouette the GS's rounding may give the
  // pixel to the object in front, which then rightly wins), outside the deferred effect draws
  // replayed over the redraw (the orbs, the text box). Before the GS depth followed the
  // floor's slope, the upper half of every pixel's samples was the GS's; before it allowed
  // for the rounding, every sample of rows 242-258.
  constexpr int kFloor = 1;  // the scene's object ids: floor 1, planet 2, ring 3
  for (int scale : {2, 3, 4, 8}) {
    SCOPED_TRACE(scale);
    SetScale(scale);
    Play(4);
    const Redrawn r = RedrawOfShown(scale);
    ASSERT_TRUE(r.ok);
    const int w = r.w, h = r.h;
    const uint32_t* owner = r.Owner();
    auto floor_at = [&](int x, int y) {  // at 1x; a neighbour outside the frame is left out
      return r.Id1(size_t(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)) == kFloor;
    };
    auto inside_floor = [&](int x, int y) {
      return owner[size_t(y) * w + x] == mrvfx::kOwnerNative && floor_at(x, y) && floor_at(x - 1, y) &&
             floor_at(x + 1, y) && floor_at(x, y - 1) && floor_at(x, y + 1);
    };

    int rows = 0, first_row = h, last_row = 0;
    for (int y1 = 0; y1 < h; ++y1) {
      size_t covered = 0, off = 0;
      for (int x1 = 0; x1 < w; ++x1) {
        if (!inside_floor(x1, y1)) continue;
        for (int y = y1 * scale; y < (y1 + 1) * scale; ++y) {
          for (int x = x1 * scale; x < (x1 + 1) * scale; ++x) {
            const size_t i = size_t(y) * r.live.width + x;
            if (r.depth[i] == 0 || r.Id(i) != kFloor) continue;
            ++covered;
            off += (r.live.pixels[i] & 0xFFFFFF) != (r.colour[i] & 0xFFFFFF);
          }
        }
      }
      if (covered == 0) continue;
      ++rows;
      first_row = std::min(first_row, y1);
      last_row = y1;
      EXPECT_EQ(off, 0u) << "row " << y1 << ": of " << covered << " floor samples";
    }
    // Every row from the horizon to the bottom edge (beside the text box on its rows).
    EXPECT_LT(first_row, 200);
    EXPECT_EQ(last_row, h - 1);
    EXPECT_EQ(rows, last_row - first_row + 1);
  }
}

// Redrawn geometry in front of redrawn geometry: the ring's front edge over the planet, the
// ring and the planet over the floor, facets near the planet's pole. The GS keeps one
// surface per pixel, the redraw one per sample: in a pixel the native renderer owns whose GS
// surface is redrawn geometry (the object the 1x redraw shows there is among the pixel's
// samples at the scale), every sample the redraw covers is the redraw's, whichever object
// it shows, so that such edges are as smooth in the live image as in the redraw. (The
// samples behind the GS surface showed the pixel's GS colour, the front object's, and
// those edges stepped in whole 1x pixels: 82 such samples at 2x, 1,552 at 8x, more than 24
// levels off the redraw.) Over the whole frame, outside the deferred draws replayed over
// the redraw.
TEST_F(LiveEffects, EdgesOfRedrawnGeometryOverRedrawnGeometryAreTheRedraws) {
  for (int scale : {2, 3, 4, 8}) {
    SCOPED_TRACE(scale);
    SetScale(scale);
    Play(10);
    const Redrawn r = RedrawOfShown(scale);
    ASSERT_TRUE(r.ok);
    const int w = r.w, h = r.h, width = r.live.width;
    const uint32_t* owner = r.Owner();

    uint64_t covered = 0, edges = 0, off = 0;
    for (int y1 = 0; y1 < h; ++y1) {
      for (int x1 = 0; x1 < w; ++x1) {
        const int front = r.Id1(size_t(y1) * w + x1);
        if (owner[size_t(y1) * w + x1] != mrvfx::kOwnerNative || front == 0) continue;
        auto sample = [&](int k) { return size_t(y1 * scale + k / scale) * width + x1 * scale + k % scale; };
        bool has_front = false, edge = false;
        for (int k = 0; k < scale * scale; ++k) {
          has_front = has_front || r.Id(sample(k)) == front;
          edge = edge || (r.Id(sample(k)) != 0 && r.Id(sample(k)) != front);
        }
        if (!has_front || !edge) continue;
        for (int k = 0; k < scale * scale; ++k) {
          const size_t i = sample(k);
          if (r.depth[i] == 0) continue;
          ++covered;
          edges += r.Id(i) != front;
          if ((r.live.pixels[i] & 0xFFFFFF) != (r.colour[i] & 0xFFFFFF)) {
            ADD_FAILURE() << "sample " << i % width << "," << i / width << " of pixel " << x1 << "," << y1 << ": "
                          << std::hex << r.live.pixels[i] << " where the redraw has " << r.colour[i];
            if (++off == 8) return;
          }
        }
      }
    }
    // Edge pixels at every scale, with samples of the object behind the front one.
    EXPECT_GT(edges, 40u * scale * scale) << "of " << covered;
  }
}

}  // namespace
