// The effect replay's test rig: a main GS fed through the walker, optionally the ownership
// GS, and packets of the drawing a game does around its native batches and post effects.
// The effect replay keeps module state for the process: each rig leaves it, the GIF paths
// and the settings as a fresh process has them, for the next test of the binary.
#pragma once
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "config/mrvcfg.h"
#include "config/mrvcfg_test.h"
#include "native/fx_internal.h"
#include "native/gif_tracker.h"
#include "native/mrvfx.h"
#include "native/mrvfx_test.h"
#include "native/mrvnative.h"
#include "platform/gs/gs_core.h"
#include "platform/gs/gs_interface.h"
#include "tests/native/gif_build.h"

namespace fxtest {

using namespace nativetest;

constexpr uint32_t kFbp = 0;       // 512 x 448 CT32: pages 0 .. 111
constexpr uint32_t kZbp = 0x70;    // Z24: pages 112 .. 223
constexpr uint32_t kWork = 0xE0;   // a work buffer of the effects: pages 224 .. 335
constexpr uint32_t kTexTbp = 0x2A00;  // block of a small uploaded texture
constexpr uint32_t kOffset = 2048;    // XYOFFSET in pixels

constexpr uint64_t kSprite = 6, kTriangle = 3, kStrip = 4, kTme = 0x10, kAbe = 0x40, kFst = 0x100, kIip = 0x8;

// 12.4 window coordinates of frame pixel (x, y).
inline uint32_t Px(float v) { return static_cast<uint32_t>(std::lround((kOffset + v) * 16)); }

constexpr uint64_t Frame(uint32_t fbp, uint32_t psm = 0, uint32_t fbmsk = 0, uint32_t fbw = 8) {
  return uint64_t{fbp} | uint64_t{fbw} << 16 | uint64_t{psm} << 24 | uint64_t{fbmsk} << 32;
}
constexpr uint64_t Zbuf(uint32_t zbp, bool zmsk = false, uint32_t zpsm = 1) {
  return uint64_t{zbp} | uint64_t{zpsm} << 24 | uint64_t{zmsk} << 32;
}
// (A - B) C / 128 + D: A, B, D 0 Cs, 1 Cd, 2 zero; C 0 As, 1 Ad, 2 FIX.
constexpr uint64_t Alpha(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t fix = 0) {
  return a | b << 2 | c << 4 | d << 6 | uint64_t{fix} << 32;
}
constexpr uint64_t kBlend = Alpha(0, 1, 0, 1);  // (Cs - Cd) As + Cd
// TEST with ZTE on and every pixel passing; DATE with date.
constexpr uint64_t TestReg(bool date = false) { return uint64_t{1} << 16 | uint64_t{1} << 17 | uint64_t{date} << 14; }

// The drawing environment of context 1 for a frame buffer.
inline Packet& DrawEnv(Packet& p, uint32_t fbp = kFbp, uint32_t psm = 0, uint32_t zbp = kZbp) {
  return p.Ad({{0x4C, Frame(fbp, psm)},
               {0x4E, Zbuf(zbp)},
               {0x18, uint64_t{kOffset * 16} | uint64_t{kOffset * 16} << 32},
               {0x40, uint64_t{511} << 16 | uint64_t{447} << 48},
               {0x47, TestReg()},
               {0x42, kBlend},
               {0x1A, 1},
               {0x46, 1},
               {0x3B, uint64_t{0x80} << 32}});
}

inline uint64_t RgbaLo(uint32_t c) { return uint64_t{c & 0xFF} | uint64_t{(c >> 8) & 0xFF} << 32; }
inline uint64_t RgbaHi(uint32_t c) { return uint64_t{(c >> 16) & 0xFF} | uint64_t{c >> 24} << 32; }

// A sprite from a PACKED tag with PRE: RGBAQ and XYZ2 per vertex.
inline Packet& Sprite(Packet& p, uint64_t prim, float x0, float y0, float x1, float y1, uint32_t rgba,
                      uint32_t z = 0) {
  p.Tag(2, gif::kFlgPacked, 2, 0x51, true, static_cast<uint32_t>(kSprite | prim));
  p.Q(RgbaLo(rgba), RgbaHi(rgba)).Q(Px(x0) | uint64_t{Px(y0)} << 32, z);
  p.Q(RgbaLo(rgba), RgbaHi(rgba)).Q(Px(x1) | uint64_t{Px(y1)} << 32, z);
  return p;
}

// A textured sprite with UV (texel) coordinates.
inline Packet& TexSprite(Packet& p, uint64_t prim, float x0, float y0, float x1, float y1, float u0, float v0,
                         float u1, float v1, uint32_t rgba) {
  p.Tag(2, gif::kFlgPacked, 3, 0x513, true, static_cast<uint32_t>(kSprite | kTme | kFst | prim));
  auto uv = [](float u, float v) { return uint64_t(std::lround(u * 16)) | uint64_t(std::lround(v * 16)) << 32; };
  p.Q(uv(u0, v0), 0).Q(RgbaLo(rgba), RgbaHi(rgba)).Q(Px(x0) | uint64_t{Px(y0)} << 32, 0);
  p.Q(uv(u1, v1), 0).Q(RgbaLo(rgba), RgbaHi(rgba)).Q(Px(x1) | uint64_t{Px(y1)} << 32, 0);
  return p;
}

// Triangles (PRE, flat colour): n vertices of a list or strip.
inline Packet& Triangles(Packet& p, uint64_t prim, const std::vector<std::pair<float, float>>& xy, uint32_t rgba,
                         uint32_t z = 0) {
  p.Tag(static_cast<uint32_t>(xy.size()), gif::kFlgPacked, 2, 0x51, true, static_cast<uint32_t>(prim));
  for (const auto& [x, y] : xy) p.Q(RgbaLo(rgba), RgbaHi(rgba)).Q(Px(x) | uint64_t{Px(y)} << 32, z);
  return p;
}

// An empty tag with EOP: the end of a native batch's packet.
inline Packet& Eop(Packet& p) { return p.Q(gif::TagLo(0, true, gif::kFlgPacked, 1), 0); }

inline uint64_t TexRegister(uint32_t tbp, uint32_t tbw, uint32_t psm, uint32_t tw, uint32_t th, bool tcc = true) {
  return Tex0(tbp, tbw, psm, tw, th) | uint64_t{tcc} << 34;
}

// A local-to-local copy of a w x h CT32 rectangle between two buffers of width 512.
inline Packet& Copy(Packet& p, uint32_t sbp, uint32_t dbp, uint32_t w, uint32_t h, uint32_t dy = 0) {
  return p.Ad({{0x50, uint64_t{sbp} | uint64_t{8} << 16 | uint64_t{dbp} << 32 | uint64_t{8} << 48},
               {0x51, uint64_t{dy} << 48},
               {0x52, w | uint64_t{h} << 32},
               {0x53, 2}});
}

inline void Set(const char* key, const char* value) { mrvcfg::Set(key, value); }

struct Rig {
  ParallelGS::GSInterface gs;

  // owner: "0" no ownership GS; thread: "0" feeds it on the main thread.
  // device: the presentation device the replay runs on (none: nothing replays).
  explicit Rig(const char* owner = "1", const char* thread = "1", Vulkan::Device* device = nullptr) {
    Set("debug.native_owner", owner);
    Set("debug.owner_thread", thread);
    gs.init(nullptr, ParallelGS::GSOptions{});
    mrvfx::Init(device);
  }
  ~Rig() {
    mrvfx::test::Reset();
    const ps2host::gif::GifPath fresh[4];
    mrvnative::SeedPaths(fresh);
    mrvcfg::test::Reset();
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;
  void Send(const Packet& p, uint32_t path = 2) {
    mrvnative::Gif(path, p.bytes.data(), static_cast<uint32_t>(p.bytes.size()), gs);
  }
  // A native batch of `tags` tags into fbp, as the capture announces it.
  void Native(const Packet& p, uint32_t tags, uint32_t fbp = kFbp, uint32_t zbp = kZbp) {
    mrvfx::NativeNext(tags);
    mrvfx::NativeFbp(fbp, zbp);
    Send(p, 1);
  }
  void Vsync(uint32_t v) { mrvfx::Vsync(v, gs); }
  const uint8_t* Memory() {
    gs.flush();
    return static_cast<const uint8_t*>(gs.map_vram_read(0, mrvfx::kGsBytes));
  }
  const uint8_t* OwnMemory() {
    mrvfx::OwnSync();
    mrvfx::OwnGs()->flush();
    return static_cast<const uint8_t*>(mrvfx::OwnGs()->map_vram_read(0, mrvfx::kGsBytes));
  }
};

// The frame's drawing environment and one native triangle into it.
inline void NativeTriangle(Rig& rig, std::vector<std::pair<float, float>> xy = {{100, 100}, {200, 100}, {100, 200}},
                           uint32_t z = 0) {
  Packet env;
  DrawEnv(env);
  rig.Send(env);
  Packet n;
  Triangles(n, kTriangle, xy, 0x80FFFFFF, z);
  Eop(n);
  rig.Native(n, 1);
}

inline mrvfx::Surface Screen(uint32_t fbp = kFbp, uint32_t psm = 0) {
  mrvfx::Surface s;
  s.fbp = fbp;
  s.fbw = 8;
  s.psm = psm;
  s.zbp = kZbp;
  s.zpsm = 1;
  s.width = 512;
  s.height = 448;
  return s;
}

}  // namespace fxtest
