// Post-effect recording: the post phases of frames the native renderer drew into, the
// deferred effect draws next to native geometry and their veto boxes, each draw as a
// GpuPrim with its texture; refusals with their reasons, the pre-effect snapshots, the
// queries of the composite and the per-vsync bookkeeping.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <tuple>

#include "config/mrvcfg.h"
#include "native/fx_internal.h"
#include "native/fx_plan.h"
#include "native/gs_psm.h"
#include "native/mrvnative.h"
#include "native/native_gpu.h"
#include "platform/gs/gs_interface.h"

namespace mrvfx {

// Post-effect state per frame base page. NativeFbp creates or resets an entry for each frame the
// native renderer draws into, StartPhase begins recording into it, and Vsync turns an active phase
// into a valid one that the composite queries.
std::map<uint32_t, PostFrame> g_post;
// Pre-effect copies of GS memory per frame base page. TakeSnapshots fills them, keeping at most
// kMaxSnapshots, and Vsync drops any whose phase is more than one vsync old.
std::map<uint32_t, std::shared_ptr<SnapVram>> g_snap;

namespace {

namespace gs = ps2host::gs;

// Record refuses the list once it already holds this many prims.
constexpr size_t kMaxPostPrims = 32768;
// Counts only cache misses: 24 fresh 1024 x 1024 decodes (25,165,824 texels) fit exactly, and a
// 25th refuses the list.
constexpr uint64_t kDecodeBudget = 0x1800000;  // texels per list
// Past this size the whole cache is cleared, not just its oldest entries.
constexpr size_t kMaxTexCache = 256;
// Once a box list reaches this size, AddBox grows its last box instead of appending, so the list
// never gets longer.
constexpr size_t kMaxBoxes = 4096;
// TakeSnapshots drops g_rt_read entries older than this, so a target unread for that long counts
// as a first read again.
constexpr uint32_t kRtReadVsyncs = 120;
constexpr uint32_t kStatsPeriod = 600;  // the renderer's vsyncs between the statistics lines
// TakeSnapshots evicts before filling a new entry, so at most this many copies exist after it
// runs.
constexpr size_t kMaxSnapshots = 4;  // 8 MiB each
// The 64 x 64 tiles a list's replay may go over at the internal scale: planning and
// dispatch cost grow with them (a tile list of 16 bytes an entry), so a list past this
// many is refused (about 210 full-screen draws at scale 8, 3100 at scale 2).
constexpr uint64_t kMaxReplayTiles = uint64_t{1} << 20;
// Tile side used by ReplayTiles; it must agree with the tile count behind kMaxReplayTiles.
constexpr uint32_t kTile = 64;
constexpr uint32_t kWideMargin = 86;  // 1x pixels each side of a 512-wide frame in 16:9
// ReplayTiles measures against this height rather than the real one, so its count is an upper
// bound.
constexpr uint32_t kMaxFrameHeight = 2048;

// Deferred effect draws per frame base page for the current vsync; Defer replaces a stale entry
// with a fresh one on its first draw of a new vsync.
std::map<uint32_t, PostFrame> g_ov;
// Merged boxes of the deferred draws, cleared together with g_ov; MeetsDeferred and OverlayBoxes
// read them.
std::map<uint32_t, std::vector<Box>> g_ov_box;
// Boxes of draws that must keep the main GS's colour. vsync says which frame the boxes belong to
// and stays 0xFFFFFFFF until the first Veto.
struct VetoList {
  uint32_t vsync = 0xFFFFFFFF;
  std::vector<Box> boxes;
};
std::map<uint32_t, VetoList> g_ov_veto;
// A first read refuses the post list, and the entry then makes TakeSnapshots copy that target from
// then on.
std::map<uint32_t, uint32_t> g_rt_read;  // render targets read by post phases: vsync of the last read

// Cache key: TEX0 without its top three bits, TEXA, and a content hash that also takes in the CLUT
// hash for indexed formats.
struct TexKey {
  uint64_t tex0, texa, hash;
  bool operator<(const TexKey& o) const {
    return std::tie(tex0, texa, hash) < std::tie(o.tex0, o.texa, o.hash);
  }
};
// Decoded mirror textures, shared by lists through shared_ptr, so clearing the cache does not free
// a texture a list still holds.
std::map<TexKey, std::shared_ptr<Tex>> g_tex_cache;

// Totals reported by Vsync every kStatsPeriod vsyncs, and reset only by ResetRecord.
uint64_t g_npost_frames = 0, g_ncancel = 0, g_nbad = 0, g_ndefer = 0;
// Indexed by the counter argument of Defer's veto lambda; -1 counts nothing.
uint64_t g_nrefuse[4] = {};  // not rewritable, point/line, texture, record
// Limits the "defer: not recorded" log to the first five cases unless tracing is on.
uint64_t g_nrecord_logged = 0;

// Keys and Tex::tex0 keep the low 61 bits, so two TEX0 values that differ only above them share an
// entry.
constexpr uint64_t kTex0Bits = (uint64_t{1} << 61) - 1;

// Calls f(page) for every page base whose frame range the block range overlaps.
template <class F>
void ForFramesOverlapping(const BlockRange& t, const std::bitset<kPages>& set, F&& f) {
  // A frame that starts up to kFrameBlocks before the range can still reach into it, so the search
  // begins that far back, clamped at page 0; hi rounds the range end up to a page.
  const uint32_t lo = t.first >= kFrameBlocks ? (t.first - kFrameBlocks) / kBlocksPerPage : 0;
  const uint32_t hi = std::min(kPages, (t.end + kBlocksPerPage - 1) / kBlocksPerPage);
  for (uint32_t page = lo; page < hi; ++page) {
    // f runs only for pages in the set whose frame extent really overlaps the range.
    if (set.test(page) && t.OverlapsFrame(page)) f(page);
  }
}

// The palettized formats; only these get CLUT pages copied into a snapshot.
bool IsIndexed(uint32_t psm) {
  return psm == gs::kPsmT8 || psm == gs::kPsmT4 || psm == gs::kPsmT8H || psm == gs::kPsmT4HL || psm == gs::kPsmT4HH;
}

// Re-read when the settings change, as the edge setting is: a switch from the menu or a
// test takes effect at the next draw.
bool DeferOn() {
  // Cached in statics and re-read only when the configuration version changes.
  static uint32_t version = 0;
  static bool on = true;
  if (version != mrvcfg::Version()) {
    version = mrvcfg::Version();
    const std::string v = mrvcfg::Get("debug.fx_defer");
    // An empty value or any nonzero number turns deferral on; base 0 also accepts hex and octal
    // spellings.
    on = v.empty() || std::strtol(v.c_str(), nullptr, 0) != 0;
  }
  return on;
}

bool EdgeFx() {
  static uint32_t version = 0;
  static bool on = true;
  if (version != mrvcfg::Version()) {
    version = mrvcfg::Version();
    // On unless the value starts with '0' (rfind at position 0 is a prefix test); an empty value
    // leaves it on.
    on = mrvcfg::Get("renderer.native_edge_fx").rfind('0', 0) != 0;
  }
  return on;
}

bool Near(const Box& a, const Box& b) {
  // Boxes overlap or have a gap of at most 2 pixels on both axes. For example a.x1 = 10 and b.x0 =
  // 12 is near, but b.x0 = 12.5 is not.
  return b.x0 <= a.x1 + 2 && a.x0 <= b.x1 + 2 && b.y0 <= a.y1 + 2 && a.y0 <= b.y1 + 2;
}

// Boxes of neighbouring draws merge, so a run of adjacent effect draws yields few boxes.
void AddBox(std::vector<Box>& boxes, const Box& b) {
  // Only the last box is compared, so neighbours that are not consecutive stay as separate boxes.
  if (!boxes.empty() && (Near(boxes.back(), b) || boxes.size() >= kMaxBoxes)) {
    Box& last = boxes.back();
    // The merged box is the bounding box of both, so it can cover pixels neither box had.
    last = {std::min(last.x0, b.x0), std::min(last.y0, b.y0), std::max(last.x1, b.x1), std::max(last.y1, b.y1)};
    return;
  }
  boxes.push_back(b);
}

void Veto(uint32_t fbp, int n) {
  // operator[] creates the entry on the first veto for this frame base page.
  VetoList& v = g_ov_veto[fbp];
  // Boxes left from an earlier vsync are dropped at this vsync's first veto.
  if (v.vsync != g_frame) {
    v.boxes.clear();
    v.vsync = g_frame;
  }
  // The box of the n queued vertices, taken relative to the context's XYOFFSET.
  AddBox(v.boxes, VertexBox(g.queue, n, g.Ctx(reg::kXyOffset)));
}

// b lies on or beside a draw deferred earlier in this frame.
bool MeetsDeferred(uint32_t fbp, const Box& b) {
  const auto ov = g_ov.find(fbp);
  // Only draws deferred during this vsync count, and only if at least one was recorded.
  if (ov == g_ov.end() || ov->second.vsync != g_frame || ov->second.prims.empty()) return false;
  const auto boxes = g_ov_box.find(fbp);
  if (boxes == g_ov_box.end()) return false;
  for (const Box& d : boxes->second) {
    if (Near(d, b)) return true;
  }
  return false;
}

// The first reason wins and later refusals keep it. Deferred lists pass count = false, so g_nbad
// counts only refused post phases.
void RefuseList(PostFrame& pf, const char* reason, bool count) {
  if (pf.refused) return;
  pf.refused = true;
  pf.reason = reason;
  if (count) g_nbad += 1;
}

// Turns queued GS vertices into a GpuPrim in frame pixels, copying the current context's registers
// that the replay shader needs.
GpuPrim MakePrim(const Vtx* v, int n, uint32_t kind) {
  GpuPrim p{};
  const uint64_t prim = g.reg[reg::kPrim];
  const uint64_t off = g.Ctx(reg::kXyOffset), alpha = g.Ctx(reg::kAlpha), zbuf = g.Ctx(reg::kZbuf);
  const uint64_t scissor = g.Ctx(reg::kScissor), tex0 = g.Ctx(reg::kTex0);
  // XYOFFSET's two 16-bit fields, in the same sixteenths of a pixel as vertex x and y.
  const int32_t ofx = static_cast<int32_t>(Bits(off, 0, 16)), ofy = static_cast<int32_t>(Bits(off, 32, 16));
  const bool fst = prim & kPrimFst;
  // At most three vertices are read; a sprite fills two.
  for (int i = 0; i < n && i < 3; ++i) {
    // The offset is subtracted and the result divided by 16. For example, x = 0x8100 with ofx =
    // 0x8000 gives 256 / 16 = 16.0 pixels.
    p.vertex[i][0] = static_cast<float>(static_cast<int32_t>(v[i].x) - ofx) / 16.0f;
    p.vertex[i][1] = static_cast<float>(static_cast<int32_t>(v[i].y) - ofy) / 16.0f;
    // With FST set, u and v are in sixteenths of a texel and become texels; otherwise s and t stay
    // as they are, to be divided by q.
    p.vertex[i][2] = fst ? v[i].u / 16.0f : v[i].s;
    p.vertex[i][3] = fst ? v[i].v / 16.0f : v[i].t;
    // The RGBA word unpacked from its low byte upward, each channel as 0 to 255.
    for (int c = 0; c < 4; ++c) p.colour[i][c] = static_cast<float>((v[i].rgba >> (8 * c)) & 0xFF);
    p.q[i] = v[i].q;
    p.fog[i] = v[i].fog;
    p.z[i] = v[i].z;
  }
  p.fogcol = static_cast<uint32_t>(g.reg[reg::kFogCol] & 0xFFFFFF);
  p.kind = kind;
  // Only the low 11 bits of PRIM are kept.
  p.prim = static_cast<uint32_t>(prim & 0x7FF);
  p.tex0 = tex0;
  p.clamp = g.Ctx(reg::kClamp);
  p.tex1 = static_cast<uint32_t>(g.Ctx(reg::kTex1));
  p.tex1_k = static_cast<uint32_t>(g.Ctx(reg::kTex1) >> 32);
  p.alpha = static_cast<uint32_t>(alpha);
  p.fix = static_cast<uint32_t>(alpha >> 32);
  p.test = static_cast<uint32_t>(g.Ctx(reg::kTest));
  p.fbmsk = static_cast<uint32_t>(g.Ctx(reg::kFrame) >> 32);
  p.zmsk = Bits(zbuf, 32, 1);
  // Bit 0 is FBA, bit 1 PABE, bit 2 COLCLAMP.
  p.flags = Bits(g.Ctx(reg::kFba), 0, 1) | Bits(g.reg[reg::kPabe], 0, 1) << 1 | Bits(g.reg[reg::kColClamp], 0, 1) << 2;
  p.zpsm = Bits(zbuf, 24, 4);
  // Four 11-bit fields taken from bits 0, 32, 16 and 48, in that order.
  p.scissor[0] = static_cast<int32_t>(Bits(scissor, 0, 11));
  p.scissor[1] = static_cast<int32_t>(Bits(scissor, 32, 11));
  p.scissor[2] = static_cast<int32_t>(Bits(scissor, 16, 11));
  p.scissor[3] = static_cast<int32_t>(Bits(scissor, 48, 11));
  // The log2 width and height from TEX0, capped at 10 so a side is at most 1024; a field of 8
  // gives 256.
  p.texw = 1u << std::min(Bits(tex0, 26, 4), 10u);
  p.texh = 1u << std::min(Bits(tex0, 30, 4), 10u);
  p.w = kScreenW;
  p.h = kScreenH;
  return p;
}

// The CLUT of an indexed texture decoded from the pre-effect copy comes from the mirror
// (nothing was uploaded since the phase began) unless the copy holds those pages itself.
void CopyClutPages(uint32_t fbp, uint64_t tex0) {
  // Only indexed textures have a CLUT to copy.
  if (!IsIndexed(Bits(tex0, 20, 6))) return;
  const auto it = g_snap.find(fbp);
  // Needs a complete pre-effect copy of GS memory.
  if (it == g_snap.end() || it->second->main.size() != kGsBytes) return;
  SnapVram& s = *it->second;
  const uint8_t* mirror = mrvnative::MirrorData();
  // The CLUT base (14 bits at bit 37) in blocks becomes a page. That page and the next, both
  // wrapped modulo kPages, are filled, so a CLUT that crosses a page end is covered.
  const uint32_t first = Bits(tex0, 37, 14) / kBlocksPerPage;
  for (uint32_t page : {first & (kPages - 1), (first + 1) & (kPages - 1)}) {
    // Pages the copy took from GS memory are kept; the mirror fills only the pages it lacks.
    if (s.main_pages.test(page)) continue;
    std::memcpy(s.main.data() + size_t{page} * kPageBytes, mirror + size_t{page} * kPageBytes, kPageBytes);
    s.main_pages.set(page);
  }
}

// The tiles the replay may dispatch for p: its rectangle at the scale in the largest
// target the frame can have, as a sprite reaching an edge is widened over its margin.
uint64_t ReplayTiles(const GpuPrim& p, const PostFrame& pf) {
  const int s = mrvnative::ScaleSetting();
  // A 512-wide frame gets kWideMargin on each side, as the composite's widened target does.
  const uint32_t width = pf.fbw * 64, margin = width == 512 ? kWideMargin : 0;
  const std::vector<GpuPrim> wide = WidenPrims({p}, width, margin);
  const PixelRect r = PrimRect(wide[0], s, width, kMaxFrameHeight, margin);
  if (r.Empty()) return 0;
  // Tiles spanned, counting both ends. For example, x0 = 10 and x1 = 130 give 129/64 - 10/64 + 1 =
  // 3 columns.
  const uint64_t across = (r.x1 - 1) / kTile - r.x0 / kTile + 1, down = (r.y1 - 1) / kTile - r.y0 / kTile + 1;
  return across * down;
}

// Where the texture of a recorded draw comes from; false when the list was refused.
bool RecordTexture(PostFrame& pf, uint32_t fbp, bool deferred, GpuPrim& p, std::shared_ptr<Tex>* tex) {
  const uint64_t tex0 = p.tex0, texa = g.reg[reg::kTexA];
  const BlockRange t = TextureBlocks(tex0);
  const uint32_t psm = Bits(tex0, 20, 6);
  // The texture is the frame itself (same base, psm 0 or 1, same width): it is read from the
  // scratch copy and nothing is decoded.
  if (Bits(tex0, 0, 14) == fbp * kBlocksPerPage && (psm & 0x3E) == 0 && Bits(tex0, 14, 6) == pf.fbw) {
    p.texkind = 2;
    return true;
  }
  if (t.OverlapsFrame(pf.zbp)) {
    RefuseList(pf, "Z buffer read as a texture", !deferred);
    return false;
  }
  bool after = false;
  // The GS drew into an overlapped frame after the phase began, so neither the mirror nor the
  // snapshot holds that content.
  ForFramesOverlapping(t, pf.drawn_after, [&](uint32_t) { after = true; });
  if (after) {
    RefuseList(pf, "texture rendered by the GS after the effect started", !deferred);
    return false;
  }
  bool hit = false, first_read = false;
  // Only post phases track reads of GS-rendered targets. A first read refuses the list, because no
  // snapshot holds that target yet; a repeated read (hit) can use the snapshot.
  if (!deferred) {
    ForFramesOverlapping(t, g_rendered, [&](uint32_t f) {
      const auto [it, added] = g_rt_read.insert({f, g_frame});
      it->second = g_frame;
      first_read |= added;
      hit |= !added;
    });
    if (first_read) {
      RefuseList(pf, "render target read first time (snapshotted from now on)", true);
      return false;
    }
  }
  p.texkind = 1;
  p.frame_copy = CopyOfFrame(t, fbp);
  // A repeated read whose texture has not changed since the phase began is decoded later from the
  // pre-effect copy; pending marks it. There is one Tex per TEX0/TEXA pair per list.
  if (hit && pf.gen >= mrvnative::TextureGen(tex0)) {
    std::shared_ptr<Tex>& s = pf.snap_tex[{tex0 & kTex0Bits, texa}];
    if (!s) {
      s = std::make_shared<Tex>();
      s->width = p.texw;
      s->height = p.texh;
      s->tex0 = tex0 & kTex0Bits;
      s->texa = texa;
      s->pending = true;
      // The palette goes into the copy now, while the mirror still matches the phase's start.
      CopyClutPages(fbp, tex0);
    }
    *tex = s;
    return true;
  }
  if (g_tex_cache.size() > kMaxTexCache) g_tex_cache.clear();
  uint64_t hash = mrvnative::TextureHash(tex0);
  // Indexed data with another palette gets its own cache entry.
  if (psm > 18) hash ^= 31 * mrvnative::ClutHash();
  std::shared_ptr<Tex>& c = g_tex_cache[{tex0 & kTex0Bits, texa, hash}];
  if (!c) {
    pf.decoded += uint64_t{p.texw} * p.texh;
    if (pf.decoded > kDecodeBudget) {
      // Removes the empty placeholder that operator[] just inserted.
      g_tex_cache.erase({tex0 & kTex0Bits, texa, hash});
      RefuseList(pf, "too many texture decodes", !deferred);
      return false;
    }
    c = std::make_shared<Tex>();
    c->pixels = mrvnative::DecodeMirrorTexture(tex0, texa, &c->width, &c->height);
    c->tex0 = tex0 & kTex0Bits;
    c->texa = texa;
  }
  *tex = c;
  return true;
}

// A texture the deferred draw may read without the ownership GS missing what it shows.
bool TextureSafe(uint32_t fbp, uint32_t prim, uint64_t frame, uint64_t zbuf) {
  const uint64_t tex0 = g.Ctx(reg::kTex0);
  const BlockRange t = TextureBlocks(tex0);
  if (t.OverlapsFrame(Bits(zbuf, 0, 9))) return false;
  // FBW values 0 and 1 both count as 1.
  const uint32_t fbw = Bits(frame, 16, 6) < 2 ? 1 : Bits(frame, 16, 6);
  const uint32_t psm = Bits(tex0, 20, 6);
  const bool self = Bits(tex0, 0, 14) == fbp * kBlocksPerPage && (psm & 0x3E) == 0 && Bits(tex0, 14, 6) == fbw;
  // Triangles that read their own frame are allowed when edge effects are on.
  if (self && prim >= 3 && prim <= 5 && EdgeFx()) return true;
  bool safe = true;
  ForFramesOverlapping(t, g_rendered, [&](uint32_t f) {
    if (f == fbp || g_rt_gen[f] >= mrvnative::PageGen(f)) safe = false;
  });
  return safe;
}

}  // namespace

void Refuse(PostFrame& pf, const char* reason) { RefuseList(pf, reason, true); }

// True while any frame is inside an unfinished post phase.
bool AnyActive() {
  return std::any_of(g_post.begin(), g_post.end(), [](const auto& e) { return e.second.active; });
}

// Appends one draw to the list, or refuses the list. Points and lines are rewritten into sprites
// and triangles first, so the replay only ever sees kinds 3 and 6.
void Record(PostFrame& pf, uint32_t fbp, const Vtx* v, int n, uint32_t prim, bool deferred) {
  if (pf.refused) return;
  if (pf.prims.size() >= kMaxPostPrims) {
    RefuseList(pf, "more than 32768 post draws", !deferred);
    return;
  }
  switch (prim) {
    // 8 sixteenths on each side make a square one pixel wide centred on the point.
    case 0: {  // a point: a one-pixel sprite around it
      Vtx s[2] = {v[0], v[0]};
      s[0].x -= 8, s[0].y -= 8;
      s[1].x += 8, s[1].y += 8;
      Record(pf, fbp, s, 2, 6, deferred);
      return;
    }
    case 1:
    case 2: {  // a line: two triangles one pixel wide along it
      const int32_t dx = std::abs(static_cast<int32_t>(v[0].x - v[1].x));
      const int32_t dy = std::abs(static_cast<int32_t>(v[0].y - v[1].y));
      // The width goes across the main direction: a steep line (dx < dy) is widened in x, any
      // other in y, by half a pixel on each side.
      const uint32_t ox = dx < dy ? 8 : 0, oy = dx < dy ? 0 : 8;
      auto moved = [](Vtx a, uint32_t x, uint32_t y, int sign) {
        a.x += sign * x;
        a.y += sign * y;
        return a;
      };
      // t0 and t1 split the quad v0-, v0+, v1-, v1+ along the diagonal from v0+ to v1-.
      const Vtx t0[3] = {moved(v[0], ox, oy, -1), moved(v[0], ox, oy, 1), moved(v[1], ox, oy, -1)};
      const Vtx t1[3] = {moved(v[1], ox, oy, -1), moved(v[0], ox, oy, 1), moved(v[1], ox, oy, 1)};
      Record(pf, fbp, t0, 3, 3, deferred);
      Record(pf, fbp, t1, 3, 3, deferred);
      return;
    }
    default:
      break;
  }
  // Sprites are kind 6; everything else, strips and fans included, is recorded as one triangle per
  // call.
  GpuPrim p = MakePrim(v, n, prim == 6 ? 6 : 3);
  // Tiles are counted before the texture is resolved; a refusal from either check ends the list.
  pf.tiles += ReplayTiles(p, pf);
  if (pf.tiles > kMaxReplayTiles) {
    RefuseList(pf, "too many tiles to replay", !deferred);
    return;
  }
  std::shared_ptr<Tex> tex;
  // Untextured draws push a null texture, which keeps prims and prim_tex index-aligned.
  if ((g.reg[reg::kPrim] & kPrimTme) && !RecordTexture(pf, fbp, deferred, p, &tex)) return;
  pf.prims.push_back(p);
  pf.prim_tex.push_back(std::move(tex));
}

void StartPhase(PostFrame& pf, uint32_t path, const Vtx* v, int n, uint32_t prim) {
  const uint64_t frame = g.Ctx(reg::kFrame), zbuf = g.Ctx(reg::kZbuf);
  pf.active = true;
  // Every recorded field is reset here, because an entry is reused across phases of the same frame
  // base page.
  pf.valid = pf.refused = pf.snapshotted = false;
  pf.reason.clear();
  pf.prims.clear();
  pf.prim_tex.clear();
  pf.snap_tex.clear();
  pf.drawn_after.reset();
  pf.decoded = 0;
  pf.tiles = 0;
  pf.fbw = Bits(frame, 16, 6) < 2 ? 1 : Bits(frame, 16, 6);
  pf.psm = Bits(frame, 24, 6);
  pf.zbp = Bits(zbuf, 0, 9);
  pf.zpsm = Bits(zbuf, 24, 4);
  // The mirror generation at the phase start; RecordTexture compares texture generations with it.
  pf.gen = mrvnative::MirrorGen();
  g_npost_frames += 1;
  char text[256];
  std::snprintf(text, sizeof text, "path %u prim %#x TEX0 %#llx ALPHA %#llx TEST %#llx FRAME %#llx", path,
                static_cast<uint32_t>(g.reg[reg::kPrim] & 0x7FF), static_cast<unsigned long long>(g.Ctx(reg::kTex0)),
                static_cast<unsigned long long>(g.Ctx(reg::kAlpha)), static_cast<unsigned long long>(g.Ctx(reg::kTest)),
                static_cast<unsigned long long>(frame));
  // PostTrigger returns this text for logs.
  pf.trigger = text;
  Record(pf, Bits(frame, 0, 9), v, n, prim, false);
}

bool Defer(int n, uint32_t prim) {
  // Nothing is deferred while deferral is off, during native drawing, or without the ownership GS.
  if (!DeferOn() || g_in_native || !OwnOn()) return false;
  const uint64_t frame = g.Ctx(reg::kFrame), test = g.Ctx(reg::kTest), zbuf = g.Ctx(reg::kZbuf);
  const uint64_t prim_reg = g.reg[reg::kPrim];
  const uint32_t fbp = Bits(frame, 0, 9), fbmsk = static_cast<uint32_t>(frame >> 32);
  // All RGB bits masked: the draw writes only alpha.
  const bool alpha_only = (fbmsk & 0xFFFFFF) == 0xFFFFFF;
  const bool triangle = prim >= 3 && prim <= 5;
  // Candidates are edge-effect triangles that write only alpha, or blended draws that write
  // colour.
  const bool candidate = (EdgeFx() && alpha_only && triangle) || ((prim_reg & kPrimAbe) && !alpha_only);
  // A fully masked draw writes nothing and needs neither a deferral nor a veto.
  if (fbmsk == 0xFFFFFFFF) return false;
  if (!candidate) {
    // Drawn by the ownership GS in its turn, it would end up under the deferred draws it
    // meets, which are replayed after it: there the main GS's colour stands.
    if (MeetsDeferred(fbp, VertexBox(g.queue, n, g.Ctx(reg::kXyOffset))) && !StartsPhase(g.queue, n, prim)) {
      Veto(fbp, n);
    }
    return false;
  }
  const auto it = g_post.find(fbp);
  // Deferral needs a frame the native renderer drew this vsync that is not inside a post phase.
  if (it == g_post.end() || it->second.vsync != g_frame || it->second.active) return false;
  // A draw that starts a post phase leaves no veto box: the overlay colour plane must still
  // take the frame without the deferred draws, which the phase's replay follows.
  auto veto = [&](int counter) {
    if (counter >= 0) g_nrefuse[counter] += 1;
    if (!StartsPhase(g.queue, n, prim)) Veto(fbp, n);
    return false;
  };
  if ((fbmsk & 0xFFFFFF) != 0 && !alpha_only) return veto(-1);
  if (Bits(test, 14, 1)) return veto(-1);
  if (!g_kick_rw) return veto(0);
  if (prim <= 2) return veto(1);
  if ((prim_reg & kPrimTme) && !TextureSafe(fbp, prim, frame, zbuf)) return veto(2);

  // A new vsync starts a fresh list and clears its boxes together.
  PostFrame& ov = g_ov[fbp];
  if (ov.vsync != g_frame) {
    ov = PostFrame::Fresh(g_frame);
    g_ov_box[fbp].clear();
  }
  ov.fbw = Bits(frame, 16, 6) < 2 ? 1 : Bits(frame, 16, 6);
  ov.psm = Bits(frame, 24, 6);
  ov.zbp = Bits(zbuf, 0, 9);
  ov.zpsm = Bits(zbuf, 24, 4);
  ov.gen = mrvnative::MirrorGen();
  // Saved so that a failed Record can be rolled back.
  const size_t before = ov.prims.size();
  const uint64_t tiles_before = ov.tiles;
  Record(ov, fbp, g.queue, n, prim, true);
  if (!ov.refused && ov.prims.size() > before) {
    AddBox(g_ov_box[fbp], VertexBox(g.queue, n, g.Ctx(reg::kXyOffset)));
    g_ndefer += 1;
    return true;
  }
  if (Traced() || g_nrecord_logged < 5) Log("defer: not recorded (%s)", ov.reason.c_str());
  g_nrecord_logged += 1;
  // Rollback: the refusal is cleared so later draws can still defer, and any partial prims and
  // tiles are dropped.
  ov.refused = false;
  ov.prims.resize(before);
  ov.prim_tex.resize(before);
  ov.tiles = tiles_before;
  return veto(3);
}

void NativeFbp(uint32_t fbp, uint32_t zbp) {
  fbp &= kPages - 1;
  zbp &= kPages - 1;
  PostFrame& pf = g_post[fbp];
  if (pf.vsync == g_frame && pf.active) {
    // A native batch after the phase began: what came before was not a post effect.
    PostFrame fresh = PostFrame::Fresh(pf.vsync);
    std::copy(std::begin(pf.native_zbp), std::end(pf.native_zbp), fresh.native_zbp);
    fresh.native_zbp_count = pf.native_zbp_count;
    pf = std::move(fresh);
    g_ncancel += 1;
  } else if (pf.vsync != g_frame) {
    pf = PostFrame::Fresh(g_frame);
  }
  uint32_t* end = pf.native_zbp + pf.native_zbp_count;
  // Up to four distinct Z buffer bases are remembered; TakeSnapshots copies each one.
  if (pf.native_zbp_count < 4 && std::find(pf.native_zbp, end, zbp) == end) pf.native_zbp[pf.native_zbp_count++] = zbp;
}

void TakeSnapshots(ParallelGS::GSInterface& gs) {
  for (auto it = g_rt_read.begin(); it != g_rt_read.end();) {
    // Drops render-target reads older than kRtReadVsyncs before they are copied below.
    it = g_frame - it->second > kRtReadVsyncs ? g_rt_read.erase(it) : std::next(it);
  }
  ForActive([&](uint32_t fbp, PostFrame& pf) {
    // Each phase is copied only once.
    if (pf.snapshotted) return;
    pf.snapshotted = true;
    std::shared_ptr<SnapVram>& snap = g_snap[fbp];
    if (!snap) {
      // Snapshots are large: the oldest of another frame makes room.
      while (g_snap.size() > kMaxSnapshots) {
        auto oldest = g_snap.end();
        auto stamp = [](uint32_t f) {
          const auto p = g_post.find(f);
          // A snapshot whose frame has no post entry gets stamp 0 and is evicted first.
          return p == g_post.end() ? 0u : p->second.vsync;
        };
        for (auto s = g_snap.begin(); s != g_snap.end(); ++s) {
          if (s->first == fbp) continue;
          if (oldest == g_snap.end() || stamp(s->first) < stamp(oldest->first)) oldest = s;
        }
        if (oldest == g_snap.end()) break;
        g_snap.erase(oldest);
      }
      snap = std::make_shared<SnapVram>();
    }
    // Pending GS work is flushed so the copy sees everything drawn so far.
    gs.flush();
    snap->main.resize(kGsBytes);
    snap->main_pages.reset();
    // 16 pages per FBW unit: fbw 10 copies 160 pages, capped at all of memory.
    const uint32_t pages = std::min(pf.fbw * 16, kPages);
    auto copy = [&](uint32_t first) {
      for (uint32_t i = 0; i < pages;) {
        const uint32_t page = (first + i) & (kPages - 1);
        // A run stops at the end of GS memory, and the next one wraps to page 0.
        const uint32_t run = std::min(pages - i, kPages - page);
        if (const auto* src = static_cast<const uint8_t*>(gs.map_vram_read(size_t{page} * kPageBytes, size_t{run} * kPageBytes))) {
          std::memcpy(snap->main.data() + size_t{page} * kPageBytes, src, size_t{run} * kPageBytes);
          // Only pages that were actually mapped are marked, so CopyClutPages can fill the rest
          // from the mirror.
          for (uint32_t k = 0; k < run; ++k) snap->main_pages.set(page + k);
        }
        i += run;
      }
    };
    copy(fbp);
    copy(pf.zbp);
    for (uint32_t k = 0; k < pf.native_zbp_count; ++k) {
      if (pf.native_zbp[k] != pf.zbp) copy(pf.native_zbp[k]);
    }
    for (const auto& [rt, vsync] : g_rt_read) copy(rt);
    // The starting draw recorded its texture before this copy existed: its palette too.
    for (const auto& [key, tex] : pf.snap_tex) CopyClutPages(fbp, tex->tex0);
    OwnSnapshot(fbp, pf, snap);
  });
}

void ForgetPostFrames() {
  g_post.clear();
  g_snap.clear();
  g_drawn.reset();
}

void ResetRecord() {
  ForgetPostFrames();
  g_ov.clear();
  g_ov_box.clear();
  g_ov_veto.clear();
  g_rt_read.clear();
  g_tex_cache.clear();
  g_npost_frames = g_ncancel = g_nbad = g_ndefer = 0;
  std::fill(std::begin(g_nrefuse), std::end(g_nrefuse), 0u);
  g_nrecord_logged = 0;
}

void Vsync(uint32_t vsync, ParallelGS::GSInterface& gs) {
  if (Traced()) {
    FlushRun();
    namespace priv = ParallelGS::priv;
    const ParallelGS::PrivRegisterState& r = gs.get_priv_register_state();
    Log("v%u: vsync (%llu prims total) PMODE %#llx DISPFB1 %#llx DISPFB2 %#llx BGCOLOR %#llx", vsync,
        static_cast<unsigned long long>(g_ndraw), static_cast<unsigned long long>(r.Read(priv::kPmode)),
        static_cast<unsigned long long>(r.Read(priv::kDispfb1)), static_cast<unsigned long long>(r.Read(priv::kDispfb2)),
        static_cast<unsigned long long>(r.Read(priv::kBgcolor)));
  }
  for (auto& [fbp, pf] : g_post) {
    if (pf.active) {
      // The phase ends at the vsync, and a valid entry is what PostState, PreVram and the
      // composite look for.
      pf.active = false;
      pf.valid = true;
    }
  }
  // The pre-effect copies of this vsync's and the last vsync's phases stay; older ones go.
  for (auto it = g_snap.begin(); it != g_snap.end();) {
    const auto pf = g_post.find(it->first);
    // Kept only when the phase took a copy during this vsync or the one before.
    const bool keep = pf != g_post.end() && pf->second.snapshotted && pf->second.vsync != 0xFFFFFFFF &&
                      g_frame - pf->second.vsync <= 1;
    it = keep ? std::next(it) : g_snap.erase(it);
  }
  g_drawn.reset();
  OwnVsync();
  if ((g_frame + 1) % kStatsPeriod == 0) {  // the renderer's 600th vsync, 1200th, ...
    Log("vsync %u: %llu deferred effect draws; refused: %llu not rewritable, %llu point/line, %llu texture, %llu "
        "record",
        vsync, static_cast<unsigned long long>(g_ndefer), static_cast<unsigned long long>(g_nrefuse[0]),
        static_cast<unsigned long long>(g_nrefuse[1]), static_cast<unsigned long long>(g_nrefuse[2]),
        static_cast<unsigned long long>(g_nrefuse[3]));
    Log("vsync %u: %llu post phases (%llu cancelled by a later native batch, %llu not replayable)", vsync,
        static_cast<unsigned long long>(g_npost_frames), static_cast<unsigned long long>(g_ncancel),
        static_cast<unsigned long long>(g_nbad));
  }
  // g_frame advances last, so the statistics test above uses this vsync's value.
  g_frame += 1;
  g_game_frame = vsync + 1;
}

// Returns 0 when there is no valid phase, 1 when it is replayable and 2 when it was refused, with
// *reason set in the last two cases.
int PostState(uint32_t fbp, const char** reason) {
  const auto it = g_post.find(fbp);
  if (it == g_post.end() || !it->second.valid) return 0;
  if (reason) *reason = it->second.refused ? it->second.reason.c_str() : "";
  return 1 + it->second.refused;
}

const char* PostTrigger(uint32_t fbp) {
  const auto it = g_post.find(fbp);
  return it == g_post.end() ? "" : it->second.trigger.c_str();
}

size_t PostCount(uint32_t fbp) {
  const auto it = g_post.find(fbp);
  return it == g_post.end() ? 0 : it->second.prims.size();
}

const uint8_t* PreVram(uint32_t fbp) {
  const auto it = g_post.find(fbp);
  // Only a valid, snapshotted, unrefused phase exposes its pre-effect copy.
  if (it == g_post.end() || !it->second.valid || !it->second.snapshotted || it->second.refused) return nullptr;
  const auto s = g_snap.find(fbp);
  return s == g_snap.end() || s->second->main.empty() ? nullptr : s->second->main.data();
}

const PostFrame* OverlayOf(uint32_t fbp) {
  const auto ov = g_ov.find(fbp);
  const auto pf = g_post.find(fbp);
  if (ov == g_ov.end() || pf == g_post.end() || ov->second.prims.empty()) return nullptr;
  // The deferred list counts only when it belongs to the same vsync as the frame's post entry.
  return ov->second.vsync == pf->second.vsync ? &ov->second : nullptr;
}

bool Overlay(uint32_t fbp) { return OverlayOf(fbp) != nullptr; }

bool GsRenderedTexture(uint64_t tex0) {
  bool rendered = false;
  ForFramesOverlapping(TextureBlocks(tex0), g_rendered, [&](uint32_t f) {
    // True when an overlapped rendered page's render generation is not older than its page
    // generation.
    rendered |= g_rt_gen[f] >= mrvnative::PageGen(f);
  });
  return rendered;
}

const std::vector<Box>* OverlayBoxes(uint32_t fbp) {
  const auto it = g_ov_box.find(fbp);
  return it == g_ov_box.end() ? nullptr : &it->second;
}

const std::vector<Box>* VetoBoxes(uint32_t fbp, uint32_t* vsync) {
  const auto it = g_ov_veto.find(fbp);
  if (it == g_ov_veto.end()) return nullptr;
  *vsync = it->second.vsync;
  return &it->second.boxes;
}

}  // namespace mrvfx
