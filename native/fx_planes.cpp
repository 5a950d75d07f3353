// The ownership GS's planes for the composite: which frame pixels show native geometry,
// and inside the boxes of deferred effect draws, the frame as it was without them.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "host/mrvprof.h"
#include "native/fx_internal.h"
#include "native/gs_memory.h"
#include "native/mrvnative.h"
#include "native/texture_decode.h"
#include "platform/gs/gs_interface.h"

namespace mrvfx {

ParallelGS::GSInterface* OwnGs();
const std::vector<Box>* OverlayBoxes(uint32_t fbp);
const std::vector<Box>* VetoBoxes(uint32_t fbp, uint32_t* vsync);

namespace {

namespace gs = ps2host::gs;

uint32_t MarkerMask(uint32_t psm) { return psm == gs::kPsmCt16 || psm == gs::kPsmCt16S ? 0xF8F8F8 : 0xFFFFFF; }

bool IsMarker(uint32_t pixel, uint32_t mask) {
  return (pixel & mask) == (kMarker & mask) || (pixel & mask) == (kMarkerFog & mask);
}

// The ownership GS's memory of the moment the composite's frame comes from (PreVram): as it
// was when fbp's post effect began, when the effect is replayed from there; else as it is
// now. *after_effect says whether a post effect has been drawn into it since.
const uint8_t* PlaneMemory(uint32_t fbp, bool* after_effect) {
  const auto pf = g_post.find(fbp);
  const bool effect = pf != g_post.end() && pf->second.valid;
  OwnSync();
  if (effect && pf->second.snapshotted && !pf->second.refused) {
    const auto s = g_snap.find(fbp);
    if (s != g_snap.end() && s->second->own.size() == kGsBytes) {
      *after_effect = false;
      return s->second->own.data();
    }
  }
  *after_effect = effect;
  mrvprof::Scope timer(mrvprof::kOwnRead);
  OwnGs()->flush();
  return static_cast<const uint8_t*>(OwnGs()->map_vram_read(0, kGsBytes));
}

// Marks [floor(x0) - 1, ceil(x1) + 2) x [floor(y0) - 1, ceil(y1) + 2) inside the frame.
PixelBox Mark(std::vector<uint8_t>& plane, uint32_t width, uint32_t height, const Box& b) {
  // A box off the frame (a draw beside it) marks nothing.
  const int32_t x0 = std::clamp(static_cast<int32_t>(std::floor(b.x0)) - 1, 0, static_cast<int32_t>(width));
  const int32_t y0 = std::clamp(static_cast<int32_t>(std::floor(b.y0)) - 1, 0, static_cast<int32_t>(height));
  const int32_t x1 = std::min(static_cast<int32_t>(width), static_cast<int32_t>(std::ceil(b.x1)) + 2);
  const int32_t y1 = std::min(static_cast<int32_t>(height), static_cast<int32_t>(std::ceil(b.y1)) + 2);
  for (int32_t y = y0; y < y1; ++y) std::fill(plane.begin() + y * width + x0, plane.begin() + y * width + std::max(x0, x1), 1);
  return {x0, y0, x1, y1};
}

}  // namespace

uint32_t GsPixel(const uint8_t* mem, uint32_t fbp, uint32_t fbw, uint32_t psm, uint32_t x, uint32_t y) {
  return ColourAt(mem, mrvnative::RowAddress(psm, fbp, fbw), x, y);
}

uint32_t GsDepth(const uint8_t* mem, uint32_t zbp, uint32_t fbw, uint32_t zpsm, uint32_t x, uint32_t y) {
  return DepthAt(mem, DepthAddress(zbp, fbw, zpsm), x, y);
}

void FrameColours(const uint8_t* mem, const Surface& s, uint32_t y0, uint32_t y1, uint32_t* out) {
  if (mrvnative::DecodeFrameRows(mem, s.fbp, s.fbw, s.psm, s.width, y0, y1, out)) return;
  const mrvnative::RowAddress frame(s.psm, s.fbp, s.fbw);
  for (uint32_t y = y0; y < y1; ++y) {
    for (uint32_t x = 0; x < s.width; ++x) *out++ = ColourAt(mem, frame, x, y);
  }
}

void FrameDepths(const uint8_t* mem, const Surface& s, uint32_t y0, uint32_t y1, uint32_t* out) {
  if (mrvnative::DecodeDepthRows(mem, s.zbp, s.fbw, s.zpsm, s.width, y0, y1, out)) return;
  const mrvnative::RowAddress zbuf = DepthAddress(s.zbp, s.fbw, s.zpsm);
  for (uint32_t y = y0; y < y1; ++y) {
    for (uint32_t x = 0; x < s.width; ++x) *out++ = DepthAt(mem, zbuf, x, y);
  }
}

bool OwnerPlaneOn() { return OwnOn(); }

bool OwnerPlane(const Surface& s, std::vector<uint32_t>& plane, bool* after_effect) {
  if (!OwnOn()) return false;
  bool after = false;
  const uint8_t* mem = PlaneMemory(s.fbp, &after);
  if (after_effect) *after_effect = after;
  const size_t at = plane.size();
  plane.resize(at + size_t{s.width} * s.height);
  uint32_t* out = plane.data() + at;
  if (!mem) return true;
  const uint32_t mask = MarkerMask(s.psm);
  mrvnative::ParallelRows(s.height, [&](uint32_t y0, uint32_t y1) {
    // The rows' colours decoded in place, then each replaced by whether it is the marker.
    uint32_t* rows = out + size_t{y0} * s.width;
    FrameColours(mem, s, y0, y1, rows);
    for (size_t i = 0; i < size_t{y1 - y0} * s.width; ++i) rows[i] = IsMarker(rows[i], mask) ? kOwnerNative : 0;
  });
  // Pixels of draws that read memory copied within the GS this vsync are the GS's own.
  const auto fr = g_fr_tris.find(s.fbp);
  if (fr == g_fr_tris.end() || g_frame - fr->second.vsync > 4) return true;
  for (const auto& t : fr->second.tris) {
    const float ax = t[0], ay = t[1], bx = t[2], by = t[3], cx = t[4], cy = t[5];
    const float area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    if (std::fabs(area) < 1e-6f) continue;
    const float sign = area > 0 ? 1.0f : -1.0f;
    const int32_t ys = std::max(0, static_cast<int32_t>(std::floor(std::min({ay, by, cy}))));
    const int32_t ye = std::min(static_cast<int32_t>(std::ceil(std::max({ay, by, cy}))), static_cast<int32_t>(s.height) - 1);
    const int32_t xs = std::max(0, static_cast<int32_t>(std::floor(std::min({ax, bx, cx}))));
    const int32_t xe = std::min(static_cast<int32_t>(std::ceil(std::max({ax, bx, cx}))), static_cast<int32_t>(s.width) - 1);
    for (int32_t y = ys; y <= ye; ++y) {
      for (int32_t x = xs; x <= xe; ++x) {
        const float px = x + 0.5f, py = y + 0.5f;
        const float e0 = ((bx - ax) * (py - ay) - (by - ay) * (px - ax)) * sign;
        const float e1 = ((cx - bx) * (py - by) - (cy - by) * (px - bx)) * sign;
        const float e2 = ((ax - cx) * (py - cy) - (ay - cy) * (px - cx)) * sign;
        if (e0 >= 0 && e1 >= 0 && e2 >= 0) out[static_cast<size_t>(y) * s.width + x] = 0;
      }
    }
  }
  return true;
}

PixelBox OverlayColour(const Surface& s, std::vector<uint32_t>& planes) {
  const PostFrame* ov = OverlayOf(s.fbp);
  const size_t n = size_t{s.width} * s.height;
  if (!ov || !OwnOn() || planes.size() < n || n == 0) return {};
  bool after_effect = false;
  const uint8_t* mem = PlaneMemory(s.fbp, &after_effect);
  if (!mem) return {};
  const std::vector<Box>* boxes = OverlayBoxes(s.fbp);
  uint32_t veto_vsync = 0xFFFFFFFF;
  const std::vector<Box>* veto = VetoBoxes(s.fbp, &veto_vsync);
  static const bool ovlog = std::getenv("MRV_FX_OVLOG") != nullptr;
  static uint64_t calls = 0;
  if (ovlog && calls++ % 120 == 0) {
    Log("overlay fbp %#x frame %u: %zu prims, %zu boxes, %zu veto (veto frame %u)", s.fbp, ov->vsync, ov->prims.size(),
        boxes ? boxes->size() : 0, veto ? veto->size() : 0, veto_vsync);
  }
  std::vector<uint8_t> vetoed(n, 0), marked(n, 0);
  if (veto && veto_vsync == ov->vsync) {
    for (const Box& b : *veto) Mark(vetoed, s.width, s.height, b);
  }
  PixelBox u{INT32_MAX, INT32_MAX, 0, 0};
  if (boxes) {
    for (const Box& b : *boxes) {
      const PixelBox r = Mark(marked, s.width, s.height, b);
      if (r.Empty()) continue;
      u = {std::min(u.x0, r.x0), std::min(u.y0, r.y0), std::max(u.x1, r.x1), std::max(u.y1, r.y1)};
    }
  }
  if (u.Empty()) return {};
  const uint32_t mask = MarkerMask(s.psm);
  uint32_t* colour = planes.data();
  uint32_t* depth = planes.size() >= 2 * n ? planes.data() + n : nullptr;
  uint32_t* owner = planes.size() >= 3 * n ? planes.data() + 2 * n : nullptr;
  // Per row, the first and last column marked: a row belongs to one worker, and the box of
  // the marks (often none) bounds the blocks the restore pass after the replay walks.
  std::vector<int32_t> held_x0(s.height, INT32_MAX), held_x1(s.height, 0);
  const bool depths_wanted = depth && !after_effect;
  mrvnative::ParallelRows(static_cast<uint32_t>(u.y1 - u.y0), [&](uint32_t r0, uint32_t r1) {
    std::vector<uint32_t> colours(s.width), depths(s.width);
    for (uint32_t y = u.y0 + r0; y < u.y0 + r1; ++y) {
      FrameColours(mem, s, y, y + 1, colours.data());
      if (depths_wanted) FrameDepths(mem, s, y, y + 1, depths.data());
      for (uint32_t x = u.x0; x < static_cast<uint32_t>(u.x1); ++x) {
        const size_t i = size_t{y} * s.width + x;
        if (!marked[i]) continue;
        // After a (refused) post effect the ownership GS's colours are no longer the frame
        // without the deferred draws: the main GS's colour, which holds them, stays.
        const uint32_t px = colours[x];
        if (!after_effect && !IsMarker(px, mask) && !vetoed[i]) {
          colour[i] = px;
        } else if (owner) {
          owner[i] |= kOwnerHoldsEffects;
          held_x0[y] = std::min(held_x0[y], static_cast<int32_t>(x));
          held_x1[y] = static_cast<int32_t>(x) + 1;
        }
        if (depths_wanted) depth[i] = depths[x];
      }
    }
  });
  PixelBox held{INT32_MAX, INT32_MAX, 0, 0};
  for (int32_t y = u.y0; y < u.y1; ++y) {
    if (held_x1[y] == 0) continue;
    held = {std::min(held.x0, held_x0[y]), std::min(held.y0, y), std::max(held.x1, held_x1[y]), y + 1};
  }
  return held.Empty() ? PixelBox{} : held;
}

}  // namespace mrvfx
