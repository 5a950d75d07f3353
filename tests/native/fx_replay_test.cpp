// The effect replay on the GPU (lavapipe, validation on): recorded post phases replayed at
// 1x over the pre-effect frame give the GS's own result, at 2x they stay close to it once
// downsampled, and the circuit merge equals the GS stand-in's scan-out.
#include <gtest/gtest.h>

#include "tests/native/fx_fixture.h"
#include "tests/vulkan/kit_fixture.h"

namespace {

using namespace fxtest;

// The replay keeps its program and images for the process's lifetime, so the device does too.
Vulkan::Device& Device() { return kittest::ProcessDevice(); }

class Replay : public ::testing::Test {
 protected:
  void SetUp() override { messages_ = Vulkan::ValidationMessageCount(); }
  void TearDown() override {
    Device().wait_idle();
    EXPECT_EQ(Vulkan::ValidationMessageCount(), messages_) << "validation messages";
  }
  uint64_t messages_ = 0;
};

// Storage images of the composite's formats holding the given pixels, in the general layout.
Vulkan::ImageHandle Image(uint32_t w, uint32_t h, VkFormat format, const std::vector<uint32_t>& px) {
  return mrvfx::Storage(Device(), w, h, format, px.data());
}

std::vector<uint32_t> Read(const Vulkan::Image& image) {
  return kittest::ReadImageOn(Device(), image, VK_IMAGE_LAYOUT_GENERAL, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT,
                              VK_ACCESS_2_MEMORY_WRITE_BIT);
}

// The 1x frame and depth of a GS memory image.
void Planes(const uint8_t* mem, std::vector<uint32_t>* colour, std::vector<uint32_t>* depth) {
  colour->resize(512 * 448);
  depth->resize(512 * 448);
  for (uint32_t y = 0; y < 448; ++y) {
    for (uint32_t x = 0; x < 512; ++x) {
      (*colour)[y * 512 + x] = mrvfx::GsPixel(mem, kFbp, 8, 0, x, y);
      (*depth)[y * 512 + x] = mrvfx::GsDepth(mem, kZbp, 8, 1, x, y);
    }
  }
}

int MaxDiff(uint32_t a, uint32_t b) {
  int m = 0;
  for (int c = 0; c < 24; c += 8) m = std::max(m, std::abs(int((a >> c) & 0xFF) - int((b >> c) & 0xFF)));
  return m;
}

// Backgrounds and native geometry with colour and depth detail for the effects to work on.
void Scene(Rig& rig) {
  Packet env;
  DrawEnv(env);
  Triangles(env, kStrip | kIip, {{0, 0}, {512, 0}, {0, 448}, {512, 448}}, 0x80406080, 0x100);
  env.Tag(4, gif::kFlgPacked, 2, 0x51, true, static_cast<uint32_t>(kStrip | kIip));
  const uint32_t corners[4] = {0x80FF2010, 0x8010FF20, 0x802010FF, 0x80808080};
  const float xy[4][2] = {{0, 0}, {512, 0}, {0, 448}, {512, 448}};
  for (int i = 0; i < 4; ++i) {
    env.Q(RgbaLo(corners[i]), RgbaHi(corners[i])).Q(Px(xy[i][0]) | uint64_t{Px(xy[i][1])} << 32, 0x100 + 0x4000 * i);
  }
  rig.Send(env);
  Packet n;
  Triangles(n, kTriangle | kIip, {{100, 100}, {300, 120}, {120, 330}}, 0x80FFE0C0, 0x8000);
  Eop(n);
  rig.Native(n, 1);
}

// A small 64 x 64 texture with detail (CT32, alpha varying).
Packet TextureUpload() {
  std::vector<uint32_t> px(64 * 64);
  for (uint32_t y = 0; y < 64; ++y) {
    for (uint32_t x = 0; x < 64; ++x) px[y * 64 + x] = (x * 4) | (y * 4) << 8 | ((x ^ y) * 4) << 16 | (x + y) << 24;
  }
  return Upload(kTexTbp, 1, 0, 0, 0, 64, 64, px);
}

// A light full-screen tint: it starts the post phase the draws after it belong to.
Packet PhaseStart() {
  Packet p;
  p.Ad({{0x42, Alpha(0, 1, 2, 1, 0x10)}});
  return Sprite(p, kAbe, 0, 0, 512, 448, 0x80FF8000);
}

Packet Glow() {
  Packet p;
  Copy(p, kFbp * 32, kWork * 32, 512, 448);
  p.Ad({{0x06, TexRegister(kWork * 32, 8, 0, 9, 9, false)}, {0x14, 0x60}, {0x42, Alpha(0, 2, 2, 1, 0x30)}});
  TexSprite(p, kAbe, 0, 0, 512, 448, 3.5f, 2.25f, 515.5f, 450.25f, 0x80808080);
  return TexSprite(p, kAbe, 0, 0, 512, 448, -2, -3, 510, 445, 0x80808080);
}

Packet Fade(uint32_t fix) {
  Packet p;
  p.Ad({{0x42, Alpha(0, 1, 2, 1, fix)}});
  return Sprite(p, kAbe, 0, 0, 512, 448, 0x80000000);
}

struct EffectCase {
  const char* name;
  std::function<Packet()> effect;  // starts the post phase itself
  uint64_t tolerance;              // pixels allowed outside the exact class
};

// The post list replayed at 1x over the pre-effect frame gives the GS's own frame exactly
// where the GS's arithmetic is integer (all but perspective texture coordinates, which the
// replay divides in single precision: a few pixels may take the neighbouring texel).
TEST_F(Replay, AtOneTimesEqualsTheGsFrame) {
  Rig rig("0", "1", &Device());
  rig.Send(TextureUpload());
  const uint64_t tex = TexRegister(kTexTbp, 1, 0, 6, 6);
  const EffectCase cases[] = {
      {"fade", [] { return Fade(0x50); }, 0},
      {"glow from a copy of the frame, bilinear", [] { return Glow(); }, 0},
      {"the frame read as its own texture, shifted",
       [] {
         Packet p;
         // Clamped: a wrapped read would see what this very draw wrote earlier on the row.
         p.Ad({{0x06, TexRegister(0, 8, 0, 9, 9, false)}, {0x14, 0x60}, {0x42, kBlend}, {0x08, 1 | 1 << 2}});
         TexSprite(p, kAbe, 0, 0, 512, 448, 1.5f, 0.5f, 513.5f, 448.5f, 0x40808080);
         // Another state: it reads what the first wrote.
         p.Ad({{0x42, Alpha(0, 1, 2, 1, 0x60)}});
         TexSprite(p, kAbe, 0, 0, 256, 224, 4, 4, 260, 228, 0x60808080);
         return p.Ad({{0x08, 0}});
       },
       0},
      {"Gouraud, fog, alpha test, alpha-only and wrapping draws",
       [&] {
         Packet p = PhaseStart();
         p.Ad({{0x3D, 0x204060}, {0x42, Alpha(1, 0, 0, 0)}, {0x46, 0}});
         // Fogged Gouraud triangles (per-vertex fog from XYZF2).
         p.Tag(3, gif::kFlgPacked, 2, 0x41, true, static_cast<uint32_t>(kTriangle | kIip | kAbe | 0x20));
         const uint32_t c[3] = {0x80FF0000, 0x2000FF00, 0xFF0000FF};
         const float v[3][2] = {{20, 20}, {400, 60}, {80, 400}};
         for (int i = 0; i < 3; ++i) p.Q(RgbaLo(c[i]), RgbaHi(c[i])).Q(Px(v[i][0]) | uint64_t{Px(v[i][1])} << 32, uint64_t(60 * i) << 36);
         // Alpha test (greater than 0x40, failing pixels write only Z) with PABE.
         p.Ad({{0x47, TestReg() | 1 | 6 << 1 | 0x40 << 4 | 2u << 12}, {0x49, 1}, {0x42, kBlend}, {0x46, 1}});
         Triangles(p, kStrip | kIip | kAbe, {{300, 200}, {500, 210}, {310, 440}, {505, 430}}, 0x90FFFF00);
         // Alpha only.
         p.Ad({{0x47, TestReg()}, {0x49, 0}, {0x4C, Frame(kFbp, 0, 0xFFFFFF)}});
         Triangles(p, kTriangle, {{50, 300}, {200, 310}, {60, 440}}, 0x33000000);
         p.Ad({{0x4C, Frame(kFbp)}});
         return p;
       },
       0},
      {"textured triangles: UV with region repeat, STQ with perspective",
       [&] {
         Packet p = PhaseStart();
         p.Ad({{0x06, tex}, {0x14, 0}, {0x08, 3 | 3 << 2 | uint64_t{15} << 4 | uint64_t{16} << 14 |
                                           uint64_t{31} << 24 | uint64_t{0} << 34}});
         p.Tag(3, gif::kFlgPacked, 3, 0x513, true, static_cast<uint32_t>(kTriangle | kTme | kFst | kIip));
         const float uv[3][2] = {{0, 0}, {200, 10}, {30, 150}};
         const float xy[3][2] = {{10, 10}, {350, 40}, {60, 300}};
         for (int i = 0; i < 3; ++i) {
           p.Q(uint64_t(uv[i][0] * 16) | uint64_t(uv[i][1] * 16) << 32, 0).Q(RgbaLo(0x80C08040), RgbaHi(0x80C08040));
           p.Q(Px(xy[i][0]) | uint64_t{Px(xy[i][1])} << 32, 0);
         }
         p.Ad({{0x08, 0}, {0x14, 0x60}});
         p.Tag(3, gif::kFlgPacked, 3, 0x512, true, static_cast<uint32_t>(kTriangle | kTme));
         const float stq[3][3] = {{0, 0, 1}, {1.5f, 0.2f, 0.5f}, {0.1f, 2.0f, 0.8f}};
         const float xy2[3][2] = {{200, 200}, {500, 220}, {250, 440}};
         for (int i = 0; i < 3; ++i) {
           const float q = stq[i][2], s = stq[i][0] * q, t = stq[i][1] * q;
           uint32_t sb, tb, qb;
           std::memcpy(&sb, &s, 4), std::memcpy(&tb, &t, 4), std::memcpy(&qb, &q, 4);
           p.Q(sb | uint64_t{tb} << 32, qb).Q(RgbaLo(0x80808080), RgbaHi(0x80808080));
           p.Q(Px(xy2[i][0]) | uint64_t{Px(xy2[i][1])} << 32, 0);
         }
         return p;
       },
       16},
      {"depth-tested sprites over the native geometry",
       [&] {
         Packet p = PhaseStart();
         p.Ad({{0x47, uint64_t{1} << 16 | uint64_t{2} << 17}, {0x42, kBlend}});
         Sprite(p, kAbe, 50, 50, 450, 400, 0x6000FFFF, 0x5000);
         p.Ad({{0x47, uint64_t{1} << 16 | uint64_t{3} << 17}});
         return Sprite(p, kAbe, 150, 80, 350, 350, 0x60FF00FF, 0x5000);
       },
       0},
  };
  uint32_t vsync = 0;
  for (const EffectCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (int run = 0; run < 2; ++run) {  // a render target is snapshotted from its second read on
      Scene(rig);
      rig.Send(c.effect());
      rig.Vsync(++vsync);
    }
    const char* why = nullptr;
    ASSERT_EQ(mrvfx::PostState(kFbp, &why), 1) << why;
    uint64_t counts[4];
    std::vector<uint32_t> replayed;
    const uint8_t* after = rig.Memory();
    ASSERT_TRUE(mrvfx::Validate1x(Screen(), after, counts, &replayed));
    EXPECT_GE(counts[0], 512u * 448 - c.tolerance) << counts[1] << " " << counts[2] << " " << counts[3];
    EXPECT_LE(counts[3], c.tolerance / 4);
    // Validate1x compares colour; the alpha the replay writes (the alpha-only draw writes
    // nothing else) must be the GS's too.
    uint64_t alpha_off = 0;
    for (uint32_t y = 0; y < 448; ++y) {
      for (uint32_t x = 0; x < 512; ++x) alpha_off += (replayed[y * 512 + x] >> 24) != (mrvfx::GsPixel(after, kFbp, 8, 0, x, y) >> 24);
    }
    EXPECT_LE(alpha_off, c.tolerance);
  }
}

// An 8-bit view of a buffer the GS rendered, through a palette on a page that no pre-effect
// copy takes (not the frame's, the Z buffer's or the work buffer's), read by the draw that
// starts the phase while the frame has no copy yet: the decode from the copy still finds
// the palette.
TEST_F(Replay, IndexedTextureOfTheStartingDrawKeepsItsPalette) {
  Rig rig("0", "1", &Device());
  constexpr uint32_t kClut = 448 * 32;
  std::vector<uint32_t> clut(256);
  for (uint32_t i = 0; i < 256; ++i) clut[i] = 0x80000000u | ((i * 0x030507u) & 0xFFFFFF);
  auto effect = [&] {
    Packet p = Upload(kClut, 1, 0, 0, 0, 16, 16, clut);
    Copy(p, kFbp * 32, kWork * 32, 512, 448);
    p.Ad({{0x06, Tex0(kWork * 32, 8, 0x13, 9, 9, kClut, 0, 0, 1) | uint64_t{1} << 34},
          {0x14, 0},
          {0x42, Alpha(0, 1, 2, 1, 0x40)}});
    return TexSprite(p, kAbe, 0, 0, 512, 448, 0, 0, 512, 448, 0x80808080);
  };
  uint32_t v = 0;
  Scene(rig);
  rig.Send(effect());
  rig.Vsync(++v);  // the work buffer's first read: refused, and from now on in the copies
  rig.Vsync(++v);
  rig.Vsync(++v);  // the frame's last copy is let go
  Scene(rig);
  rig.Send(effect());
  rig.Vsync(++v);
  const char* why = nullptr;
  ASSERT_EQ(mrvfx::PostState(kFbp, &why), 1) << why;
  uint64_t counts[4];
  ASSERT_TRUE(mrvfx::Validate1x(Screen(), rig.Memory(), counts, nullptr));
  EXPECT_EQ(counts[0], 512u * 448) << counts[1] << " " << counts[2] << " " << counts[3];
}

// The composite images of a 1x frame upscaled by s (each pixel an s x s block), as a
// native picture of the same content would be.
struct Composite {
  Vulkan::ImageHandle colour, depth;
};
Composite Upscaled(const uint8_t* mem, uint32_t s, uint32_t margin = 0) {
  std::vector<uint32_t> c, z;
  Planes(mem, &c, &z);
  const uint32_t w = s * (512 + 2 * margin), h = s * 448;
  std::vector<uint32_t> cs(size_t{w} * h), zs(size_t{w} * h);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t x1 = std::clamp<int32_t>(static_cast<int32_t>(x / s) - static_cast<int32_t>(margin), 0, 511);
      cs[y * w + x] = c[(y / s) * 512 + x1];
      zs[y * w + x] = z[(y / s) * 512 + x1];
    }
  }
  return {Image(w, h, VK_FORMAT_R8G8B8A8_UNORM, cs), Image(w, h, VK_FORMAT_R32_UINT, zs)};
}

void Submit(const std::function<void(Vulkan::CommandBuffer&)>& record) {
  Vulkan::CommandBufferHandle cmd = Device().request_command_buffer();
  record(*cmd);
  Vulkan::Fence fence;
  Device().submit(cmd, &fence);
  fence->wait();
}

// At 2x over the upscaled pre-effect frame, the glow and fade, box-downsampled, stay within
// a few levels of the GS's 1x frame. The GS samples the glow's texture at each pixel's
// corner, the 2x replay at the corners of its quarters: a quarter texel apart on average,
// which shows only along sharp edges (about 1 % of the pixels).
TEST_F(Replay, AtTwoTimesTheDownsampledPictureStaysCloseToTheGsFrame) {
  Rig rig("0", "1", &Device());
  for (uint32_t v = 1; v <= 2; ++v) {
    Scene(rig);
    rig.Send(Glow());
    rig.Send(Fade(0x30));
    rig.Vsync(v);
  }
  ASSERT_EQ(mrvfx::PostState(kFbp, nullptr), 1);
  const uint8_t* pre = mrvfx::PreVram(kFbp);
  ASSERT_NE(pre, nullptr);
  const Composite comp = Upscaled(pre, 2);
  Submit([&](Vulkan::CommandBuffer& cmd) { mrvfx::Replay(cmd, kFbp, 2, 512, 448, *comp.colour, *comp.depth, 0); });
  const std::vector<uint32_t> big = Read(*comp.colour);
  const uint8_t* after = rig.Memory();
  uint64_t within2 = 0, over8 = 0;
  for (uint32_t y = 0; y < 448; ++y) {
    for (uint32_t x = 0; x < 512; ++x) {
      uint32_t avg = 0;
      for (int c = 0; c < 24; c += 8) {
        uint32_t sum = 0;
        for (uint32_t k = 0; k < 4; ++k) sum += (big[(2 * y + k / 2) * 1024 + 2 * x + k % 2] >> c) & 0xFF;
        avg |= ((sum + 2) / 4) << c;
      }
      const int m = MaxDiff(avg, mrvfx::GsPixel(after, kFbp, 8, 0, x, y));
      within2 += m <= 2;
      over8 += m > 8;
    }
  }
  EXPECT_GE(within2, 512u * 448 * 95 / 100);
  EXPECT_LE(over8, 512u * 448 * 2 / 100);
}

// A scale whose target would be wider than the device's images may be replays nothing:
// no scratch image beyond the limit, no dispatch.
TEST_F(Replay, AScaleBeyondTheImageLimitReplaysNothing) {
  Rig rig("0", "1", &Device());
  Scene(rig);
  Packet p;
  p.Ad({{0x06, TexRegister(0, 8, 0, 9, 9, false)}, {0x42, kBlend}});
  rig.Send(TexSprite(p, kAbe, 0, 0, 512, 448, 2, 0, 514, 448, 0x40808080));  // reads the frame
  rig.Vsync(1);
  ASSERT_EQ(mrvfx::PostState(kFbp, nullptr), 1);
  const int scale = static_cast<int>(Device().get_gpu_properties().limits.maxImageDimension2D / 512 + 1);
  const std::vector<uint32_t> px(8 * 8, 0x80406080);
  const Vulkan::ImageHandle colour = Image(8, 8, VK_FORMAT_R8G8B8A8_UNORM, px);
  const Vulkan::ImageHandle depth = Image(8, 8, VK_FORMAT_R32_UINT, std::vector<uint32_t>(8 * 8));
  Submit([&](Vulkan::CommandBuffer& cmd) { mrvfx::Replay(cmd, kFbp, scale, 512, 448, *colour, *depth, 0); });
  EXPECT_EQ(Read(*colour), px);
}

// Texel (x, y) of a 64 x 64 texture as red x, green y, blue 0x5A: a written sample names
// the texel it took.
Packet TexelIndexUpload() {
  std::vector<uint32_t> px(64 * 64);
  for (uint32_t y = 0; y < 64; ++y) {
    for (uint32_t x = 0; x < 64; ++x) px[y * 64 + x] = x | y << 8 | 0x5Au << 16 | 0x80u << 24;
  }
  return Upload(kTexTbp, 1, 0, 0, 0, 64, 64, px);
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// One axis of a draw whose texels per pixel the GS steps exactly (the ratio's denominator
// a power of two): pixels [p0, p1) to texels [t0, t1).
struct Axis {
  int64_t p0, p1, t0, t1;
  // The texel under 1x point (P / s - margin): t0 + (t1 - t0) (x - p0) / (p1 - p0), floored.
  int64_t TexelAt(int64_t P, int64_t s, int64_t margin) const {
    return FloorDiv(t0 * (p1 - p0) * s + (t1 - t0) * (P - s * margin - s * p0), (p1 - p0) * s);
  }
};

struct TexelCase {
  const char* name;
  Axis x, y;
  // 0 a UV sprite, 1 an STQ sprite, 2 a UV triangle (p0, p0), (p1, p0), (p0, p1), 3 a UV
  // sprite reading the frame itself, there the draw of 3 texels a pixel: its texels are
  // samples, each a texel of its own at 3x.
  int kind;
};

// The draws of the table below, in a post phase over a 160 x 100 part of the frame.
constexpr TexelCase kTexelCases[] = {
    {"UV sprite, a texel a pixel", {8, 48, 0, 40}, {6, 46, 10, 50}, 0},
    {"UV sprite, 3 texels over 8 pixels", {56, 120, 2, 26}, {4, 36, 1, 13}, 0},
    {"UV sprite, 3 texels a pixel", {124, 140, 0, 48}, {4, 20, 8, 56}, 0},
    {"STQ sprite, a texel a pixel", {8, 40, 8, 40}, {56, 88, 20, 52}, 1},
    {"UV triangle, a texel a pixel", {60, 110, 3, 53}, {48, 98, 5, 55}, 2},
    {"UV sprite reading the frame, a pixel a pixel", {124, 140, 124, 140}, {60, 76, 4, 20}, 3},
};

Packet TexelDraws() {
  Packet p = PhaseStart();
  // Decal, nearest, no blend: a sample is the texel it reads.
  p.Ad({{0x06, TexRegister(kTexTbp, 1, 0, 6, 6) | uint64_t{1} << 35}, {0x14, 0}, {0x08, 0}});
  for (const TexelCase& c : kTexelCases) {
    const auto f = [](int64_t v) { return static_cast<float>(v); };
    if (c.kind == 0 || c.kind == 3) {
      if (c.kind == 3) p.Ad({{0x06, TexRegister(kFbp * 32, 8, 0, 9, 9) | uint64_t{1} << 35}});
      TexSprite(p, 0, f(c.x.p0), f(c.y.p0), f(c.x.p1), f(c.y.p1), f(c.x.t0), f(c.y.t0), f(c.x.t1), f(c.y.t1),
                0x80808080);
    } else if (c.kind == 1) {
      p.Tag(2, gif::kFlgPacked, 3, 0x512, true, static_cast<uint32_t>(kSprite | kTme));
      for (int v = 0; v < 2; ++v) {
        const float s = f(v ? c.x.t1 : c.x.t0) / 64, t = f(v ? c.y.t1 : c.y.t0) / 64, q = 1;
        uint32_t sb, tb, qb;
        std::memcpy(&sb, &s, 4), std::memcpy(&tb, &t, 4), std::memcpy(&qb, &q, 4);
        p.Q(sb | uint64_t{tb} << 32, qb).Q(RgbaLo(0x80808080), RgbaHi(0x80808080));
        p.Q(Px(f(v ? c.x.p1 : c.x.p0)) | uint64_t{Px(f(v ? c.y.p1 : c.y.p0))} << 32, 0);
      }
    } else {
      p.Tag(3, gif::kFlgPacked, 3, 0x513, true, static_cast<uint32_t>(kTriangle | kTme | kFst));
      const int64_t corner[3][2] = {{0, 0}, {1, 0}, {0, 1}};
      for (const auto& k : corner) {
        const int64_t u = k[0] ? c.x.t1 : c.x.t0, v = k[1] ? c.y.t1 : c.y.t0;
        p.Q(uint64_t(u * 16) | uint64_t(v * 16) << 32, 0).Q(RgbaLo(0x80808080), RgbaHi(0x80808080));
        p.Q(Px(f(k[0] ? c.x.p1 : c.x.p0)) | uint64_t{Px(f(k[1] ? c.y.p1 : c.y.p0))} << 32, 0);
      }
    }
  }
  return p;
}

// At every scale, with and without margins, every sample of a textured draw takes the
// texel under the 1x point it stands for: at 3x a texel a pixel starts at sample 3k, not
// 3k + 1. Over each draw's whole box: a sprite writes every sample of [s p0, s p1), a
// triangle at least those a pixel inside its edges, and every written sample holds its texel.
TEST_F(Replay, EverySampleTakesTheTexelUnderItsPointAtEveryScale) {
  Rig rig("0", "1", &Device());
  rig.Send(TexelIndexUpload());
  Scene(rig);
  rig.Send(TexelDraws());
  rig.Vsync(1);
  ASSERT_EQ(mrvfx::PostState(kFbp, nullptr), 1);
  constexpr uint32_t kW = 160, kH = 100;
  for (int64_t s = 1; s <= 8; ++s) {
    for (int64_t m : {0, 5}) {
      SCOPED_TRACE(testing::Message() << "scale " << s << ", margin " << m);
      const uint32_t w = static_cast<uint32_t>(s * (kW + 2 * m)), h = static_cast<uint32_t>(s * kH);
      const Vulkan::ImageHandle colour = Image(w, h, VK_FORMAT_R8G8B8A8_UNORM, std::vector<uint32_t>(size_t{w} * h));
      const Vulkan::ImageHandle depth = Image(w, h, VK_FORMAT_R32_UINT, std::vector<uint32_t>(size_t{w} * h));
      Submit([&](Vulkan::CommandBuffer& cmd) {
        mrvfx::Replay(cmd, kFbp, static_cast<int>(s), kW, kH, *colour, *depth, static_cast<uint32_t>(m));
      });
      const std::vector<uint32_t> px = Read(*colour);
      for (const TexelCase& c : kTexelCases) {
        SCOPED_TRACE(c.name);
        uint64_t missing = 0, wrong = 0;
        for (int64_t Y = s * c.y.p0; Y < s * c.y.p1; ++Y) {
          for (int64_t X = s * (c.x.p0 + m); X < s * (c.x.p1 + m); ++X) {
            const uint32_t v = px[size_t(Y) * w + size_t(X)];
            // The triangle's hypotenuse: x + y = p0 + p1 in the axes' own units.
            const double ex = double(X) / double(s) - double(m) - double(c.x.p0);
            const double ey = double(Y) / double(s) - double(c.y.p0);
            const double room = double(c.x.p1 - c.x.p0) - ex - ey * double(c.x.p1 - c.x.p0) / double(c.y.p1 - c.y.p0);
            if (((v >> 16) & 0xFF) != 0x5A) {
              missing += c.kind != 2 || room >= 1.5;
              continue;
            }
            // A frame read takes the sample of the draw it reads as far off as its texels are.
            const TexelCase& t = c.kind == 3 ? kTexelCases[2] : c;
            const int64_t tx = c.kind == 3 ? X + s * (c.x.t0 - c.x.p0) : X;
            const int64_t ty = c.kind == 3 ? Y + s * (c.y.t0 - c.y.p0) : Y;
            wrong += (v & 0xFF) != uint32_t(t.x.TexelAt(tx, s, m)) ||
                     ((v >> 8) & 0xFF) != uint32_t(t.y.TexelAt(ty, s, 0));
          }
        }
        EXPECT_EQ(missing, 0u);
        EXPECT_EQ(wrong, 0u);
      }
    }
  }
}

// A full-width sprite of a widened picture reaches into both margins.
TEST_F(Replay, FullWidthSpritesCoverTheMargins) {
  Rig rig("0", "1", &Device());
  Scene(rig);
  rig.Send(Fade(0x40));
  rig.Vsync(1);
  const Composite comp = Upscaled(mrvfx::PreVram(kFbp), 1, 86);
  const std::vector<uint32_t> before = Read(*comp.colour);
  Submit([&](Vulkan::CommandBuffer& cmd) { mrvfx::Replay(cmd, kFbp, 1, 512, 448, *comp.colour, *comp.depth, 86); });
  const std::vector<uint32_t> px = Read(*comp.colour);
  const uint32_t w = 512 + 172;
  for (uint32_t x : {0u, 85u, 86u, 300u, 597u, 598u, 683u}) {
    SCOPED_TRACE(x);
    const uint32_t b = before[200 * w + x], a = px[200 * w + x];
    // Half of black over the pixel: (0 - Cd) 0x40 / 128 + Cd.
    EXPECT_EQ(a & 0xFF, (b & 0xFF) - (((b & 0xFF) * 0x40 + 127) >> 7));
  }
}

// The glow reads a copy of the frame. Widened, its texels stay where the 4:3 replay has
// them (not stretched to 16:9), and the margins, where the copy has nothing, read what the
// composite holds there. Here the composite's margins hold each row's edge pixel, so past
// the few columns the glow's offsets reach, every margin pixel of a row comes out the same.
TEST_F(Replay, WidenedGlowFromACopyOfTheFrameKeepsItsTexelsInPlace) {
  Rig rig("0", "1", &Device());
  Packet glow;
  Copy(glow, kFbp * 32, kWork * 32, 512, 448);
  glow.Ad({{0x06, TexRegister(kWork * 32, 8, 0, 9, 9, false)}, {0x08, 1 | 1 << 2}, {0x14, 0x60},
           {0x42, Alpha(0, 2, 2, 1, 0x30)}});
  TexSprite(glow, kAbe, 0, 0, 512, 448, 3.5f, 2.25f, 515.5f, 450.25f, 0x80808080);
  TexSprite(glow, kAbe, 0, 0, 512, 448, 0.5f, 0, 512.5f, 448, 0x80808080);
  for (uint32_t v = 1; v <= 2; ++v) {
    Scene(rig);
    rig.Send(glow);
    rig.Vsync(v);
  }
  ASSERT_EQ(mrvfx::PostState(kFbp, nullptr), 1);
  const Composite narrow = Upscaled(mrvfx::PreVram(kFbp), 1), wide = Upscaled(mrvfx::PreVram(kFbp), 1, 86);
  Submit([&](Vulkan::CommandBuffer& cmd) {
    mrvfx::Replay(cmd, kFbp, 1, 512, 448, *narrow.colour, *narrow.depth, 0);
    mrvfx::Replay(cmd, kFbp, 1, 512, 448, *wide.colour, *wide.depth, 86);
  });
  const std::vector<uint32_t> n = Read(*narrow.colour), w = Read(*wide.colour);
  const uint32_t ww = 512 + 2 * 86;
  uint64_t moved = 0, uneven = 0;
  for (uint32_t y = 0; y < 448; ++y) {
    for (uint32_t x = 0; x < 512; ++x) moved += w[y * ww + 86 + x] != n[y * 512 + x];
    for (uint32_t x = 1; x < 80; ++x) uneven += w[y * ww + x] != w[y * ww] || w[y * ww + ww - 1 - x] != w[y * ww + ww - 1];
  }
  EXPECT_EQ(moved, 0u);
  EXPECT_EQ(uneven, 0u);
}

// The glow of a widened picture reads, left and right of the frame, what the composite
// holds in its margins: every margin sample of both sides is the composite's own margin
// pixels (or, a few samples from the frame, the copy's), offset as the glow offsets its
// texels and added on at the glow's rate; never the frame's edge column smeared across,
// whether the glow reads a copy of the frame or the frame itself. The margins hold a
// pattern unlike any column of the frame; the glow leaves the last rows.
TEST_F(Replay, WidenedGlowReadsTheCompositesMarginsBesideTheFrame) {
  constexpr uint32_t kFix = 0x30, kMargin = 86, kRows = 440;
  // Whole texels right and down (UV has no sign), nearest; one state, so that both read the
  // composite as it was. Widened, their texture coordinates run on negative over the left margin.
  constexpr int32_t kOffsets[2][2] = {{3, 2}, {1, 1}};
  for (const uint32_t source : {kWork, kFbp}) {
    SCOPED_TRACE(source == kFbp ? "the frame" : "a copy of the frame");
    Rig rig("0", "1", &Device());
    Packet glow;
    if (source == kWork) Copy(glow, kFbp * 32, kWork * 32, 512, 448);
    glow.Ad({{0x06, TexRegister(source * 32, 8, 0, 9, 9, false)}, {0x08, 1 | 1 << 2}, {0x14, 0},
             {0x42, Alpha(0, 2, 2, 1, kFix)}});
    for (const auto& o : kOffsets) {
      TexSprite(glow, kAbe, 0, 0, 512, kRows, float(o[0]), float(o[1]), float(512 + o[0]), float(kRows + o[1]),
                0x80808080);
    }
    for (uint32_t v = 1; v <= 2; ++v) {
      Scene(rig);
      rig.Send(glow);
      rig.Vsync(v);
    }
    ASSERT_EQ(mrvfx::PostState(kFbp, nullptr), 1);
    for (int32_t s = 1; s <= 3; ++s) {
      SCOPED_TRACE(testing::Message() << "scale " << s);
      const Composite comp = Upscaled(mrvfx::PreVram(kFbp), s, kMargin);
      const int32_t w = s * (512 + 2 * kMargin), h = s * 448;
      std::vector<uint32_t> pre = Read(*comp.colour);
      auto in_margin = [&](int32_t x) { return x < s * int32_t(kMargin) || x >= s * int32_t(kMargin + 512); };
      for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
          if (in_margin(x)) pre[size_t(y) * w + x] = 0x80400000u | uint32_t(x * 5 % 199) | uint32_t(y * 3 % 211) << 8;
        }
      }
      const Vulkan::ImageHandle colour = Image(w, h, VK_FORMAT_R8G8B8A8_UNORM, pre);
      Submit([&](Vulkan::CommandBuffer& cmd) { mrvfx::Replay(cmd, kFbp, s, 512, 448, *colour, *comp.depth, kMargin); });
      const std::vector<uint32_t> px = Read(*colour);
      uint64_t wrong = 0;
      for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
          if (!in_margin(x)) continue;
          uint32_t expected = pre[size_t(y) * w + x];
          for (const auto& o : kOffsets) {
            if (y >= s * int32_t(kRows)) break;
            // The texel under the sample, whole texels from it: s samples in the composite.
            const int32_t sx = std::min(x + s * o[0], w - 1), sy = y + s * o[1];
            const uint32_t src = pre[size_t(sy) * w + sx];
            uint32_t sum = expected & 0xFF000000u;
            for (int c = 0; c < 24; c += 8) {
              sum |= std::min(255u, ((expected >> c) & 0xFF) + (((src >> c) & 0xFF) * kFix >> 7)) << c;
            }
            expected = sum;
          }
          wrong += (px[size_t(y) * w + x] & 0xFFFFFF) != (expected & 0xFFFFFF);
        }
      }
      EXPECT_EQ(wrong, 0u);
    }
  }
}

// A copy of the frame shifted a few pixels reaches one edge of the frame only, or two
// (UV has no sign: the copy that moves right is drawn from x = 3 and reads from texel 0).
// Widened, it goes on over the margin of every edge it reaches, its texels at the same
// rate, so that the picture runs on across the 4:3 edges as it does under a copy over the
// whole width: every margin sample it reaches is the composite's own plus, at the glow's
// rate, the texel it reads there (the copy's inside the frame, the composite's margins
// beside it), every other margin sample stays, and the 4:3 area is what the 4:3 replay
// draws. The margins hold a pattern unlike any column of the frame.
TEST_F(Replay, ShiftedCopiesGoOnOverTheMarginOfEveryEdgeTheyReach) {
  constexpr uint32_t kFix = 0x30, kMargin = 86;
  struct Case {
    const char* name;
    float x0, y0, x1, y1;  // the sprite, 1x pixels
    float u0, v0;          // the texel at its corner
  };
  const Case cases[] = {
      {"right", 3, 0, 512, 440, 0, 0},
      {"left", 0, 0, 509, 440, 3, 0},
      {"down", 0, 2, 512, 448, 0, 0},
      {"up", 0, 0, 512, 440, 0, 2},
      {"right and down, as the glow draws it", 3, 2, 512, 448, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig("0", "1", &Device());
    Packet glow;
    Copy(glow, kFbp * 32, kWork * 32, 512, 448);
    glow.Ad({{0x06, TexRegister(kWork * 32, 8, 0, 9, 9, false)}, {0x08, 1 | 1 << 2}, {0x14, 0},
             {0x42, Alpha(0, 2, 2, 1, kFix)}});
    TexSprite(glow, kAbe, c.x0, c.y0, c.x1, c.y1, c.u0, c.v0, c.u0 + c.x1 - c.x0, c.v0 + c.y1 - c.y0, 0x80808080);
    for (uint32_t v = 1; v <= 2; ++v) {
      Scene(rig);
      rig.Send(glow);
      rig.Vsync(v);
    }
    ASSERT_EQ(mrvfx::PostState(kFbp, nullptr), 1);
    const int32_t du = static_cast<int32_t>(c.u0 - c.x0), dv = static_cast<int32_t>(c.v0 - c.y0);
    // The columns the widened sprite covers, 1x pixels of the frame.
    const int32_t cx0 = c.x0 <= 0 ? -int32_t(kMargin) : int32_t(c.x0);
    const int32_t cx1 = c.x1 >= 512 ? int32_t(512 + kMargin) : int32_t(c.x1);
    for (const int32_t s : {2, 3}) {
      SCOPED_TRACE(testing::Message() << "scale " << s);
      const Composite narrow = Upscaled(mrvfx::PreVram(kFbp), s), comp = Upscaled(mrvfx::PreVram(kFbp), s, kMargin);
      const int32_t w = s * (512 + 2 * kMargin), h = s * 448, m = s * int32_t(kMargin);
      std::vector<uint32_t> pre = Read(*comp.colour);
      auto in_margin = [&](int32_t x) { return x < m || x >= m + s * 512; };
      for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
          if (in_margin(x)) pre[size_t(y) * w + x] = 0x80400000u | uint32_t(x * 5 % 199) | uint32_t(y * 3 % 211) << 8;
        }
      }
      const Vulkan::ImageHandle colour = Image(w, h, VK_FORMAT_R8G8B8A8_UNORM, pre);
      Submit([&](Vulkan::CommandBuffer& cmd) {
        mrvfx::Replay(cmd, kFbp, s, 512, 448, *narrow.colour, *narrow.depth, 0);
        mrvfx::Replay(cmd, kFbp, s, 512, 448, *colour, *comp.depth, kMargin);
      });
      const std::vector<uint32_t> px = Read(*colour), four_three = Read(*narrow.colour);
      uint64_t moved = 0, wrong = 0, reached = 0;
      for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
          const uint32_t got = px[size_t(y) * w + x] & 0xFFFFFF;
          if (!in_margin(x)) {
            moved += got != (four_three[size_t(y) * s * 512 + (x - m)] & 0xFFFFFF);
            continue;
          }
          uint32_t expected = pre[size_t(y) * w + x];
          const int32_t x1 = x / s - int32_t(kMargin), y1 = y / s;
          if (x1 >= cx0 && x1 < cx1 && y1 >= int32_t(c.y0) && y1 < int32_t(c.y1)) {
            ++reached;
            // The texel under the sample, whole texels from it: s samples in the composite.
            const uint32_t src = pre[size_t(y + s * dv) * w + std::clamp(x + s * du, 0, w - 1)];
            uint32_t sum = 0;
            for (int ch = 0; ch < 24; ch += 8) {
              sum |= std::min(255u, ((expected >> ch) & 0xFF) + (((src >> ch) & 0xFF) * kFix >> 7)) << ch;
            }
            expected = sum;
          }
          wrong += got != (expected & 0xFFFFFF);
        }
      }
      EXPECT_EQ(moved, 0u);
      EXPECT_EQ(wrong, 0u) << "of " << reached << " margin samples reached";
      // Both margins for a copy over the width, one for a copy that reaches one edge.
      const int32_t sides = (c.x0 <= 0) + (c.x1 >= 512);
      EXPECT_EQ(reached, uint64_t(sides) * m * s * uint64_t(c.y1 - c.y0));
    }
  }
}

struct MergeCase {
  const char* name;
  uint64_t pmode;
  uint32_t dispfb2;  // FBP of circuit 2
  bool merges;
};

// The merge at the scale equals the GS stand-in's scan-out of the same circuits.
TEST_F(Replay, CircuitMergeEqualsTheGsScanout) {
  Rig rig("0", "1", &Device());
  Scene(rig);
  rig.Vsync(1);
  const uint64_t display = 636 | uint64_t{50} << 12 | uint64_t{3} << 23 | uint64_t{2047} << 32 | uint64_t{447} << 44;
  const uint64_t crtmd = 1 << 2;
  const MergeCase cases[] = {
      {"circuit 1 alone", 0x1 | crtmd | 1 << 5 | 0x80 << 8, kFbp, false},
      {"both circuits on other buffers", 0x3 | crtmd | 1 << 5 | 0x80 << 8, kWork, false},
      {"both circuits on the frame, fixed alpha", 0x3 | crtmd | 1 << 5 | 0x80 << 8, kFbp, true},
      {"both circuits on the frame, pixel alpha", 0x3 | crtmd, kFbp, true},
      {"circuit 1 over the background colour", 0x1 | crtmd | 1 << 5 | 1 << 7 | 0xB0 << 8, kFbp, true},
      {"circuit 1 by its alpha over the background", 0x1 | crtmd | 1 << 7, kFbp, true},
  };
  ParallelGS::PrivRegisterState& priv = rig.gs.get_priv_register_state();
  priv.Write(ParallelGS::priv::kSmode2, 1);
  priv.Write(ParallelGS::priv::kDisplay1, display);
  priv.Write(ParallelGS::priv::kDisplay2, display);
  priv.Write(ParallelGS::priv::kDispfb1, kFbp | uint64_t{8} << 9);
  priv.Write(ParallelGS::priv::kBgcolor, 0x603018);
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    priv.Write(ParallelGS::priv::kPmode, c.pmode);
    priv.Write(ParallelGS::priv::kDispfb2, c.dispfb2 | uint64_t{8} << 9);
    rig.gs.vsync(ParallelGS::VSyncInfo{});
    const ParallelGS::ScanoutFrame& shown = rig.gs.last_scanout();
    ASSERT_EQ(shown.width, 512u);
    for (uint32_t s : {1u, 2u}) {
      const Composite comp = Upscaled(rig.Memory(), s);
      bool merged = false;
      Submit([&](Vulkan::CommandBuffer& cmd) {
        merged = mrvfx::Pmode(cmd, rig.gs, static_cast<int>(s), 512, 448, *comp.colour, *comp.depth);
      });
      EXPECT_EQ(merged, c.merges);
      if (!merged) continue;
      const std::vector<uint32_t> px = Read(*comp.colour);
      uint64_t wrong = 0;
      for (uint32_t y = 0; y < 448 * s; ++y) {
        for (uint32_t x = 0; x < 512 * s; ++x) {
          wrong += (px[y * 512 * s + x] & 0xFFFFFF) != (shown.pixels[(y / s) * shown.width + x / s] & 0xFFFFFF);
        }
      }
      EXPECT_EQ(wrong, 0u) << s;
    }
  }
}

}  // namespace
