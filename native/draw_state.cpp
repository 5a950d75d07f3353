/*
 * Turns the GS register values captured with a draw into Vulkan pipeline state and the per-draw
 * uniform block. RegsOf copies the pipeline-relevant registers out of a stored record.
 * MapDrawState derives depth, blending (through MapBlend), colour mask and scissor from them.
 * MakeNativeUbo packs the record's header, region and register fields for the shaders. Each
 * function works only on the values passed in.
 */
#include "native/draw_state.h"

#include <algorithm>
#include <cstring>

namespace mrvnative {
namespace {

// Extracts n bits starting at bit lo; n must stay below 64, since shifting by 64 is undefined.
// Example: Bits(0xF0, 4, 2) = 3.
uint32_t Bits(uint64_t v, uint32_t lo, uint32_t n) {
  return static_cast<uint32_t>((v >> lo) & ((uint64_t{1} << n) - 1));
}

// ALPHA selectors: A, B and D pick Cs, Cd, 0 (3 reserved); C picks As, Ad, FIX.
enum Sel : uint32_t { kCs = 0, kCd = 1, kZero = 2, kReserved = 3 };
// The C selector value for Ad, which MapBlend reports as unsupported.
constexpr uint32_t kCoefAd = 1;

constexpr uint32_t kPrimAbe = 1u << 6;
constexpr uint64_t kZbufZmsk = uint64_t{1} << 32;

// One (A, B, D) selector triple and the factors and op that reproduce it, with the coefficient
// supplied as source alpha.
struct BlendRow {
  uint32_t a, b, d;
  VkBlendFactor src, dst;
  VkBlendOp op;
};
// The combinations with A != B that factors can form (a = the coefficient).
constexpr BlendRow kBlendRows[] = {
    {kCs, kCd, kCd, VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA, VK_BLEND_OP_ADD},
    {kCs, kCd, kZero, VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_OP_SUBTRACT},
    {kCs, kZero, kCd, VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE, VK_BLEND_OP_ADD},
    {kCs, kZero, kZero, VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ZERO, VK_BLEND_OP_ADD},
    {kCd, kCs, kCs, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA, VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_OP_ADD},
    {kCd, kCs, kZero, VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_OP_REVERSE_SUBTRACT},
    // (Cd - Cs) a + Cd has no factors: drawn as Cd - Cs a.
    {kCd, kCs, kCd, VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE, VK_BLEND_OP_REVERSE_SUBTRACT},
    {kCd, kZero, kCs, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_OP_ADD},
    {kCd, kZero, kZero, VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_OP_ADD},
    {kZero, kCs, kCd, VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE, VK_BLEND_OP_REVERSE_SUBTRACT},
    {kZero, kCs, kCs, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA, VK_BLEND_FACTOR_ZERO, VK_BLEND_OP_ADD},
    {kZero, kCs, kZero, VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ZERO, VK_BLEND_OP_ADD},
    {kZero, kCd, kCs, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_OP_SUBTRACT},
    {kZero, kCd, kCd, VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA, VK_BLEND_OP_ADD},
    {kZero, kCd, kZero, VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ZERO, VK_BLEND_OP_ADD},
};

}  // namespace

DrawRegs RegsOf(const Stored& r) {
  DrawRegs g;
  g.prim = r.prim;
  g.alpha = r.alpha;
  g.test = r.test;
  g.frame = r.frame;
  g.zbuf = r.zbuf;
  g.scissor = r.scissor;
  return g;
}

// ALPHA packs A in bits 0-1, B in 2-3, C in 4-5 and D in 6-7. Example: 0x44 gives a=Cs, b=Cd,
// c=As, d=Cd, which matches the first row: SRC_ALPHA, ONE_MINUS_SRC_ALPHA, ADD.
BlendState MapBlend(uint64_t alpha) {
  const uint32_t a = Bits(alpha, 0, 2), b = Bits(alpha, 2, 2), c = Bits(alpha, 4, 2), d = Bits(alpha, 6, 2);
  BlendState s;
  if (c == kCoefAd || a == kReserved || b == kReserved || d == kReserved) {
    s.unsupported = true;
    return s;
  }
  s.enable = true;
  // The op stays ADD, so D = 0 gives ZERO/ZERO and leaves the target black.
  if (a == b) {  // A - B = 0: D alone
    s.src = d == kCs ? VK_BLEND_FACTOR_ONE : VK_BLEND_FACTOR_ZERO;
    s.dst = d == kCd ? VK_BLEND_FACTOR_ONE : VK_BLEND_FACTOR_ZERO;
    return s;
  }
  // A triple with no row ends in the opaque, unsupported result after the loop.
  for (const BlendRow& row : kBlendRows) {
    if (row.a == a && row.b == b && row.d == d) {
      s.src = row.src;
      s.dst = row.dst;
      s.op = row.op;
      return s;
    }
  }
  // (Cs, Cd, Cs), (Cs, 0, Cs), (Cd, 0, Cd): a colour counted twice.
  return BlendState{false, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ZERO, VK_BLEND_OP_ADD, true};
}

DrawState MapDrawState(const DrawRegs& g, const Region& region, int scale, bool shadow) {
  DrawState s;
  // ZMSK (ZBUF bit 32) suppresses depth writes, except in shadow mode, which always writes depth.
  s.depth_write = shadow || !(g.zbuf & kZbufZmsk);
  // ZTE is TEST bit 16 and ZTST bits 17-18. ZTST 1 and a disabled test both mean no depth test.
  const uint32_t zte = Bits(g.test, 16, 1), ztst = Bits(g.test, 17, 2);
  if (shadow) {
    s.depth_compare = VK_COMPARE_OP_GREATER_OR_EQUAL;
  } else if (!zte || ztst == 1) {
    s.depth_compare = VK_COMPARE_OP_ALWAYS;
  } else {
    static constexpr VkCompareOp kByZtst[4] = {VK_COMPARE_OP_NEVER, VK_COMPARE_OP_ALWAYS,
                                               VK_COMPARE_OP_GREATER_OR_EQUAL, VK_COMPARE_OP_GREATER};
    s.depth_compare = kByZtst[ztst];
  }
  // Blending comes only from PRIM.ABE outside shadow mode; otherwise the default opaque state is
  // kept.
  if (!shadow && (g.prim & kPrimAbe)) s.blend = MapBlend(g.alpha);

  // FBMSK is FRAME bits 32-63. A channel is dropped only when all 8 of its mask bits are set, and
  // alpha is always written. Example: 0xFF0000FF keeps G, B and A.
  const uint32_t fbmsk = Bits(g.frame, 32, 32);
  VkColorComponentFlags mask = VK_COLOR_COMPONENT_A_BIT;
  if ((fbmsk & 0xFF) != 0xFF) mask |= VK_COLOR_COMPONENT_R_BIT;
  if ((fbmsk & 0xFF00) != 0xFF00) mask |= VK_COLOR_COMPONENT_G_BIT;
  if ((fbmsk & 0xFF0000) != 0xFF0000) mask |= VK_COLOR_COMPONENT_B_BIT;
  s.colour_mask = mask;
  // The motion and object-id attachments are written only by opaque draws that write some colour.
  s.aux_written = !s.blend.enable && mask != VK_COLOR_COMPONENT_A_BIT;

  // 64-bit values keep the scaled products from overflowing before the casts.
  const int64_t w = region.width, h = region.height, m = region.margin, k = scale;
  if (shadow) {
    s.scissor = {{0, 0}, {static_cast<uint32_t>(w), static_cast<uint32_t>(h)}};
    return s;
  }
  // The scissor max fields are inclusive. Widths are clipped to the region, and x is shifted by
  // the margin. Example: m=32, k=2, x0=10, x1=99 gives x=84 and sw=180.
  const int64_t x0 = Bits(g.scissor, 0, 11), x1 = Bits(g.scissor, 16, 11);
  const int64_t y0 = Bits(g.scissor, 32, 11), y1 = Bits(g.scissor, 48, 11);
  int64_t x = k * (m + x0), sw = k * std::max<int64_t>(0, std::min(w, x1 + 1) - x0);
  const int64_t y = k * y0, sh = k * std::max<int64_t>(0, std::min(h, y1 + 1) - y0);
  // Example: w=512, m=32, k=2, x0=0, x1=511 gives x=0 and sw=1152.
  if (m > 0 && x0 == 0 && x1 + 1 >= w) {  // the whole width: the margins too
    x = 0;
    sw = k * (w + 2 * m);
  }
  s.scissor = {{static_cast<int32_t>(x), static_cast<int32_t>(y)},
               {static_cast<uint32_t>(sw), static_cast<uint32_t>(sh)}};
  return s;
}

NativeUbo MakeNativeUbo(const Stored& r, const Region& region, int scale, const void* head) {
  NativeUbo u{};
  // The first 96 bytes (the matrix and vectors 0 and 1) come from head. Vectors 2-4 come from the
  // record header.
  std::memcpy(&u, head, 96);
  std::memcpy(u.vec[2], r.header.vec[2], sizeof(float) * 12);
  u.region[0] = region.offx - static_cast<float>(region.margin);
  u.region[1] = region.offy;
  u.region[2] = 1.0f / static_cast<float>(region.width + 2 * region.margin);
  u.region[3] = 1.0f / static_cast<float>(region.height);
  u.zscale[0] = region.zscale;
  u.fogcol[0] = static_cast<float>(Bits(r.fogcol, 0, 8));
  u.fogcol[1] = static_cast<float>(Bits(r.fogcol, 8, 8));
  u.fogcol[2] = static_cast<float>(Bits(r.fogcol, 16, 8));
  // Example: TFX 1, TCC 1, TME 1, FGE 0 packs to 1 + 4 + 8 = 13.
  u.tex_fn[0] = static_cast<int32_t>(Bits(r.tex0, 35, 2) + 4 * Bits(r.tex0, 34, 1) + 8 * Bits(r.prim, 4, 1) +
                                     16 * Bits(r.prim, 5, 1));
  // ATE is TEST bit 0, ATST bits 1-3 and AFAIL bits 12-13; AREF (bits 4-11) goes in tex_fn[2].
  u.tex_fn[1] = static_cast<int32_t>(Bits(r.test, 0, 1) + 2 * Bits(r.test, 1, 3) + 16 * Bits(r.test, 12, 2));
  u.tex_fn[2] = static_cast<int32_t>(Bits(r.test, 4, 8));
  u.tex_fn[3] = static_cast<int32_t>(Bits(r.alpha, 4, 2));
  u.fix[0] = static_cast<float>(Bits(r.alpha, 32, 8));
  u.wrap[0] = static_cast<int32_t>(Bits(r.clamp, 0, 2));
  u.wrap[1] = static_cast<int32_t>(Bits(r.clamp, 2, 2));
  u.wrap[2] = static_cast<int32_t>(Bits(r.tex1, 5, 1));
  u.uv_clamp[0] = static_cast<int32_t>(Bits(r.clamp, 4, 10));
  u.uv_clamp[1] = static_cast<int32_t>(Bits(r.clamp, 14, 10));
  u.uv_clamp[2] = static_cast<int32_t>(Bits(r.clamp, 24, 10));
  u.uv_clamp[3] = static_cast<int32_t>(Bits(r.clamp, 34, 10));
  // Without a valid previous matrix, prev_mvp stays zero from the value-initialisation, and
  // motion[2] tells the shader so.
  if (r.prev_valid) std::memcpy(u.prev_mvp, r.prev_mvp, sizeof u.prev_mvp);
  // This reads the record's own header vector 0, not head, so it holds in shadow mode too.
  u.motion[0] = r.header.vec[0][0] * static_cast<float>(scale);
  u.motion[1] = r.header.vec[0][1] * static_cast<float>(scale);
  u.motion[2] = r.prev_valid ? 1.0f : 0.0f;
  u.motion[3] = static_cast<float>(r.pass);
  u.object[0] = static_cast<float>(r.object) / 65535.0f;
  return u;
}

// Example: ATE 1, ATST 0, AFAIL 0 drops; AFAIL 1 or 3 never drops.
bool AlphaTestDrops(uint64_t test) {
  const bool ate = test & 1;
  const uint64_t atst = (test >> 1) & 7, afail = (test >> 12) & 3;
  return ate && atst != 1 && (afail == 0 || afail == 2);
}

}  // namespace mrvnative
