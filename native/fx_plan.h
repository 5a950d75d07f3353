// How a list of recorded draws is dispatched: which prims go out one dispatch each, which
// together through a tile list, where barriers go, and when the scratch copy of the target
// (what frame-reading draws sample) is refreshed. A pure function of the list, so the
// replay's ordering can be checked without a GPU.
#pragma once
#include <cstdint>
#include <vector>

#include "native/fx_internal.h"

namespace mrvfx {

// A target rectangle in pixels, end excluded.
struct PixelRect {
  int32_t x0, y0, x1, y1;
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
  bool Meets(const PixelRect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// The unit of dispatch: a prim and the pixels it may touch.
struct Seg {
  uint32_t prim;
  PixelRect rect;
  uint32_t depth_mask;
};

struct PlanOp {
  enum Kind : uint8_t {
    kBarrier,  // compute writes before compute reads and writes
    kRefresh,  // copy `rects` of the target into the scratch (with the barriers around it)
    kSingle,   // one dispatch per seg, no barrier between them
    kBatched,  // one dispatch over `tiles`
  };
  Kind kind;
  const void* texture = nullptr;  // kSingle, kBatched: bound at binding 3
  std::vector<Seg> segs;
  std::vector<PixelRect> rects;   // kRefresh
  std::vector<uint32_t> tiles;    // kBatched: headers, then entries, four words each
  uint32_t tile_count = 0;
};

struct PlanSettings {
  bool batch = true;       // debug.fx_batch
  uint32_t one_by_one = 4;  // debug.fx_one_by_one: more segs than this go batched
  bool read_runs = true;   // debug.fx_read_runs
  uint32_t threads = 1;    // the driver's workgroup threads on a CPU device; 1 on a GPU
};

// What each prim's texture is: a Tex, kWhite (untextured or missing) or kScratch (the frame).
extern const void* const kWhite;
extern const void* const kScratch;

struct PlanStats {
  size_t dispatches = 0, barriers = 0, frame_reads = 0, textured = 0;
};

// The widened copy of a list for a picture with side margins: sprites that reach an edge of
// the frame stretched over that side's margin (both for a full-width one); those that read
// the frame or a copy of it, and those that reach one edge only, with their texture
// coordinates extrapolated, so that what they draw in the frame stays where it is.
std::vector<GpuPrim> WidenPrims(const std::vector<GpuPrim>& prims, uint32_t width, uint32_t margin);

// A sprite of a widened list that reads a copy of the frame: past the frame's edges, where
// the copy has nothing of the picture, it reads what the target holds there (the scratch
// copy, as frame reads do).
bool ReadsCopyMargins(const GpuPrim& p);

std::vector<PlanOp> PlanReplay(const std::vector<GpuPrim>& prims, const std::vector<const void*>& textures, int scale,
                               uint32_t width, uint32_t height, uint32_t margin, const PlanSettings& settings,
                               PlanStats* stats);

// Helpers the plan is made of (exposed for tests).
PixelRect PrimRect(const GpuPrim& p, int scale, uint32_t width, uint32_t height, uint32_t margin);
bool PrimsOverlap(const GpuPrim& a, const GpuPrim& b);
uint32_t DepthMask(uint32_t zpsm);

// The order to dispatch tiles of the given work in. A software driver cuts a dispatch into
// one run of consecutive workgroups per thread (the few left over go one at a time), so
// the order gives every run about the same work; threads <= 1 keeps the order given.
std::vector<size_t> BalancedOrder(const std::vector<uint64_t>& work, uint32_t threads);

}  // namespace mrvfx
