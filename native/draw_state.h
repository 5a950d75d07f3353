// How the GS state captured with a batch becomes the native draw's pipeline state and its
// per-draw uniform block. Pure functions: no device, no global state.
#pragma once
#include <volk.h>

#include <cstddef>
#include <cstdint>

#include "native/native_records.h"

namespace mrvnative {

// The GS registers a draw's pipeline state comes from.
struct DrawRegs {
  uint64_t prim = 0, alpha = 0, test = 0, frame = 0, zbuf = 0, scissor = 0;
};
DrawRegs RegsOf(const Stored& record);

// The GS blend (A - B) * C / 128 + D as fixed-function blending; the fragment stage writes
// C (As or FIX) as its alpha. `unsupported`: no equivalent (C = Ad, a reserved selector,
// or a sum the factors cannot form); such a draw is drawn opaque.
struct BlendState {
  bool enable = false;
  VkBlendFactor src = VK_BLEND_FACTOR_ONE;
  VkBlendFactor dst = VK_BLEND_FACTOR_ZERO;
  VkBlendOp op = VK_BLEND_OP_ADD;
  bool unsupported = false;
};
BlendState MapBlend(uint64_t alpha);

struct DrawState {
  bool depth_write = true;
  VkCompareOp depth_compare = VK_COMPARE_OP_ALWAYS;
  BlendState blend;                      // enable false: opaque
  VkColorComponentFlags colour_mask = 0;  // attachment 0
  bool aux_written = false;              // the motion and object-id attachments
  VkRect2D scissor{};
};
// The state of a draw into a target at `scale` over `region`; shadow: drawn into the
// shadow map (depth only, no blending, the whole region).
DrawState MapDrawState(const DrawRegs& regs, const Region& region, int scale, bool shadow);

// The draw's alpha test can drop pixels: it is on, not ALWAYS, and a failing pixel writes
// nothing (AFAIL KEEP) or only depth, which a draw cannot split from its colour (ZB_ONLY).
bool AlphaTestDrops(uint64_t test);

// The per-draw uniform block of the draw program (std140, set 0 binding 0 of both stages).
struct NativeUbo {
  float matrix[16];        // batch matrix, row-major for row vectors
  float vec[5][4];         // batch vectors: viewport scale, viewport offset, three more
  float region[4];         // (offx - margin, offy, 1 / (width + 2 margin), 1 / height)
  float zscale[4];         // zscale, 0, 0, 0
  float fogcol[4];         // FOGCOL red, green, blue as 0..255
  int32_t tex_fn[4];       // TFX + 4 TCC + 8 TME + 16 FGE, ATE + 2 ATST + 16 AFAIL, AREF, ALPHA.C
  float fix[4];            // ALPHA.FIX as 0..255
  int32_t wrap[4];         // WMS, WMT, MMAG, 0
  int32_t uv_clamp[4];     // MINU, MAXU, MINV, MAXV
  float prev_mvp[16];      // the previous frame's matrix when valid
  float motion[4];         // viewport scale x and y times the scale, previous valid, pass
  float object[4];         // object id / 65535
};
static_assert(offsetof(NativeUbo, matrix) == 0);
static_assert(offsetof(NativeUbo, vec) == 64);
static_assert(offsetof(NativeUbo, vec[2]) == 96);
static_assert(offsetof(NativeUbo, region) == 144);
static_assert(offsetof(NativeUbo, zscale) == 160);
static_assert(offsetof(NativeUbo, fogcol) == 176);
static_assert(offsetof(NativeUbo, tex_fn) == 192);
static_assert(offsetof(NativeUbo, fix) == 208);
static_assert(offsetof(NativeUbo, wrap) == 224);
static_assert(offsetof(NativeUbo, uv_clamp) == 240);
static_assert(offsetof(NativeUbo, prev_mvp) == 256);
static_assert(offsetof(NativeUbo, motion) == 320);
static_assert(offsetof(NativeUbo, object) == 336);
static_assert(sizeof(NativeUbo) == 352);
constexpr uint32_t kNativeUboBytes = sizeof(NativeUbo);

// The block of a record: its first 96 bytes are `head` (the batch matrix and vectors 0 and
// 1, or in shadow mode the light transform and the shadow viewport vectors), the rest from
// the record's header, registers and history.
NativeUbo MakeNativeUbo(const Stored& record, const Region& region, int scale, const void* head);

}  // namespace mrvnative
