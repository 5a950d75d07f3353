// Captured records built by hand for the GPU replay's tests: quads whose vertices are GS
// pixel positions (identity matrix, viewport offset 1000 = XYOFFSET), depths in 24-bit
// units, colours with GS alpha.
#pragma once
#include <cmath>
#include <cstdint>
#include <memory>

#include "native/native_records.h"

namespace nativetest {

constexpr float kOffset = 1000.0f;
constexpr uint64_t kStrip = 4, kIip = 1u << 3, kTme = 1u << 4, kFge = 1u << 5, kAbe = 1u << 6;
constexpr uint64_t kZte = uint64_t{1} << 16;
constexpr uint64_t ZTest(uint32_t ztst) { return kZte | uint64_t{ztst} << 17; }
constexpr uint32_t kZNever = 0, kZAlways = 1, kZGequal = 2, kZGreater = 3;
constexpr uint64_t Alpha(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t fix = 0) {
  return a | b << 2 | c << 4 | d << 6 | uint64_t{fix} << 32;
}
constexpr uint32_t kCs = 0, kCd = 1, kZero = 2, kAs = 0, kAd = 1, kFix = 2;

// A width x height PSMCT32 frame at page 0 (FBW 1 per 64 pixels) with a Z24 buffer at
// page 0x40, drawn at XYOFFSET 1000.
inline mrvnative::Region TestRegion(uint32_t width = 64, uint32_t height = 32, uint32_t margin = 0) {
  mrvnative::Region r;
  r.fbp = 0;
  r.fbw = (width + 63) / 64;
  r.psm = 0;
  r.zbp = 0x40;
  r.zpsm = 1;
  r.width = width;
  r.height = height;
  r.offx = kOffset;
  r.offy = kOffset;
  r.zscale = std::ldexp(1.0f, -24);
  r.margin = margin;
  return r;
}

inline std::shared_ptr<const mrvnative::Tex> White() {
  static auto white = std::make_shared<const mrvnative::Tex>(mrvnative::Tex{1, 1, {0xFFFFFFFF}});
  return white;
}

// A quad over GS pixels [x0, x1) x [y0, y1) at depth z with one vertex colour; uv runs
// (u0, v0) .. (u1, v1) across it. Z-tested GEQUAL, depth written, untextured, opaque.
inline mrvnative::Stored Quad(float x0, float y0, float x1, float y1, float z, uint32_t rgba, float u0 = 0,
                              float v0 = 0, float u1 = 1, float v1 = 1) {
  mrvnative::Stored r;
  r.tex = White();
  for (int i = 0; i < 4; ++i) r.header.matrix[i * 5] = 1.0f;
  const float vec0[4] = {1, 1, 1, 0}, vec1[4] = {kOffset, kOffset, 0, 0};
  std::copy(vec0, vec0 + 4, r.header.vec[0]);
  std::copy(vec1, vec1 + 4, r.header.vec[1]);
  const float corners[4][4] = {{x0, y0, u0, v0}, {x0, y1, u0, v1}, {x1, y0, u1, v0}, {x1, y1, u1, v1}};
  for (const auto& c : corners) {
    GpuNativeVertex v{};
    v.pos[0] = c[0];
    v.pos[1] = c[1];
    v.pos[2] = z;
    v.pos[3] = 1;
    v.attr[0] = c[2];
    v.attr[1] = c[3];
    v.attr[2] = static_cast<float>(rgba & 0xFFFFFF);
    v.attr[3] = static_cast<float>(rgba >> 24);
    v.value = 1.0f;
    v.prev[0] = c[0];
    v.prev[1] = c[1];
    v.prev[2] = z;
    r.vertices.push_back(v);
  }
  r.prim = kStrip | kIip;
  r.frame = uint64_t{1} << 16;
  r.zbuf = 0x40 | uint64_t{1} << 24;
  r.scissor = uint64_t{2047} << 16 | uint64_t{2047} << 48;
  r.test = ZTest(kZGequal);
  r.texa = uint64_t{0x80} << 32;
  return r;
}

constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }
inline uint32_t Channel(uint32_t rgba, int c) { return (rgba >> (8 * c)) & 0xFF; }

}  // namespace nativetest
