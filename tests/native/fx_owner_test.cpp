// The ownership GS: the owner plane where native geometry shows, the overlay colour plane,
// read-backs left to the main GS, frame-read triangles, seeding, and the owner thread under
// a long stream.
#include <gtest/gtest.h>

#include "tests/native/fx_fixture.h"

namespace {

using namespace fxtest;

uint64_t Xyz(float x, float y, uint32_t z = 0) { return Px(x) | uint64_t{Px(y)} << 16 | uint64_t{z} << 32; }

// A frame: background, native geometry (a blended, fogged strip from a PRE tag; a triangle
// from A+D writes without PRE that also set FOGCOL, FOG and attributes from PRMODE; a
// triangle from REGLIST writes of PRIM and fogged XYZF2), then a fogged sprite of the game's
// own over part of it. reference: only the native parts' coverage in white and the rest
// black, as plain drawing.
std::vector<std::pair<uint32_t, Packet>> OwnedFrame(uint32_t psm, bool reference) {
  std::vector<std::pair<uint32_t, Packet>> out;
  Packet env;
  DrawEnv(env, kFbp, psm);
  env.Ad({{0x0A, uint64_t{0xFF} << 56}, {0x3D, 0x0000FF}});  // no fog until a vertex says so
  Sprite(env, 0, 0, 0, 512, 448, reference ? 0x80000000 : 0x80102030);
  out.push_back({2, env});
  Packet n;
  const uint32_t colour = reference ? 0x80FFFFFF : 0x40FF8040;
  const uint64_t strip = reference ? kStrip : kStrip | kAbe | 0x20;
  n.Tag(4, gif::kFlgPacked, 2, 0x41, true, static_cast<uint32_t>(strip));
  for (auto [x, y] : {std::pair{100.0f, 100.0f}, {300.0f, 120.0f}, {120.0f, 300.0f}, {320.0f, 320.0f}}) {
    n.Q(RgbaLo(colour), RgbaHi(colour)).Q(Px(x) | uint64_t{Px(y)} << 32, uint64_t{0x60} << 36);
  }
  n.Ad({{0x3D, 0x00FF00},
        {0x0A, reference ? 0 : uint64_t{0xFF} << 56},  // no fog for the XYZ2 vertices below
        {0x1B, 0},
        {0x1A, reference ? 1 : 0},  // attributes from PRMODE: neither fog nor blending
        {0x00, reference ? kTriangle : kTriangle | kAbe},
        {0x01, colour},
        {0x05, Xyz(350, 50)},
        {0x05, Xyz(450, 60)},
        {0x05, Xyz(400, 150)}});
  n.Tag(1, gif::kFlgReglist, 5, 0x44410);  // PRIM, RGBAQ, XYZF2 x 3: the last high half unused
  const uint64_t fog = reference ? 0 : uint64_t{0x80} << 56;
  n.Q(reference ? kTriangle : kTriangle | kAbe, colour).Q(Xyz(400, 250) | fog, Xyz(500, 260) | fog);
  n.Q(Xyz(420, 400) | fog, 0);
  Eop(n);
  out.push_back({1, n});
  Packet cover;
  cover.Tag(2, gif::kFlgPacked, 2, 0x51, true, static_cast<uint32_t>(kSprite | 0x20));
  const uint32_t c = reference ? 0x80000000 : 0x80C0A080;
  cover.Q(RgbaLo(c), RgbaHi(c)).Q(Px(200) | uint64_t{Px(200)} << 32, 0);
  cover.Q(RgbaLo(c), RgbaHi(c)).Q(Px(260) | uint64_t{Px(260)} << 32, 0);
  out.push_back({2, cover});
  return out;
}

struct PlaneCase {
  uint32_t psm;
  const char* thread;
};

void PrintTo(const PlaneCase& c, std::ostream* os) { *os << "psm " << c.psm << ", owner thread " << c.thread; }

class OwnerPlane : public ::testing::TestWithParam<PlaneCase> {};

TEST_P(OwnerPlane, IsWhereNativeGeometryShows) {
  const PlaneCase c = GetParam();
  Rig rig("1", c.thread);
  for (const auto& [path, p] : OwnedFrame(c.psm, false)) {
    if (path == 1) {
      rig.Native(p, 3);
    } else {
      rig.Send(p, path);
    }
  }
  rig.Vsync(1);
  ParallelGS::GSInterface ref;
  ref.init(nullptr, ParallelGS::GSOptions{});
  for (const auto& [path, p] : OwnedFrame(0, true)) ref.gif_transfer(path, p.bytes.data(), p.bytes.size());
  ref.flush();
  const auto* expect = static_cast<const uint8_t*>(ref.map_vram_read(0, mrvfx::kGsBytes));

  std::vector<uint32_t> plane(7, 0);  // appended after what the vector holds
  ASSERT_TRUE(mrvfx::OwnerPlane(Screen(kFbp, c.psm), plane));
  ASSERT_EQ(plane.size(), 7u + 512 * 448);
  const uint8_t* main = rig.Memory();
  const uint8_t* own = rig.OwnMemory();
  uint64_t native = 0, wrong = 0, differs = 0;
  for (uint32_t y = 0; y < 448; ++y) {
    for (uint32_t x = 0; x < 512; ++x) {
      const bool want = (mrvfx::GsPixel(expect, kFbp, 8, 0, x, y) & 0xFFFFFF) == 0xFFFFFF;
      const uint32_t got = plane[7 + y * 512 + x];
      native += want;
      wrong += got != uint32_t{want};
      // Everything the game drew itself is exact in the ownership GS.
      if (!want) differs += mrvfx::GsPixel(own, kFbp, 8, c.psm, x, y) != mrvfx::GsPixel(main, kFbp, 8, c.psm, x, y);
    }
  }
  EXPECT_GT(native, 20000u);
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(differs, 0u);
}

INSTANTIATE_TEST_SUITE_P(FramesAndThreads, OwnerPlane,
                         ::testing::Values(PlaneCase{0, "1"}, PlaneCase{0, "0"}, PlaneCase{2, "1"}),
                         [](const auto& info) {
                           return std::string(info.param.psm == 2 ? "Ct16" : "Ct32") +
                                  (info.param.thread[0] == '1' ? "OwnerThread" : "MainThread");
                         });

// A background (depth 0x10), a native triangle, and an effect draw next to it (depth 0x1234)
// that is deferred; the packet goes on with what the caller adds.
Packet BackgroundNativeAndDeferred(Rig& rig) {
  Packet env;
  DrawEnv(env);
  Sprite(env, 0, 0, 0, 512, 448, 0x80102030, 0x10);
  rig.Send(env);
  Packet n;
  Triangles(n, kTriangle, {{100, 100}, {200, 100}, {100, 200}}, 0x80FFFFFF, 0x20);
  Eop(n);
  rig.Native(n, 1);
  Packet fx;
  Sprite(fx, kAbe, 120, 120, 250, 250, 0x40FFFFFF, 0x1234);
  return fx;
}

// Deferred draws leave no trace in the ownership GS: inside their boxes the colour plane
// gets the frame without them, except on native pixels and where a draw was vetoed.
TEST(OwnerGs, OverlayColourIsTheFrameWithoutTheDeferredDraws) {
  Rig rig;
  Packet fx = BackgroundNativeAndDeferred(rig);
  Triangles(fx, 1 | kAbe, {{200, 200}, {240, 200}}, 0x40FF0000);  // a line: vetoed
  rig.Send(fx);
  rig.Vsync(1);
  ASSERT_TRUE(mrvfx::Overlay(kFbp));

  const mrvfx::Surface s = Screen();
  const uint8_t* main = rig.Memory();
  std::vector<uint32_t> planes(2 * 512 * 448);
  for (uint32_t y = 0; y < 448; ++y) {
    for (uint32_t x = 0; x < 512; ++x) {
      planes[y * 512 + x] = mrvfx::GsPixel(main, kFbp, 8, 0, x, y);
      planes[512 * 448 + y * 512 + x] = mrvfx::GsDepth(main, kZbp, 8, 1, x, y);
    }
  }
  const std::vector<uint32_t> before = planes;
  mrvfx::OverlayColour(s, planes);
  auto at = [&](const std::vector<uint32_t>& v, uint32_t x, uint32_t y) { return v[y * 512 + x]; };
  auto z = [&](const std::vector<uint32_t>& v, uint32_t x, uint32_t y) { return v[512 * 448 + y * 512 + x]; };
  EXPECT_EQ(at(planes, 240, 240), 0x80102030u);  // the background under the deferred sprite
  EXPECT_EQ(z(planes, 240, 240), 0x10u);
  EXPECT_NE(at(before, 240, 240), 0x80102030u);
  EXPECT_EQ(at(planes, 130, 130), at(before, 130, 130));  // native: the composite decides
  EXPECT_EQ(at(planes, 220, 200), at(before, 220, 200));  // vetoed
  EXPECT_EQ(at(planes, 300, 300), at(before, 300, 300));  // outside the boxes
  EXPECT_EQ(at(planes, 251, 240), 0x80102030u);            // the box's margin

  // With an ownership plane, the pixels whose colour keeps the deferred draws (native and
  // vetoed ones) are marked, and the box returned is the smallest that holds every mark:
  // the restore pass after the replay walks it.
  std::vector<uint32_t> three = before;
  three.resize(3 * 512 * 448, 0);
  const mrvfx::PixelBox held = mrvfx::OverlayColour(s, three);
  ASSERT_FALSE(held.Empty());
  mrvfx::PixelBox marks{INT32_MAX, INT32_MAX, 0, 0};
  for (int32_t y = 0; y < 448; ++y) {
    for (int32_t x = 0; x < 512; ++x) {
      if (!(three[2 * 512 * 448 + y * 512 + x] & mrvfx::kOwnerHoldsEffects)) continue;
      marks = {std::min(marks.x0, x), std::min(marks.y0, y), std::max(marks.x1, x + 1), std::max(marks.y1, y + 1)};
    }
  }
  EXPECT_EQ(std::tie(held.x0, held.y0, held.x1, held.y1), std::tie(marks.x0, marks.y0, marks.x1, marks.y1));
  EXPECT_TRUE(three[2 * 512 * 448 + 200 * 512 + 220] & mrvfx::kOwnerHoldsEffects);  // the vetoed line
  EXPECT_FALSE(three[2 * 512 * 448 + 240 * 512 + 240] & mrvfx::kOwnerHoldsEffects);  // the GS's own background
  EXPECT_LT(held.y1, 250);  // not the deferred sprite's whole box
}

// With a post phase after the deferred draws, the planes come from the ownership GS's copy
// at the start of the effect, depth included (the effect's sprite writes Z 0 everywhere).
TEST(OwnerGs, OverlayColourAfterAPostPhaseReadsColourAndDepthOfTheCopy) {
  Rig rig;
  Packet fx = BackgroundNativeAndDeferred(rig);
  fx.Ad({{0x06, TexRegister(0, 8, 0, 9, 9)}});
  TexSprite(fx, 0, 0, 0, 512, 448, 1, 0, 513, 448, 0x80808080);  // the frame shifted: the post phase
  rig.Send(fx);
  rig.Vsync(1);
  ASSERT_TRUE(mrvfx::Overlay(kFbp));
  ASSERT_EQ(mrvfx::PostState(kFbp, nullptr), 1);
  std::vector<uint32_t> planes(2 * 512 * 448, 0x55);
  mrvfx::OverlayColour(Screen(), planes);
  EXPECT_EQ(planes[240 * 512 + 240], 0x80102030u);
  EXPECT_EQ(planes[512 * 448 + 240 * 512 + 240], 0x10u);
}

// The main thread waits for the owner thread rather than queue more than the cap: a slow
// item first (whole-frame copies within the GS), then cheap register writes handed over a
// MiB at a time, far faster than they are drawn.
TEST(OwnerGs, TheOwnerQueueHoldsNoMoreThanItsCap) {
  Rig rig;
  for (int i = 0; i < 1024; ++i) {
    mrvfx::OwnAd(0x50, uint64_t{8} << 16 | uint64_t{kWork * 32} << 32 | uint64_t{8} << 48);
    mrvfx::OwnAd(0x51, 0);
    mrvfx::OwnAd(0x52, 512 | uint64_t{448} << 32);
    mrvfx::OwnAd(0x53, 2);
  }
  mrvfx::OwnHandOver();
  constexpr size_t kMiB = size_t{1} << 20;
  for (size_t sent = 0; sent < mrvfx::kMaxOwnQueued + 16 * kMiB; sent += kMiB) {
    for (uint32_t i = 0; i < kMiB / 32; ++i) mrvfx::OwnAd(0x3B, i);
    mrvfx::OwnHandOver();
  }
  mrvfx::OwnSync();
  EXPECT_LE(mrvfx::OwnQueuedPeak(), mrvfx::kMaxOwnQueued + kMiB);
  EXPECT_EQ(mrvfx::OwnGs()->core().Registers().Get(0x3B), kMiB / 32 - 1);
}

// A retried set-up keeps the one ownership GS (and its thread), and says nothing again.
TEST(OwnerGs, ASecondInitKeepsTheOneOwnershipGs) {
  Rig rig;
  const ParallelGS::GSInterface* own = mrvfx::OwnGs();
  ASSERT_NE(own, nullptr);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(mrvfx::Init(nullptr));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(mrvfx::OwnGs(), own);
  EXPECT_TRUE(mrvfx::OwnThreaded());
}

TEST(OwnerGs, OverlayColourWithoutDeferredDrawsLeavesThePlanes) {
  Rig rig;
  Packet env;
  DrawEnv(env);
  Sprite(env, 0, 0, 0, 512, 448, 0x80102030);
  rig.Send(env);
  rig.Vsync(1);
  std::vector<uint32_t> planes(2 * 512 * 448, 0x55);
  mrvfx::OverlayColour(Screen(), planes);
  EXPECT_EQ(std::count(planes.begin(), planes.end(), 0x55u), static_cast<long>(planes.size()));
}

TEST(OwnerGs, ReadBacksAreTheMainGsAlone) {
  Rig rig;
  Packet p;
  p.Ad({{0x50, uint64_t{8} << 16}, {0x51, 0}, {0x52, 4 | uint64_t{4} << 32}, {0x53, 1}});
  rig.Send(p);
  rig.Vsync(1);
  rig.OwnMemory();
  EXPECT_EQ(rig.gs.core().Registers().Get(0x53), 1u);
  EXPECT_EQ(mrvfx::OwnGs()->core().Registers().Get(0x53), 3u);
}

// A draw that reads, as a texture, memory copied within the GS this vsync shows the GS's
// own pixels for 4 vsyncs.
TEST(OwnerGs, FrameReadTrianglesClearTheirPixelsForFourVsyncs) {
  Rig rig;
  rig.Vsync(0);
  NativeTriangle(rig, {{0, 0}, {400, 0}, {0, 400}});
  Packet fx;
  Copy(fx, kFbp * 32, kWork * 32, 512, 448);
  // DATE with DATM 0: no native pixel (alpha 0x80) passes, so the GS leaves them marked.
  fx.Ad({{0x47, TestReg(true)}, {0x06, TexRegister(kWork * 32, 8, 0, 9, 9)}});
  TexSprite(fx, 0, 50, 50, 100, 100, 50, 50, 100, 100, 0x80808080);
  rig.Send(fx);
  for (uint32_t v = 1; v <= 5; ++v) {
    rig.Vsync(v);
    std::vector<uint32_t> plane;
    ASSERT_TRUE(mrvfx::OwnerPlane(Screen(), plane));
    EXPECT_EQ(plane[20 * 512 + 20], 1u) << v;
    EXPECT_EQ(plane[75 * 512 + 75], v < 5 ? 0u : 1u) << v;
  }
}

// Switched on in the middle of a stream: the main GS's last packet while off ended in the
// middle of a tag's data and of a qword. The walker and the ownership GS go on from where
// the main GS is.
TEST(OwnerGs, SeedingStartsFromTheMainGsMemoryRegistersAndPaths) {
  Rig rig;
  // What the main GS received while the renderer was off.
  Packet off;
  DrawEnv(off);
  Sprite(off, 0, 0, 0, 512, 448, 0x80405060);
  off.Ad({{0x42, Alpha(0, 1, 2, 1, 0x40)}, {0x18, uint64_t{(kOffset - 4) * 16} | uint64_t{kOffset * 16} << 32}});
  const uint32_t cut = static_cast<uint32_t>(off.bytes.size()) - 5;  // inside the XYOFFSET write
  rig.gs.gif_transfer(2, off.bytes.data(), cut);
  rig.gs.flush();
  mrvfx::SeedOwn(static_cast<const uint8_t*>(rig.gs.map_vram_read(0, mrvfx::kGsBytes)), rig.gs);
  EXPECT_EQ(mrvfx::g.reg[0x4C], Frame(kFbp));
  EXPECT_EQ(mrvfx::g.reg[0x42], Alpha(0, 1, 2, 1, 0x40));
  // The rest of the packet, then drawing that relies on the registers set before.
  Packet on;
  on.bytes.assign(off.bytes.begin() + cut, off.bytes.end());
  Sprite(on, kAbe, 10, 10, 300, 300, 0x80FF0000);
  rig.Send(on);
  EXPECT_EQ(mrvfx::g.reg[0x18], rig.gs.core().Registers().Get(0x18));
  EXPECT_EQ(mrvfx::g.reg[0x18] & 0xFFFF, (kOffset - 4) * 16);
  rig.Vsync(1);
  EXPECT_EQ(std::memcmp(rig.OwnMemory(), rig.Memory(), mrvfx::kGsBytes), 0);
}

// The owner thread keeps up with a long stream and its queue stays bounded: 80 MiB of
// uploads and draws, with waits and vsyncs in between.
TEST(OwnerGs, OwnerThreadKeepsUpWithALongStream) {
  Rig rig;
  Rng rng(3);
  std::vector<uint32_t> px(256 * 256);
  uint64_t sent = 0;
  for (uint32_t i = 0; sent < (uint64_t{80} << 20); ++i) {
    for (uint32_t& v : px) v = rng.Next();
    Packet p = Upload(kTexTbp + 256 * (i % 8), 4, 0, 0, 0, 256, 256, px);
    DrawEnv(p);
    Sprite(p, kAbe, rng.Next() % 256, rng.Next() % 256, 256 + rng.Next() % 256, 256 + rng.Next() % 192,
           rng.Next() | 0x80000000u);
    rig.Send(p, 1 + i % 3);
    sent += p.bytes.size();
    if (i % 50 == 49) rig.Vsync(i);
    if (i % 170 == 169) mrvfx::OwnSync();
  }
  rig.Vsync(100000);
  EXPECT_EQ(std::memcmp(rig.OwnMemory(), rig.Memory(), mrvfx::kGsBytes), 0);
}

}  // namespace
