// Post-effect recording: what starts a post phase, each refusal reason, how lines and
// points are recorded, cancelling, and the deferred effect draws with their boxes.
#include <gtest/gtest.h>

#include <functional>

#include "native/native_gpu.h"
#include "tests/native/fx_fixture.h"

namespace {

using namespace fxtest;

Packet FullScreenBlend(uint64_t alpha = kBlend, float height = 448) {
  Packet p;
  p.Ad({{0x42, alpha}});
  Sprite(p, kAbe, 0, 0, 512, height, 0x40000000);
  return p;
}

Packet TexturedHalf(uint64_t tex0, float height = 224) {
  Packet p;
  p.Ad({{0x06, tex0}});
  TexSprite(p, 0, 0, 0, 512, height, 0, 0, 512, height, 0x80808080);
  return p;
}

struct StartCase {
  const char* name;
  std::function<Packet()> effect;
  bool native;  // a native batch drew into the frame this vsync
  int state;    // PostState afterwards
  const char* reason;
};

TEST(FxRecord, StartConditions) {
  Rig rig("0");
  const uint64_t frame_tex = TexRegister(0, 8, 0, 9, 9);
  const StartCase cases[] = {
      {"full-screen blended sprite", [] { return FullScreenBlend(); }, true, 1, ""},
      {"A equals B", [] { return FullScreenBlend(Alpha(0, 0, 0, 1)); }, true, 0, nullptr},
      {"C is FIX 0 over Cd", [] { return FullScreenBlend(Alpha(0, 1, 2, 1, 0)); }, true, 0, nullptr},
      {"FIX 1 over Cd", [] { return FullScreenBlend(Alpha(0, 1, 2, 1, 1)); }, true, 1, ""},
      {"0.8 of the screen", [] { return FullScreenBlend(kBlend, 358); }, true, 0, nullptr},
      {"no native batch this vsync", [] { return FullScreenBlend(); }, false, 0, nullptr},
      {"the frame as a texture over half the screen", [&] { return TexturedHalf(frame_tex); }, true, 1, ""},
      {"the frame as a texture over less than half", [&] { return TexturedHalf(frame_tex, 223); }, true, 0, nullptr},
      {"the Z buffer as a texture", [] { return TexturedHalf(TexRegister(kZbp * 32, 8, 49, 9, 9)); }, true, 2,
       "Z buffer read as a texture"},
  };
  uint32_t v = 1;
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.native) NativeTriangle(rig);
    rig.Send(c.effect());
    rig.Vsync(v++);
    const char* why = nullptr;
    EXPECT_EQ(mrvfx::PostState(kFbp, &why), c.state);
    if (c.reason) {
      EXPECT_STREQ(why, c.reason);
    }
    EXPECT_EQ(std::string(mrvfx::PostTrigger(kFbp)).empty(), c.state == 0);
  }
}

struct RefusalCase {
  const char* name;
  std::function<Packet()> phase;  // after the phase started
  int first, second;              // PostState in two vsyncs running it
  const char* reason;
};

TEST(FxRecord, RefusalReasons) {
  std::vector<uint32_t> px(64 * 64, 0x80FFFFFF);
  const uint64_t work_tex = TexRegister(kWork * 32, 8, 0, 9, 9);
  // In this order: the first case is the first read of the work buffer.
  const RefusalCase cases[] = {
      {"a render target read the first time", [&] { return TexturedHalf(work_tex, 64); }, 2, 1,
       "render target read first time (snapshotted from now on)"},
      {"a texture the GS drew after the start",
       [&] {
         Packet p;
         p.Ad({{0x4C, Frame(kWork)}});
         Sprite(p, 0, 0, 0, 64, 64, 0x80FF0000);
         p.Ad({{0x4C, Frame(kFbp)}, {0x06, work_tex}});
         TexSprite(p, 0, 0, 0, 64, 64, 0, 0, 64, 64, 0x80808080);
         return p;
       },
       2, 2, "texture rendered by the GS after the effect started"},
      {"an upload into the frame", [&] { return Upload(kFbp * 32 + 64, 1, 0, 0, 0, 64, 64, px); }, 2, 2,
       "transfer into the frame"},
      {"a copy over the frame",
       [] {
         Packet p;
         return Copy(p, kWork * 32, kFbp * 32, 64, 64);
       },
       2, 2, "transfer into the frame"},
      {"a copy below the frame's rows",
       [] {
         Packet p;
         return Copy(p, kWork * 32, kFbp * 32, 64, 16, 448);
       },
       1, 1, ""},
      {"a read-back of the frame",
       [] {
         Packet p;
         return p.Ad({{0x50, uint64_t{8} << 16}, {0x51, 0}, {0x52, 4 | uint64_t{4} << 32}, {0x53, 1}});
       },
       1, 1, ""},
  };
  Rig rig("0");
  uint32_t v = 0;
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (int run = 0; run < 2; ++run) {
      // The work buffer holds what the GS drew into it before.
      Packet work;
      DrawEnv(work, kWork);
      Sprite(work, 0, 0, 0, 512, 448, 0x80204060);
      rig.Send(work);
      NativeTriangle(rig);
      rig.Send(FullScreenBlend());
      rig.Send(c.phase());
      rig.Vsync(++v);
      const char* why = nullptr;
      EXPECT_EQ(mrvfx::PostState(kFbp, &why), run == 0 ? c.first : c.second) << run;
      if (run == 0) {
        EXPECT_STREQ(why, c.reason);
      }
    }
  }
}

TEST(FxRecord, MoreThan32768DrawsRefuseThePhase) {
  Rig rig("0");
  NativeTriangle(rig);
  rig.Send(FullScreenBlend());
  Packet p;
  for (int i = 0; i < 32768; ++i) Sprite(p, 0, i % 512, i / 512 % 448, i % 512 + 1, i / 512 % 448 + 1, 0x80FFFFFF);
  rig.Send(p);
  rig.Vsync(1);
  const char* why = nullptr;
  EXPECT_EQ(mrvfx::PostState(kFbp, &why), 2);
  EXPECT_STREQ(why, "more than 32768 post draws");
  EXPECT_EQ(mrvfx::PostCount(kFbp), 32768u);
}

// A full-screen draw at scale 8 goes over 86 x 57 tiles of 64 x 64 (the picture widened to
// 16:9, its rectangle a pixel and a scale beyond its edges): the draw that takes the list past 2^20 tiles refuses it. At scale 2 the same list
// is replayed.
TEST(FxRecord, TooManyTilesToReplayRefuseThePhase) {
  Rig rig("0");
  for (const char* scale : {"8", "2"}) {
    Set("renderer.native_scale", scale);
    mrvnative::ReadScale();
    NativeTriangle(rig);
    rig.Send(FullScreenBlend());
    Packet p;
    for (int i = 0; i < 300; ++i) Sprite(p, kAbe, 0, 0, 512, 448, 0x40000000);
    rig.Send(p);
    rig.Vsync(scale[0] == '8' ? 1 : 2);
    const char* why = nullptr;
    if (scale[0] == '8') {
      EXPECT_EQ(mrvfx::PostState(kFbp, &why), 2);
      EXPECT_STREQ(why, "too many tiles to replay");
      EXPECT_EQ(mrvfx::PostCount(kFbp), (uint64_t{1} << 20) / (86 * 57));
    } else {
      EXPECT_EQ(mrvfx::PostState(kFbp, &why), 1);
      EXPECT_EQ(mrvfx::PostCount(kFbp), 301u);
    }
  }
  Set("renderer.native_scale", "");
  mrvnative::ReadScale();
}

TEST(FxRecord, TooManyTextureDecodesRefuseThePhase) {
  Rig rig("0");
  NativeTriangle(rig);
  rig.Send(FullScreenBlend());
  Packet p;
  // 512 x 512 texels each, made distinct by TEXA: the 97th decode passes the budget.
  for (uint32_t i = 0; i < 97; ++i) {
    p.Ad({{0x3B, i}, {0x06, TexRegister(0x3000, 8, 0, 9, 9)}});
    TexSprite(p, 0, 0, 0, 8, 8, 0, 0, 8, 8, 0x80808080);
  }
  rig.Send(p);
  rig.Vsync(1);
  const char* why = nullptr;
  EXPECT_EQ(mrvfx::PostState(kFbp, &why), 2);
  EXPECT_STREQ(why, "too many texture decodes");
  EXPECT_EQ(mrvfx::PostCount(kFbp), 97u);  // the start and 96 textured sprites
}

TEST(FxRecord, LinesAndPointsAreRecordedAsTrianglesAndSprites) {
  Rig rig("0");
  NativeTriangle(rig);
  rig.Send(FullScreenBlend());
  Packet p;
  Triangles(p, 1, {{10, 10}, {20, 12}}, 0x80FFFFFF);
  Triangles(p, 0, {{5, 5}}, 0x80FFFFFF);
  p.Ad({{0x18, 0}});  // no offset: the corner point's sprite starts half a pixel before 0
  p.Tag(1, gif::kFlgPacked, 1, 0x5, true, 0).Q(0, 0);
  rig.Send(p);
  rig.Vsync(1);
  const std::vector<mrvfx::GpuPrim>& prims = mrvfx::g_post[kFbp].prims;
  ASSERT_EQ(prims.size(), 5u);
  EXPECT_EQ(prims[4].vertex[0][0], -0.5f);
  EXPECT_EQ(prims[4].vertex[0][1], -0.5f);
  const float line[2][3][2] = {{{10, 9.5f}, {10, 10.5f}, {20, 11.5f}}, {{20, 11.5f}, {10, 10.5f}, {20, 12.5f}}};
  for (int t = 0; t < 2; ++t) {
    EXPECT_EQ(prims[1 + t].kind, 3u);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(prims[1 + t].vertex[k][0], line[t][k][0]) << t << " " << k;
      EXPECT_EQ(prims[1 + t].vertex[k][1], line[t][k][1]) << t << " " << k;
    }
  }
  EXPECT_EQ(prims[3].kind, 6u);
  EXPECT_EQ(prims[3].vertex[0][0], 4.5f);
  EXPECT_EQ(prims[3].vertex[0][1], 4.5f);
  EXPECT_EQ(prims[3].vertex[1][0], 5.5f);
  EXPECT_EQ(prims[3].vertex[1][1], 5.5f);
}

TEST(FxRecord, FrameReadAsItsOwnTextureNeedsNoTexture) {
  Rig rig("0");
  NativeTriangle(rig);
  rig.Send(TexturedHalf(TexRegister(0, 8, 0, 9, 9)));
  rig.Vsync(1);
  ASSERT_EQ(mrvfx::PostCount(kFbp), 1u);
  EXPECT_EQ(mrvfx::g_post[kFbp].prims[0].texkind, 2u);
  EXPECT_EQ(mrvfx::g_post[kFbp].prim_tex[0], nullptr);
}

// Which textures hold a copy of the frame (the widened replay keeps their texels in
// place): a local-to-local copy of it, a GS draw that read it, and a copy of such a copy;
// not a copy of something else, nor a buffer an upload wrote over after the copy.
TEST(FxRecord, TexturesCopiedFromTheFrameAreMarked) {
  Rig rig("0");
  constexpr uint32_t kWork2 = kWork + 0x70;
  static const auto draw_from = [](uint32_t src, uint32_t dst) {
    Packet p;
    p.Ad({{0x4C, Frame(dst)}, {0x06, TexRegister(src * 32, 8, 0, 9, 9)}});
    TexSprite(p, 0, 0, 0, 512, 448, 0, 0, 512, 448, 0x80808080);
    return p.Ad({{0x4C, Frame(kFbp)}});
  };
  struct Case {
    const char* name;
    std::function<Packet()> fill;  // fills the buffer the glow reads
    uint32_t read;                 // the buffer the glow reads
    bool copy;
  } cases[] = {
      {"transfer from the frame", [] {
         Packet p;
         return Copy(p, kFbp * 32, kWork * 32, 512, 448);
       }, kWork, true},
      {"drawn from the frame", [] { return draw_from(kFbp, kWork); }, kWork, true},
      {"drawn from a copy", [] {
         Packet p;
         Copy(p, kFbp * 32, kWork * 32, 512, 448);
         const Packet d = draw_from(kWork, kWork2);
         p.bytes.insert(p.bytes.end(), d.bytes.begin(), d.bytes.end());
         return p;
       }, kWork2, true},
      {"transfer from elsewhere", [] {
         Packet p;
         return Copy(p, kWork2 * 32, kWork * 32, 512, 448);
       }, kWork, false},
      {"a picture uploaded over the copy", [] {
         Packet p;
         Copy(p, kFbp * 32, kWork * 32, 512, 448);
         const Packet u = Upload(kWork * 32, 8, 0, 0, 0, 512, 448, std::vector<uint32_t>(512 * 448, 0x80FFFFFF));
         p.bytes.insert(p.bytes.end(), u.bytes.begin(), u.bytes.end());
         return p;
       }, kWork, false},
  };
  uint32_t v = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int run = 0; run < 2; ++run) {  // the first read of a buffer refuses the phase
      NativeTriangle(rig);
      rig.Send(c.fill());
      Packet glow;
      glow.Ad({{0x06, TexRegister(c.read * 32, 8, 0, 9, 9)}, {0x42, Alpha(0, 2, 2, 1, 0x30)}});
      rig.Send(TexSprite(glow, kAbe, 0, 0, 512, 448, 0, 0, 512, 448, 0x80808080));
      rig.Vsync(++v);
    }
    const char* why = nullptr;
    ASSERT_EQ(mrvfx::PostState(kFbp, &why), 1) << why;
    const mrvfx::GpuPrim& glow = mrvfx::g_post[kFbp].prims[0];
    EXPECT_EQ(glow.texkind, 1u);
    EXPECT_EQ(glow.frame_copy, c.copy ? 1u : 0u);
  }
}

TEST(FxRecord, NativeBatchAfterTheStartCancelsThePhase) {
  Rig rig("0");
  NativeTriangle(rig);
  rig.Send(FullScreenBlend());
  NativeTriangle(rig);
  rig.Vsync(1);
  EXPECT_EQ(mrvfx::PostState(kFbp, nullptr), 0);
}

// Effect draws next to the native geometry before any phase: deferred, with boxes.
TEST(FxRecord, DeferredDrawsShareBoxesWithinTwoPixels) {
  Rig rig;
  NativeTriangle(rig);
  Packet p;
  Sprite(p, kAbe, 10, 10, 20, 20, 0x40FFFFFF);
  Sprite(p, kAbe, 22, 10, 30, 20, 0x40FFFFFF);  // 2 pixels from the first: one box
  Sprite(p, kAbe, 33, 10, 40, 20, 0x40FFFFFF);  // 3 pixels on: a box of its own
  p.Ad({{0x4C, Frame(kFbp, 0, 0xFFFFFF)}});     // alpha only: an edge draw
  Triangles(p, kTriangle, {{300, 300}, {310, 300}, {300, 310}}, 0x80000000);
  rig.Send(p);
  rig.Vsync(1);
  ASSERT_TRUE(mrvfx::Overlay(kFbp));
  EXPECT_EQ(mrvfx::OverlayOf(kFbp)->prims.size(), 4u);
  const std::vector<mrvfx::Box>& boxes = *mrvfx::OverlayBoxes(kFbp);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].x0, 10);
  EXPECT_EQ(boxes[0].x1, 30);
  EXPECT_EQ(boxes[1].x0, 33);
  EXPECT_EQ(boxes[2].x0, 300);
  EXPECT_EQ(mrvfx::PostState(kFbp, nullptr), 0);  // no post phase
}

// A game whose Vsync messages all carry the same number: each of the renderer's vsyncs
// still starts afresh, its deferred draws, boxes and veto boxes its own (they once piled
// up from vsync to vsync, replayed as trails).
TEST(FxRecord, EachVsyncDefersItsOwnDrawsWhateverNumberItCarries) {
  Rig rig;
  for (uint32_t n = 0; n < 5; ++n) {
    SCOPED_TRACE(n);
    NativeTriangle(rig);
    Packet p;
    Sprite(p, kAbe, 10 + 20 * n, 10, 20 + 20 * n, 20, 0x40FFFFFF);  // deferred
    p.Ad({{0x47, TestReg(true)}});                                  // DATE: vetoed
    Sprite(p, kAbe, 10 + 20 * n, 100, 20 + 20 * n, 110, 0x40FFFFFF);
    p.Ad({{0x47, TestReg()}});
    rig.Send(p);
    rig.Vsync(600);
    ASSERT_TRUE(mrvfx::Overlay(kFbp));
    ASSERT_EQ(mrvfx::OverlayOf(kFbp)->prims.size(), 1u);
    EXPECT_EQ(mrvfx::OverlayOf(kFbp)->prims[0].vertex[0][0], 10.0f + 20 * n);
    ASSERT_EQ(mrvfx::OverlayBoxes(kFbp)->size(), 1u);
    EXPECT_EQ((*mrvfx::OverlayBoxes(kFbp))[0].x0, 10.0f + 20 * n);
    uint32_t vsync = 0;
    const std::vector<mrvfx::Box>* veto = mrvfx::VetoBoxes(kFbp, &vsync);
    ASSERT_NE(veto, nullptr);
    ASSERT_EQ(veto->size(), 1u);
    EXPECT_EQ((*veto)[0].x0, 10.0f + 20 * n);
  }
}

TEST(FxRecord, DrawsThatCannotBeDeferredLeaveVetoBoxes) {
  Rig rig;
  NativeTriangle(rig);
  Packet p;
  Triangles(p, 1 | kAbe, {{10, 10}, {20, 10}}, 0x40FFFFFF);  // a line
  p.Ad({{0x47, TestReg(true)}});                                // DATE
  Sprite(p, kAbe, 100, 10, 110, 20, 0x40FFFFFF);
  p.Ad({{0x47, TestReg()}});
  p.Tag(1, gif::kFlgReglist, 3, 0x550).Q(kSprite | kAbe, Px(200) | uint64_t{Px(10)} << 16);  // REGLIST kicks
  p.Q(Px(210) | uint64_t{Px(20)} << 16, 0);
  // A blended full-screen read of the frame the GS drew into cannot be deferred either, but
  // it starts the post phase, which is replayed over the frame without the deferred draws:
  // a veto box would keep their colour in that frame.
  p.Ad({{0x06, TexRegister(kFbp * 32, 8, 0, 9, 9)}});
  TexSprite(p, kAbe, 0, 0, 512, 448, 0, 0, 512, 448, 0x80808080);
  rig.Send(p);
  rig.Vsync(1);
  EXPECT_FALSE(mrvfx::Overlay(kFbp));
  EXPECT_EQ(mrvfx::PostState(kFbp, nullptr), 1);
  uint32_t vsync = 0;
  const std::vector<mrvfx::Box>* veto = mrvfx::VetoBoxes(kFbp, &vsync);
  ASSERT_NE(veto, nullptr);
  ASSERT_EQ(veto->size(), 3u);
  EXPECT_EQ((*veto)[0].x0, 10);
  EXPECT_EQ((*veto)[1].x0, 100);
  EXPECT_EQ((*veto)[2].x0, 200);
  EXPECT_EQ((*veto)[2].x1, 210);
}

TEST(FxRecord, NothingIsDeferredWithDeferralOff) {
  Set("debug.fx_defer", "0");
  Rig rig;
  NativeTriangle(rig);
  Packet p;
  Sprite(p, kAbe, 10, 10, 20, 20, 0x40FFFFFF);
  Triangles(p, 1 | kAbe, {{10, 10}, {20, 10}}, 0x40FFFFFF);
  rig.Send(p);
  rig.Vsync(1);
  EXPECT_FALSE(mrvfx::Overlay(kFbp));
  uint32_t vsync = 0;
  EXPECT_EQ(mrvfx::VetoBoxes(kFbp, &vsync), nullptr);
}

}  // namespace

namespace {

// At every 600th of the renderer's vsyncs two lines count what was deferred and refused,
// and the post phases; whatever numbers the game's messages carry, a number stuck at 600
// among them.
TEST(FxRecord, StatisticsLinesEverySixHundredOfTheRenderersVsyncs) {
  Rig rig;
  NativeTriangle(rig);
  Packet a;
  Sprite(a, kAbe, 10, 10, 20, 20, 0x40FFFFFF);               // deferred
  Triangles(a, 1 | kAbe, {{10, 10}, {20, 10}}, 0x40FFFFFF);  // a line
  a.Tag(1, gif::kFlgReglist, 3, 0x550).Q(kSprite | kAbe, Px(200) | uint64_t{Px(10)} << 16);  // not rewritable
  a.Q(Px(210) | uint64_t{Px(20)} << 16, 0);
  rig.Send(a);
  rig.Send(TexturedHalf(TexRegister(kZbp * 32, 8, 49, 9, 9)));  // refused
  rig.Vsync(598);
  NativeTriangle(rig);
  rig.Send(TexturedHalf(TexRegister(0, 8, 0, 9, 9)));
  NativeTriangle(rig);  // cancels the phase
  testing::internal::CaptureStderr();
  rig.Vsync(599);
  for (int i = 0; i < 597; ++i) rig.Vsync(600);
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("[fx] vsync"), std::string::npos);
  testing::internal::CaptureStderr();
  rig.Vsync(600);  // the renderer's 600th
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[fx] vsync 600: 1 deferred effect draws; refused: 1 not rewritable, 1 point/line, 0 texture, "
                     "0 record\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("[fx] vsync 600: 2 post phases (1 cancelled by a later native batch, 1 not replayable)\n"),
            std::string::npos)
      << log;
}

}  // namespace

namespace {

// Pre-effect copies are 4 MiB each: at most 4 are kept, and they go once their phase is
// more than a vsync behind.
TEST(FxRecord, PreEffectCopiesAreBoundedAndLetGo) {
  Rig rig("0");
  rig.Vsync(0);  // the phases below belong to vsync 1
  for (uint32_t fbp : {0u, 100u, 200u, 300u, 400u}) {
    Packet env;
    DrawEnv(env, fbp);
    rig.Send(env);
    Packet n;
    Triangles(n, kTriangle, {{100, 100}, {200, 100}, {100, 200}}, 0x80FFFFFF);
    Eop(n);
    rig.Native(n, 1, fbp);
    rig.Send(FullScreenBlend());
    EXPECT_LE(mrvfx::g_snap.size(), 4u) << fbp;
  }
  rig.Vsync(1);
  EXPECT_EQ(mrvfx::PostState(400, nullptr), 1);
  EXPECT_NE(mrvfx::PreVram(400), nullptr);  // the newest stays
  rig.Vsync(2);
  EXPECT_FALSE(mrvfx::g_snap.empty());
  rig.Vsync(3);
  EXPECT_TRUE(mrvfx::g_snap.empty());
}

}  // namespace
