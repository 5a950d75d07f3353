// GS register values and PACKED data qwords as a game puts them together: one function
// per register, its fields in the hardware's order.
#pragma once
#include <bit>
#include <cstdint>

#include "platform/game/gif_packet.h"

namespace mrvgame::gs {

// PRIM: the primitive type and its attribute bits.
enum PrimType : uint64_t {
  kPoint = 0,
  kLine = 1,
  kLineStrip = 2,
  kTriangle = 3,
  kTriangleStrip = 4,
  kTriangleFan = 5,
  kSprite = 6,
};
constexpr uint64_t kIip = 1u << 3;   // Gouraud shading
constexpr uint64_t kTme = 1u << 4;   // texture mapping
constexpr uint64_t kFge = 1u << 5;   // fog
constexpr uint64_t kAbe = 1u << 6;   // alpha blending
constexpr uint64_t kFst = 1u << 8;   // UV (texel) coordinates instead of STQ

// PACKED register descriptors of a GIF tag's REGS field.
constexpr uint64_t kDescRgbaq = 0x1, kDescSt = 0x2, kDescUv = 0x3, kDescXyzf2 = 0x4,
                   kDescXyz2 = 0x5;

// TEX0 texture functions, CLAMP wrap modes, TEST depth tests and alpha tests.
constexpr uint32_t kModulate = 0, kDecal = 1;
constexpr uint32_t kRepeat = 0, kClamp = 1, kRegionClamp = 2;
constexpr uint32_t kZAlways = 1, kZGequal = 2;
constexpr uint32_t kAlphaNotEqual = 7, kFailKeep = 0;
// ALPHA selectors: A, B and D pick Cs, Cd or 0; C picks As, Ad or FIX.
constexpr uint32_t kCs = 0, kCd = 1, kZero = 2, kAs = 0, kFix = 2;

constexpr uint64_t Tex0(uint32_t tbp, uint32_t tbw, uint32_t psm, uint32_t tw, uint32_t th, bool tcc,
                        uint32_t tfx, uint32_t cbp = 0, uint32_t cpsm = 0, uint32_t csm = 0,
                        uint32_t csa = 0, uint32_t cld = 0) {
  return uint64_t{tbp} | uint64_t{tbw} << 14 | uint64_t{psm} << 20 | uint64_t{tw} << 26 |
         uint64_t{th} << 30 | uint64_t{tcc} << 34 | uint64_t{tfx} << 35 | uint64_t{cbp} << 37 |
         uint64_t{cpsm} << 51 | uint64_t{csm} << 55 | uint64_t{csa} << 56 | uint64_t{cld} << 61;
}

// TEX1 without mip levels: magnification and minification filter (0 nearest, 1 linear).
constexpr uint64_t Tex1(uint32_t mmag, uint32_t mmin) {
  return uint64_t{mmag} << 5 | uint64_t{mmin} << 6;
}

constexpr uint64_t Clamp(uint32_t wms, uint32_t wmt, uint32_t minu = 0, uint32_t maxu = 0,
                         uint32_t minv = 0, uint32_t maxv = 0) {
  return uint64_t{wms} | uint64_t{wmt} << 2 | uint64_t{minu} << 4 | uint64_t{maxu} << 14 |
         uint64_t{minv} << 24 | uint64_t{maxv} << 34;
}

// (A - B) x C / 128 + D.
constexpr uint64_t Alpha(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t fix = 0) {
  return uint64_t{a} | uint64_t{b} << 2 | uint64_t{c} << 4 | uint64_t{d} << 6 | uint64_t{fix} << 32;
}

struct TestFields {
  bool ate = false;
  uint32_t atst = 0, aref = 0, afail = 0;
  uint32_t ztst = kZAlways;  // ZTE is always on: a game never turns it off
};
constexpr uint64_t Test(TestFields t) {
  return uint64_t{t.ate} | uint64_t{t.atst} << 1 | uint64_t{t.aref} << 4 | uint64_t{t.afail} << 12 |
         uint64_t{1} << 16 | uint64_t{t.ztst} << 17;
}

// FRAME and ZBUF base pointers count 2048-word pages.
constexpr uint64_t Frame(uint32_t fbp, uint32_t fbw, uint32_t psm, uint32_t fbmsk = 0) {
  return uint64_t{fbp} | uint64_t{fbw} << 16 | uint64_t{psm} << 24 | uint64_t{fbmsk} << 32;
}
constexpr uint64_t Zbuf(uint32_t zbp, uint32_t psm, bool zmsk) {
  return uint64_t{zbp} | uint64_t{psm} << 24 | uint64_t{zmsk} << 32;
}

constexpr uint64_t XyOffset(uint32_t ofx, uint32_t ofy) { return uint64_t{ofx} | uint64_t{ofy} << 32; }
constexpr uint64_t Scissor(uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {
  return uint64_t{x0} | uint64_t{x1} << 16 | uint64_t{y0} << 32 | uint64_t{y1} << 48;
}
constexpr uint64_t FogCol(uint32_t rgb) { return rgb & 0xFFFFFF; }

// Privileged registers of the display.
constexpr uint64_t Dispfb(uint32_t fbp, uint32_t fbw, uint32_t psm, uint32_t dbx = 0, uint32_t dby = 0) {
  return uint64_t{fbp} | uint64_t{fbw} << 9 | uint64_t{psm} << 15 | uint64_t{dbx} << 32 |
         uint64_t{dby} << 43;
}
constexpr uint64_t Display(uint32_t dx, uint32_t dy, uint32_t magh, uint32_t magv, uint32_t dw,
                           uint32_t dh) {
  return uint64_t{dx} | uint64_t{dy} << 12 | uint64_t{magh} << 23 | uint64_t{magv} << 27 |
         uint64_t{dw} << 32 | uint64_t{dh} << 44;
}

// PACKED data: colour with alpha (0x80 = 1.0), STQ as floats, UV in 10.4, XYZ in 12.4
// with an integer Z (and the fog coefficient for XYZF2).
constexpr GifQword PackedRgba(uint32_t rgba) {
  return {uint64_t{rgba & 0xFF} | uint64_t{(rgba >> 8) & 0xFF} << 32,
          uint64_t{(rgba >> 16) & 0xFF} | uint64_t{rgba >> 24} << 32};
}
constexpr GifQword PackedSt(float s, float t, float q) {
  return {uint64_t{std::bit_cast<uint32_t>(s)} | uint64_t{std::bit_cast<uint32_t>(t)} << 32,
          std::bit_cast<uint32_t>(q)};
}
constexpr GifQword PackedUv(uint32_t u, uint32_t v) {
  return {uint64_t{u & 0x3FFF} | uint64_t{v & 0x3FFF} << 32, 0};
}
// adc: the vertex is written without drawing (XYZF3).
constexpr GifQword PackedXyzf2(uint32_t x, uint32_t y, uint32_t z, uint32_t fog, bool adc = false) {
  return {uint64_t{x & 0xFFFF} | uint64_t{y & 0xFFFF} << 32,
          uint64_t{z & 0xFFFFFF} << 4 | uint64_t{fog & 0xFF} << 36 | uint64_t{adc} << 47};
}
constexpr GifQword PackedXyz2(uint32_t x, uint32_t y, uint32_t z) {
  return {uint64_t{x & 0xFFFF} | uint64_t{y & 0xFFFF} << 32, z};
}

}  // namespace mrvgame::gs
