#include "native/fx_plan.h"

#include <algorithm>
#include <cmath>

namespace mrvfx {

namespace {

constexpr int32_t kTile = 64;
constexpr size_t kMaxDependencySegs = 31;
constexpr size_t kMaxPendingChecks = 400000;
constexpr size_t kMaxPending = 2048;
constexpr size_t kMaxRefreshRects = 64;

const char g_white = 0, g_scratch = 0;

// What a tile's workgroup costs, in rows of eight pixels shaded: each entry's rows times
// its 8-pixel columns inside the tile, and a fixed share for the entry's set-up (about
// twenty such rows, and one masked pass of each shading loop it is not for).
uint64_t TileWork(const PixelRect& rect, int32_t x0, int32_t y0) {
  constexpr uint64_t kEntryWork = 28;
  const int32_t x1 = std::min(rect.x1, x0 + kTile), y1 = std::min(rect.y1, y0 + kTile);
  const int32_t cx0 = std::max(rect.x0, x0), cy0 = std::max(rect.y0, y0);
  if (cx0 >= x1 || cy0 >= y1) return kEntryWork;
  const int32_t columns = (x1 - 1 - x0) / 8 - (cx0 - x0) / 8 + 1;
  return kEntryWork + static_cast<uint64_t>(columns) * static_cast<uint64_t>(y1 - cy0);
}

struct Point {
  double x, y;
};

int Vertices(const GpuPrim& p) { return p.kind == 6 ? 2 : 3; }
bool FrameRead(const GpuPrim& p) { return p.texkind == 2; }
// The prim samples the scratch copy of the target: the frame itself, or the margins of a
// widened copy of the frame.
bool ReadsTarget(const GpuPrim& p) { return FrameRead(p) || ReadsCopyMargins(p); }

struct Bounds {
  float x0, y0, x1, y1;
};
Bounds ScreenBounds(const GpuPrim& p) {
  Bounds b{p.vertex[0][0], p.vertex[0][1], p.vertex[0][0], p.vertex[0][1]};
  for (int i = 1; i < Vertices(p); ++i) {
    b = {std::min(b.x0, p.vertex[i][0]), std::min(b.y0, p.vertex[i][1]), std::max(b.x1, p.vertex[i][0]),
         std::max(b.y1, p.vertex[i][1])};
  }
  return b;
}

// The texture coordinates' box in texels; false when a q or a coordinate is unusable.
bool TexelBounds(const GpuPrim& p, Bounds* out) {
  const bool fst = (p.prim & kPrimFst) != 0;
  for (int i = 0; i < Vertices(p); ++i) {
    float u = p.vertex[i][2], v = p.vertex[i][3];
    if (!fst) {
      const float q = p.kind == 6 ? p.q[1] : p.q[i];
      if (!(q > 1e-12f)) return false;
      u = u / q * static_cast<float>(p.texw);
      v = v / q * static_cast<float>(p.texh);
    }
    if (!std::isfinite(u) || !std::isfinite(v)) return false;
    *out = i == 0 ? Bounds{u, v, u, v} : Bounds{std::min(out->x0, u), std::min(out->y0, v), std::max(out->x1, u), std::max(out->y1, v)};
  }
  return true;
}

// The target pixels a frame-reading prim samples, 2 texels around its coordinates.
PixelRect ReadRect(const GpuPrim& p, int s, int32_t w, int32_t h, uint32_t margin) {
  Bounds t;
  if (!TexelBounds(p, &t)) return {0, 0, w, h};
  const double m = margin;
  return {std::max(0, static_cast<int32_t>(std::floor(s * (t.x0 + m - 2)))),
          std::max(0, static_cast<int32_t>(std::floor(s * (t.y0 - 2.0)))),
          std::min(w, static_cast<int32_t>(std::ceil(s * (t.x1 + m + 2)))),
          std::min(h, static_cast<int32_t>(std::ceil(s * (t.y1 + 2.0))))};
}

// A full-frame copy of the frame onto itself: nothing to replay. A copy that is shifted or
// blended is an effect (ghosting, a blur) and is replayed.
bool SelfCopy(const GpuPrim& p, uint32_t width, uint32_t height) {
  if (!FrameRead(p) || p.kind != 6 || (p.prim & kPrimAbe)) return false;
  const Bounds b = ScreenBounds(p);
  const float sw = b.x1 - b.x0, sh = b.y1 - b.y0;
  if (sw < 0.9f * width || sh < 0.9f * height) return false;
  Bounds t;
  if (!TexelBounds(p, &t)) return false;
  const float tw = t.x1 - t.x0, th = t.y1 - t.y0;
  if (tw <= 0 || th <= 0) return false;
  return std::fabs(tw / sw - 1) <= 0.05f && std::fabs(th / sh - 1) <= 0.05f && std::fabs(t.x0 - b.x0) <= 0.5f &&
         std::fabs(t.y0 - b.y0) <= 0.5f;
}

// The prim's outline: a sprite's covered pixel centres, a triangle's vertices.
int Outline(const GpuPrim& p, Point* out) {
  if (p.kind == 6) {
    const Bounds b = ScreenBounds(p);
    const double x0 = std::floor(b.x0) - 0.5, y0 = std::floor(b.y0) - 0.5;
    const double x1 = std::ceil(b.x1) - 0.5, y1 = std::ceil(b.y1) - 0.5;
    out[0] = {x0, y0}, out[1] = {x1, y0}, out[2] = {x1, y1}, out[3] = {x0, y1};
    return 4;
  }
  if (p.kind == 3) {
    for (int i = 0; i < 3; ++i) out[i] = {p.vertex[i][0], p.vertex[i][1]};
    return 3;
  }
  return 0;
}

double Cross(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Some edge of a has all of b on its outer side.
bool SeparatedBy(const Point* a, int na, const Point* b, int nb) {
  for (int i = 0; i < na; ++i) {
    const Point p = a[i], q = a[(i + 1) % na];
    double inside = 0;
    for (int k = 0; k < na && inside == 0; ++k) inside = Cross(p, q, a[k]);
    if (inside == 0) continue;
    const double tol = (std::fabs(q.x - p.x) + std::fabs(q.y - p.y)) * 1e-4;
    bool all_out = true;
    for (int k = 0; k < nb && all_out; ++k) all_out = Cross(p, q, b[k]) * (inside > 0 ? 1 : -1) < -tol;
    if (all_out) return true;
  }
  return false;
}

// The triangle stays out of the tile: an edge has the tile's box (1x pixels) on its outer side.
bool TriangleMissesTile(const GpuPrim& p, int32_t tx, int32_t ty, int s, uint32_t margin) {
  const double x0 = static_cast<double>(tx) / s - margin - 1, x1 = static_cast<double>(tx + kTile) / s - margin + 1;
  const double y0 = static_cast<double>(ty) / s - 1, y1 = static_cast<double>(ty + kTile) / s + 1;
  const Point box[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  Point tri[3];
  Outline(p, tri);
  return SeparatedBy(tri, 3, box, 4);
}

bool SameReadState(const GpuPrim& a, const GpuPrim& b) {
  return a.prim == b.prim && a.tex0 == b.tex0 && a.clamp == b.clamp && a.tex1 == b.tex1 && a.alpha == b.alpha &&
         a.fix == b.fix && a.test == b.test && a.fbmsk == b.fbmsk && a.zmsk == b.zmsk && a.flags == b.flags;
}

void AddRect(std::vector<PixelRect>& rects, const PixelRect& r) {
  if (!rects.empty() && rects.back().Meets(r)) {
    PixelRect& last = rects.back();
    last = {std::min(last.x0, r.x0), std::min(last.y0, r.y0), std::max(last.x1, r.x1), std::max(last.y1, r.y1)};
    return;
  }
  rects.push_back(r);
}

class Planner {
 public:
  Planner(const std::vector<GpuPrim>& prims, const std::vector<const void*>& textures, int scale, uint32_t width,
          uint32_t height, uint32_t margin, const PlanSettings& settings, PlanStats* stats)
      : prims_(prims), textures_(textures), s_(scale), margin_(margin), settings_(settings), stats_(stats) {
    w_ = static_cast<int32_t>(scale * (width + 2 * margin));
    h_ = static_cast<int32_t>(scale * height);
    width_ = width;
    height_ = height;
  }

  std::vector<PlanOp> Run() {
    drects_ = {{0, 0, w_, h_}};  // the scratch is stale everywhere
    for (uint32_t i = 0; i < prims_.size(); ++i) Add(i);
    Flush();
    return std::move(ops_);
  }

 private:
  void Add(uint32_t i) {
    const GpuPrim& p = prims_[i];
    if (SelfCopy(p, width_, height_)) return;
    const PixelRect rect = PrimRect(p, s_, width_, height_, margin_);
    if (rect.Empty()) return;
    const bool textured = (p.prim & kPrimTme) != 0;
    stats_->textured += textured && !FrameRead(p);
    bool refreshed = false;
    if (!ReadsTarget(p)) {
      run_start_ = -1;
    } else {
      stats_->frame_reads += 1;
      const bool continues = settings_.read_runs && run_start_ >= 0 && SameReadState(p, prims_[run_start_]);
      if (!continues) {
        Refresh(ReadRect(p, s_, w_, h_, margin_));
        run_start_ = static_cast<int32_t>(i);
        refreshed = true;
      }
    }
    AddRect(drects_, rect);
    const void* texture = i < textures_.size() && textures_[i] ? textures_[i] : kWhite;
    if ((textured || !bound_) && texture != bound_) {
      Flush();
      bound_ = texture;
    }
    if (!dependency_ && seg_.size() <= kMaxDependencySegs) {
      for (const Seg& s : seg_) {
        if (s.rect.Meets(rect) && Overlap(prims_[s.prim], p)) {
          dependency_ = true;
          break;
        }
      }
    }
    seg_.push_back({i, rect, DepthMask(p.zpsm)});
    if (refreshed) Flush();
  }

  // The scratch follows the target before a new run of frame reads samples it. Pending
  // draws go out first: what they write must be in the copy.
  void Refresh(const PixelRect& read) {
    bool meets = !seg_.empty();
    for (const PixelRect& d : drects_) meets |= d.Meets(read);
    if (meets) Flush();
    PlanOp op{PlanOp::kRefresh};
    if (drects_.size() <= kMaxRefreshRects && !read.Empty()) {
      op.rects = drects_;
    } else if (!drects_.empty()) {
      PixelRect box = drects_[0];
      for (const PixelRect& d : drects_) {
        box = {std::min(box.x0, d.x0), std::min(box.y0, d.y0), std::max(box.x1, d.x1), std::max(box.y1, d.y1)};
      }
      op.rects = {box};
    }
    if (!op.rects.empty()) {
      ops_.push_back(std::move(op));
      stats_->barriers += 2;
    }
    drects_.clear();
    pending_.clear();
  }

  bool Overlap(const GpuPrim& a, const GpuPrim& b) const { return !settings_.batch || PrimsOverlap(a, b); }

  void Barrier() {
    ops_.push_back(PlanOp{PlanOp::kBarrier});
    stats_->barriers += 1;
    pending_.clear();
  }

  void Flush() {
    if (seg_.empty()) return;
    bool hazard = pending_.size() * seg_.size() > kMaxPendingChecks;
    for (size_t a = 0; a < seg_.size() && !hazard; ++a) {
      for (const Seg& b : pending_) {
        if (seg_[a].rect.Meets(b.rect) && Overlap(prims_[seg_[a].prim], prims_[b.prim])) {
          hazard = true;
          break;
        }
      }
    }
    if (hazard) Barrier();
    if (settings_.batch && (dependency_ || seg_.size() > settings_.one_by_one)) {
      ops_.push_back(Batched());
      stats_->dispatches += 1;
    } else {
      for (size_t k = 0; k < seg_.size(); ++k) {
        if (!settings_.batch && k > 0) Barrier();
        PlanOp op{PlanOp::kSingle};
        op.texture = bound_;
        op.segs = {seg_[k]};
        ops_.push_back(std::move(op));
        stats_->dispatches += 1;
      }
    }
    pending_.insert(pending_.end(), seg_.begin(), seg_.end());
    if (pending_.size() > kMaxPending) Barrier();
    seg_.clear();
    bound_ = nullptr;
    dependency_ = false;
  }

  // The tile list: per touched tile its entries in prim order, the tiles ordered for the
  // driver's threads (see BalancedOrder).
  PlanOp Batched() {
    PlanOp op{PlanOp::kBatched};
    op.texture = bound_;
    op.segs = seg_;
    const int32_t per_row = (w_ + kTile - 1) / kTile;
    std::vector<int32_t> order;
    std::vector<std::vector<uint32_t>> entries;  // per tile in `order`: seg indices
    std::vector<int32_t> slot(static_cast<size_t>(per_row) * ((h_ + kTile - 1) / kTile), -1);
    for (uint32_t k = 0; k < seg_.size(); ++k) {
      const Seg& sg = seg_[k];
      const GpuPrim& p = prims_[sg.prim];
      for (int32_t ty = sg.rect.y0 / kTile; ty <= (sg.rect.y1 - 1) / kTile; ++ty) {
        for (int32_t tx = sg.rect.x0 / kTile; tx <= (sg.rect.x1 - 1) / kTile; ++tx) {
          if (p.kind == 3 && TriangleMissesTile(p, tx * kTile, ty * kTile, s_, margin_)) continue;
          int32_t& at = slot[ty * per_row + tx];
          if (at < 0) {
            at = static_cast<int32_t>(order.size());
            order.push_back(ty * per_row + tx);
            entries.emplace_back();
          }
          entries[at].push_back(k);
        }
      }
    }
    std::vector<uint64_t> work(order.size(), 0);
    for (size_t t = 0; t < order.size(); ++t) {
      const int32_t x0 = order[t] % per_row * kTile, y0 = order[t] / per_row * kTile;
      for (uint32_t k : entries[t]) work[t] += TileWork(seg_[k].rect, x0, y0);
    }
    const std::vector<size_t> by_work = BalancedOrder(work, settings_.threads);

    op.tile_count = static_cast<uint32_t>(order.size());
    uint32_t next = op.tile_count;
    for (size_t t : by_work) {
      op.tiles.insert(op.tiles.end(), {static_cast<uint32_t>(order[t] % per_row * kTile),
                                       static_cast<uint32_t>(order[t] / per_row * kTile), next,
                                       static_cast<uint32_t>(entries[t].size())});
      next += static_cast<uint32_t>(entries[t].size());
    }
    for (size_t t : by_work) {
      for (uint32_t k : entries[t]) {
        const Seg& sg = seg_[k];
        op.tiles.insert(op.tiles.end(), {sg.prim, static_cast<uint32_t>(sg.rect.x0) | static_cast<uint32_t>(sg.rect.y0) << 16,
                                         static_cast<uint32_t>(sg.rect.x1) | static_cast<uint32_t>(sg.rect.y1) << 16,
                                         sg.depth_mask});
      }
    }
    return op;
  }

  const std::vector<GpuPrim>& prims_;
  const std::vector<const void*>& textures_;
  int s_;
  uint32_t margin_, width_, height_;
  int32_t w_, h_;
  PlanSettings settings_;
  PlanStats* stats_;
  std::vector<PlanOp> ops_;
  std::vector<Seg> seg_, pending_;
  std::vector<PixelRect> drects_;
  const void* bound_ = nullptr;
  bool dependency_ = false;
  int32_t run_start_ = -1;
};

}  // namespace

const void* const kWhite = &g_white;
const void* const kScratch = &g_scratch;

uint32_t DepthMask(uint32_t zpsm) { return zpsm == 0 ? 0xFFFFFFFF : zpsm == 1 ? 0xFFFFFF : 0xFFFF; }

std::vector<size_t> BalancedOrder(const std::vector<uint64_t>& work, uint32_t threads) {
  const size_t n = work.size();
  std::vector<size_t> order(n);
  for (size_t t = 0; t < n; ++t) order[t] = t;
  if (threads <= 1) return order;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return work[a] > work[b]; });
  const size_t runs = threads, per_run = n / runs;
  if (per_run == 0) return order;  // every workgroup goes out on its own: heaviest first
  // The heaviest runs x per_run tiles into the runs, each to the lightest run with room;
  // the lightest rest, which threads take one by one as they finish, at the end.
  std::vector<std::vector<size_t>> run(runs);
  std::vector<uint64_t> load(runs, 0);
  for (size_t k = 0; k < runs * per_run; ++k) {
    size_t best = runs;
    for (size_t r = 0; r < runs; ++r) {
      if (run[r].size() < per_run && (best == runs || load[r] < load[best])) best = r;
    }
    run[best].push_back(order[k]);
    load[best] += work[order[k]];
  }
  std::vector<size_t> out;
  out.reserve(n);
  for (const std::vector<size_t>& r : run) out.insert(out.end(), r.begin(), r.end());
  out.insert(out.end(), order.begin() + static_cast<std::ptrdiff_t>(runs * per_run), order.end());
  return out;
}

PixelRect PrimRect(const GpuPrim& p, int s, uint32_t width, uint32_t height, uint32_t margin) {
  const Bounds b = ScreenBounds(p);
  const int32_t w = static_cast<int32_t>(s * (width + 2 * margin)), h = static_cast<int32_t>(s * height);
  const double m = margin;
  return {std::max(0, static_cast<int32_t>(std::floor(s * (b.x0 + m))) - 1),
          std::max(0, static_cast<int32_t>(std::floor(s * static_cast<double>(b.y0))) - 1),
          std::min(w, static_cast<int32_t>(std::ceil(s * (b.x1 + m))) + s + 1),
          std::min(h, static_cast<int32_t>(std::ceil(s * static_cast<double>(b.y1))) + s + 1)};
}

bool ReadsCopyMargins(const GpuPrim& p) {
  return p.kind == 6 && p.texkind == 1 && p.frame_copy && (p.prim & kPrimTme) && p.stretched != 0;
}

bool PrimsOverlap(const GpuPrim& a, const GpuPrim& b) {
  Point pa[4], pb[4];
  const int na = Outline(a, pa), nb = Outline(b, pb);
  if (!na || !nb) return true;
  return !SeparatedBy(pa, na, pb, nb) && !SeparatedBy(pb, nb, pa, na);
}

std::vector<GpuPrim> WidenPrims(const std::vector<GpuPrim>& prims, uint32_t width, uint32_t margin) {
  std::vector<GpuPrim> wide = prims;
  const float w = static_cast<float>(width), m = static_cast<float>(margin);
  for (GpuPrim& p : wide) {
    if (p.kind != 6) continue;
    const int l = p.vertex[0][0] <= p.vertex[1][0] ? 0 : 1, r = 1 - l;
    const float xl = p.vertex[l][0], xr = p.vertex[r][0];
    // An edge of the frame the sprite and its scissor reach: the sprite goes on over that
    // side's margin (a copy of the frame shifted a few pixels reaches one edge only).
    const bool left = p.scissor[0] < 1 && xl <= 0;
    const bool right = p.scissor[2] >= static_cast<int32_t>(width) - 1 && xr >= w - 1;
    if (!left && !right) continue;
    // A picture of the frame keeps each texel where it was: its texture coordinates go on at
    // the same rate over the margins. So does every texture of a sprite that reaches one
    // edge, whose part in the frame stays as drawn; one spanning the frame (a vignette) is
    // stretched over the margins with it.
    const bool picture = p.texkind == 2 || (p.texkind == 1 && p.frame_copy);
    if ((picture || !left || !right) && xl < xr) {
      const float ul = p.vertex[l][2], ur = p.vertex[r][2], rate = (ur - ul) / (xr - xl);
      if (left) p.vertex[l][2] = ul + rate * (-m - xl);
      if (right) p.vertex[r][2] = ur + rate * (w + m - xr);
    }
    if (left) {
      p.vertex[l][0] = -m;
      p.scissor[0] = -static_cast<int32_t>(margin);
      p.stretched |= kStretchedLeft;
    }
    if (right) {
      p.vertex[r][0] = w + m;
      p.scissor[2] = static_cast<int32_t>(width + margin) - 1;
      p.stretched |= kStretchedRight;
    }
  }
  return wide;
}

std::vector<PlanOp> PlanReplay(const std::vector<GpuPrim>& prims, const std::vector<const void*>& textures, int scale,
                               uint32_t width, uint32_t height, uint32_t margin, const PlanSettings& settings,
                               PlanStats* stats) {
  PlanStats ignored;
  return Planner(prims, textures, scale, width, height, margin, settings, stats ? stats : &ignored).Run();
}

}  // namespace mrvfx
