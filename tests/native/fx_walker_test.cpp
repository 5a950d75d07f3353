// The effect replay's GIF walker: its register shadow and vertex queue, the main GS's
// stream cut at snapshot and copy points, the ownership GS's copy of the stream, the trace.
#include <gtest/gtest.h>

#include <functional>

#include "native/gif_tracker.h"
#include "tests/native/fx_fixture.h"

namespace {

using namespace fxtest;
using mrvfx::g;

uint64_t Hash(const uint8_t* p, size_t n) {
  uint64_t h = 0x14650FB0739D0383;
  for (size_t i = 0; i < n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    h = (h ^ w) * 0x100000001B3;
  }
  return h;
}

uint64_t Xyz(float x, float y) { return Px(x) | uint64_t{Px(y)} << 16; }

struct ShadowCase {
  const char* name;
  std::function<void(Packet&)> build;
  uint64_t draws;  // drawing kicks the walker counts
  int32_t queued;  // vertices left in the queue
  std::function<void()> check;
};

TEST(FxWalker, RegisterShadowAndKicks) {
  Rig rig("0");
  const ShadowCase cases[] = {
      {"PACKED triangle list", [](Packet& p) { Triangles(p, kTriangle, {{0, 0}, {9, 0}, {0, 9}, {5, 5}}, 0x80FFFFFF); },
       1, 1, nullptr},
      {"strip of five", [](Packet& p) { Triangles(p, kStrip, {{0, 0}, {9, 0}, {0, 9}, {9, 9}, {0, 18}}, 0x80FFFFFF); },
       3, 2, nullptr},
      {"fan of four", [](Packet& p) { Triangles(p, 5, {{0, 0}, {9, 0}, {9, 9}, {0, 9}}, 0x80FFFFFF); }, 2, 2, nullptr},
      {"line strip of three", [](Packet& p) { Triangles(p, 2, {{0, 0}, {9, 0}, {9, 9}}, 0x80FFFFFF); }, 2, 1, nullptr},
      {"three points", [](Packet& p) { Triangles(p, 0, {{0, 0}, {9, 0}, {9, 9}}, 0x80FFFFFF); }, 3, 0, nullptr},
      {"sprite", [](Packet& p) { Sprite(p, 0, 0, 0, 9, 9, 0x80FFFFFF); }, 1, 0, nullptr},
      {"prim 7 neither draws nor queues", [](Packet& p) { Triangles(p, 7, {{0, 0}, {9, 0}, {9, 9}}, 0x80FFFFFF); }, 0,
       0, nullptr},
      {"ADC queues without a kick",
       [](Packet& p) {
         p.Tag(3, gif::kFlgPacked, 1, 0x5, true, kTriangle);
         p.Q(Px(0) | uint64_t{Px(0)} << 32, 0).Q(Px(9) | uint64_t{Px(0)} << 32, 0);
         p.Q(Px(0) | uint64_t{Px(9)} << 32, uint64_t{1} << 47);
       },
       0, 0, nullptr},
      {"XYZ3 fills the queue, a strip continues from it",
       [](Packet& p) {
         p.Ad({{0x00, kStrip}, {0x0D, Xyz(0, 0)}, {0x0D, Xyz(9, 0)}, {0x05, Xyz(0, 9)}, {0x05, Xyz(9, 9)}});
       },
       2, 2, nullptr},
      {"REGLIST with an odd count ignores its last high half",
       [](Packet& p) {
         p.Tag(1, gif::kFlgReglist, 3, 0x550, false);
         p.Q(kSprite, Xyz(0, 0)).Q(Xyz(9, 9), Xyz(20, 20));
       },
       1, 0, nullptr},
      {"A+D vertex registers",
       [](Packet& p) {
         p.Ad({{0x00, 0}, {0x01, 0x3F800000'11223344ull}, {0x02, 0x40000000'3F000000ull}, {0x03, 0x00050006},
               {0x04, Xyz(1, 1) | uint64_t{0x42} << 56}});
       },
       1, 0,
       [] {
         EXPECT_EQ(g.rgba, 0x11223344u);
         EXPECT_EQ(g.q, 1.0f);
         EXPECT_EQ(g.s, 0.5f);
         EXPECT_EQ(g.t, 2.0f);
         EXPECT_EQ(g.u, 6u);
         EXPECT_EQ(g.v, 5u);
         EXPECT_EQ(g.fog, 0x42u);
       }},
      {"PACKED RGBAQ, ST, UV, FOG",
       [](Packet& p) {
         p.Tag(1, gif::kFlgPacked, 4, 0xA321, false);
         p.Q(0x44 | uint64_t{0x33} << 32, 0x22 | uint64_t{0x11} << 32);
         p.Q(0x3F000000 | uint64_t{0x40000000} << 32, 0x40400000);
         p.Q(0x7 | uint64_t{0x9} << 32, 0);
         p.Q(0, uint64_t{0x77} << 36);
       },
       0, 0,
       [] {
         EXPECT_EQ(g.rgba, 0x11223344u);
         EXPECT_EQ(g.s, 0.5f);
         EXPECT_EQ(g.q, 3.0f);
         EXPECT_EQ(g.u, 7u);
         EXPECT_EQ(g.v, 9u);
         EXPECT_EQ(g.fog, 0x77u);
       }},
      {"TEX2 sets the CLUT fields of TEX0",
       [](Packet& p) { p.Ad({{0x06, TexRegister(0x100, 2, 0, 6, 6)}, {0x16, Tex0(0, 0, 19, 0, 0, 0x200, 0, 0, 1)}}); },
       0, 0,
       [] {
         EXPECT_EQ(mrvfx::Bits(g.reg[0x06], 0, 14), 0x100u);
         EXPECT_EQ(mrvfx::Bits(g.reg[0x06], 20, 6), 19u);
         EXPECT_EQ(mrvfx::Bits(g.reg[0x06], 37, 14), 0x200u);
       }},
  };
  for (const ShadowCase& c : cases) {
    SCOPED_TRACE(c.name);
    Packet p;
    c.build(p);
    const uint64_t before = mrvfx::g_ndraw;
    rig.Send(p);
    EXPECT_EQ(mrvfx::g_ndraw - before, c.draws);
    EXPECT_EQ(g.count, c.queued);
    if (c.check) c.check();
    rig.Send(Packet().Ad({{0x00, 0}}));  // empties the queue for the next case
  }
}

// A frame as a game draws it: a native batch, then a glow (the frame copied to a work
// buffer and drawn back over itself blended), more draws during the phase, another copy.
std::vector<std::pair<uint32_t, Packet>> EffectFrame(uint32_t n) {
  std::vector<std::pair<uint32_t, Packet>> out;
  Packet setup;
  DrawEnv(setup);
  Sprite(setup, 0, 0, 0, 512, 448, 0x80302010 + n);
  out.push_back({2, setup});
  Packet native;
  Triangles(native, kStrip, {{100, 100}, {300, 120}, {120, 300}, {320, 320}}, 0x80FF8040);
  Eop(native);
  out.push_back({1, native});
  Packet glow;
  Copy(glow, kFbp * 32, kWork * 32, 512, 448);
  glow.Ad({{0x06, TexRegister(kWork * 32, 8, 0, 9, 9)}, {0x42, Alpha(0, 2, 2, 1, 0x40)}});
  Sprite(glow, 0, 10, 10, 20, 20, 0x80FFFFFF);  // a small draw first: the phase starts with the second
  TexSprite(glow, kAbe, 0, 0, 512, 448, 1, 1, 513, 449, 0x80808080);
  Sprite(glow, 0, 30, 30, 40, 40, 0x800000FF);
  out.push_back({2, glow});
  Packet again;
  Copy(again, kFbp * 32, kWork * 32, 512, 64);
  TexSprite(again, kAbe, 0, 0, 512, 64, 0, 0, 512, 64, 0x80808080);
  again.Ad({{0x00, 0}});
  out.push_back({2, again});
  return out;
}

TEST(FxWalker, SegmentedStreamGivesTheSameMemoryAsTheWholeStream) {
  Rig rig;
  ParallelGS::GSInterface whole;
  whole.init(nullptr, ParallelGS::GSOptions{});
  for (uint32_t n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    for (const auto& [path, p] : EffectFrame(n)) {
      if (path == 1) {
        rig.Native(p, 1);
      } else {
        rig.Send(p, path);
      }
      whole.gif_transfer(path, p.bytes.data(), p.bytes.size());
      whole.flush();
      ASSERT_EQ(Hash(rig.Memory(), mrvfx::kGsBytes),
                Hash(static_cast<const uint8_t*>(whole.map_vram_read(0, mrvfx::kGsBytes)), mrvfx::kGsBytes));
    }
    rig.Vsync(n + 1);
    const char* why = nullptr;
    // The first glow reads the work buffer for the first time; later ones are replayable.
    EXPECT_EQ(mrvfx::PostState(kFbp, &why), n == 0 ? 2 : 1) << why;
  }
}

TEST(FxWalker, PreEffectCopyIsTheMemoryBeforeTheStartingKick) {
  Rig rig;
  ParallelGS::GSInterface ref;
  ref.init(nullptr, ParallelGS::GSOptions{});
  std::vector<uint8_t> before;
  for (uint32_t n = 0; n < 2; ++n) {
    const auto frame = EffectFrame(n);
    for (size_t i = 0; i < frame.size(); ++i) {
      const auto& [path, p] = frame[i];
      if (path == 1) {
        rig.Native(p, 1);
      } else {
        rig.Send(p, path);
      }
      if (n == 1 && i == 2) {  // the glow
        // The reference up to the kick of the full-screen sprite (its last XYZ2 qword).
        size_t kick = 0;
        for (size_t at = 0; at + 16 <= p.bytes.size(); at += 16) {
          uint64_t lo;
          std::memcpy(&lo, p.bytes.data() + at, 8);
          if (lo == (Px(512) | uint64_t{Px(448)} << 32)) kick = at;
        }
        ASSERT_GT(kick, 0u);
        ref.gif_transfer(path, p.bytes.data(), kick);
        ref.flush();
        const auto* m = static_cast<const uint8_t*>(ref.map_vram_read(0, mrvfx::kGsBytes));
        before.assign(m, m + mrvfx::kGsBytes);
        ref.gif_transfer(path, p.bytes.data() + kick, p.bytes.size() - kick);
      } else {
        ref.gif_transfer(path, p.bytes.data(), p.bytes.size());
      }
    }
    rig.Vsync(n + 1);
  }
  const uint8_t* pre = mrvfx::PreVram(kFbp);
  ASSERT_NE(pre, nullptr);
  // The frame, its Z buffer and the work buffer the effect reads (beyond the rows the
  // second copy refreshes).
  for (uint32_t page : {kFbp, kFbp + 111, kZbp, kZbp + 50, kWork + 40, kWork + 111}) {
    SCOPED_TRACE(page);
    const size_t at = size_t{page} * mrvfx::kPageBytes;
    EXPECT_EQ(std::memcmp(pre + at, before.data() + at, mrvfx::kPageBytes), 0);
  }
  // The second copy reached the snapshot of the phase: the work buffer's first rows.
  const auto* now = static_cast<const uint8_t*>(ref.map_vram_read(0, mrvfx::kGsBytes));
  EXPECT_EQ(std::memcmp(pre + size_t{kWork} * mrvfx::kPageBytes, now + size_t{kWork} * mrvfx::kPageBytes,
                        8 * mrvfx::kPageBytes),
            0);
}

// Uploads and draws cut at any byte: the copy reaches the ownership GS as the stream
// reaches the main GS (no native batch, so nothing is rewritten).
void OwnerCopyEqualsTheStream(const char* thread) {
  Rig rig("1", thread);
  ASSERT_TRUE(mrvfx::OwnOn());
  Rng rng(7);
  std::vector<uint8_t> stream;
  for (int i = 0; i < 60; ++i) {
    Packet p;
    if (i % 3 == 0) {
      std::vector<uint32_t> px(32 * 8);
      for (uint32_t& v : px) v = rng.Next();
      p = Upload(kTexTbp + 32 * (rng.Next() % 8), 1, 0, 0, 0, 32, 8, px);
    } else {
      DrawEnv(p);
      Sprite(p, kAbe, rng.Next() % 400, rng.Next() % 400, 400 + rng.Next() % 100, 400 + rng.Next() % 40,
             rng.Next() | 0x80000000u);
    }
    stream.insert(stream.end(), p.bytes.begin(), p.bytes.end());
  }
  // Cut into pieces of whole qwords, then a packet shorter than a qword and one that ends
  // in a partial qword.
  for (size_t at = 0; at < stream.size();) {
    size_t n = 16 * (1 + rng.Next() % 40);
    if (rng.Next() % 5 == 0) n = 16;
    n = std::min(n, stream.size() - at);
    const uint32_t bytes = static_cast<uint32_t>(n);
    mrvnative::Gif(2, stream.data() + at, bytes, rig.gs);
    at += n;
  }
  // A packet shorter than a qword and a trailing part reach both GSs alike.
  const uint64_t tail[4] = {gif::TagLo(1, true, gif::kFlgPacked, 1), 0xE, 0x1234, 0x3B};
  mrvnative::Gif(2, reinterpret_cast<const uint8_t*>(tail), 8, rig.gs);
  mrvnative::Gif(2, reinterpret_cast<const uint8_t*>(tail) + 8, 24, rig.gs);
  rig.Vsync(1);
  EXPECT_EQ(Hash(rig.OwnMemory(), mrvfx::kGsBytes), Hash(rig.Memory(), mrvfx::kGsBytes));
  EXPECT_EQ(mrvfx::OwnGs()->core().Registers().Get(0x3B), 0x1234u);
  EXPECT_EQ(rig.gs.core().Registers().Get(0x3B), 0x1234u);
}

// A message may end inside a qword: the GS joins its last bytes to the path's next
// message. So must the walker, the tracker and the ownership GS's copy: afterwards their
// shadows hold what the GS holds, and a native batch that follows (itself cut inside a
// qword) still draws the marker in the ownership GS. Every cut position, on path 1 (where
// native batches go) and path 2.
TEST(FxWalker, QwordCutBetweenMessagesIsJoinedAsTheGsJoinsIt) {
  Rig rig("1", "0");
  const uint32_t kRegs[] = {0x42, 0x47, 0x4C, 0x4E, 0x18, 0x40};  // ALPHA, TEST, FRAME, ZBUF, XYOFFSET, SCISSOR
  for (uint32_t cut = 1; cut < 16; ++cut) {
    SCOPED_TRACE(cut);
    const uint32_t path = cut % 2 ? 1 : 2;
    Packet env;
    DrawEnv(env).Ad({{0x42, Alpha(0, 1, 2, 1, cut)}});
    Sprite(env, 0, 0, 0, 512, 448, 0x80203040);  // the game's own: not native anywhere
    const uint32_t at = 16 * (1 + cut % 9) + cut;  // inside one of the A+D writes
    mrvnative::Gif(path, env.bytes.data(), at, rig.gs);
    mrvnative::Gif(path, env.bytes.data() + at, static_cast<uint32_t>(env.bytes.size() - at), rig.gs);
    const ParallelGS::RegisterFile& gs_regs = rig.gs.core().Registers();
    EXPECT_EQ(gs_regs.Get(0x42), Alpha(0, 1, 2, 1, cut));
    for (uint32_t r : kRegs) {
      EXPECT_EQ(g.reg[r], gs_regs.Get(r)) << "walker, register " << std::hex << r;
      EXPECT_EQ(mrvnative::Reg(r), gs_regs.Get(r)) << "tracker, register " << std::hex << r;
    }
    Packet n;
    const float x = 20.0f * cut;
    Triangles(n, kTriangle, {{x, 100}, {x + 60, 100}, {x, 160}}, 0x80FFFFFF);
    Eop(n);
    mrvfx::NativeNext(1);
    mrvfx::NativeFbp(kFbp, kZbp);
    const uint32_t split = 32 + 16 - cut;
    mrvnative::Gif(1, n.bytes.data(), split, rig.gs);
    mrvnative::Gif(1, n.bytes.data() + split, static_cast<uint32_t>(n.bytes.size() - split), rig.gs);
    rig.Vsync(cut);
    std::vector<uint32_t> plane;
    ASSERT_TRUE(mrvfx::OwnerPlane(Screen(), plane));
    EXPECT_EQ(plane[120 * 512 + static_cast<uint32_t>(x) + 15], 1u) << "the native triangle";
    EXPECT_EQ(plane[300 * 512 + 256], 0u) << "the game's sprite";
  }
  // The two GSs got the same stream but for the marker.
  EXPECT_EQ(mrvfx::OwnGs()->core().Registers().Get(0x42), rig.gs.core().Registers().Get(0x42));
}

TEST(FxWalker, OwnerCopyEqualsTheStreamOnTheOwnerThread) { OwnerCopyEqualsTheStream("1"); }
TEST(FxWalker, OwnerCopyEqualsTheStreamOnTheMainThread) { OwnerCopyEqualsTheStream("0"); }

TEST(FxWalker, TraceCollapsesIdenticalDrawsOfTheListedVsyncs) {
  Set("debug.fx_trace", "100");
  Rig rig("0");
  Packet p;
  DrawEnv(p);
  for (int i = 0; i < 3; ++i) Sprite(p, 0, 10 + i, 10, 20 + i, 20, 0x80FFFFFF);
  for (uint32_t v : {99u, 100u, 101u, 102u}) {
    rig.Vsync(v - 1);  // the draws below belong to vsync v
    testing::internal::CaptureStderr();
    rig.Send(p);
    rig.Vsync(v);
    const std::string log = testing::internal::GetCapturedStderr();
    const bool traced = v == 100 || v == 101;
    char line[64];
    std::snprintf(line, sizeof line, "[fx] v%u p2 gs  prim 6 ctx0 x3 |", v);
    EXPECT_EQ(log.find(line) != std::string::npos, traced) << log;
    EXPECT_EQ(log.find("rect (10,10)-(22,20)") != std::string::npos, traced) << log;
  }
}

TEST(FxWalker, TraceListStopsWhereNoNumberStarts) {
  mrvfx::ParseTrace("0x10,20;;30");
  EXPECT_EQ(mrvfx::TraceCount(), 2u);
}

}  // namespace
