// The effect replay's GIF walker: every packet reaches the main GS through here while the
// native renderer is on. It keeps a shadow of the GS registers and the vertex queue,
// classifies each draw by the frame buffer it draws into (starting and recording post
// phases), hands effect draws next to native geometry to the deferral, cuts the main GS's
// stream where a snapshot or a copy must be read back at exactly that point, and builds the
// ownership GS's copy of the stream qword for qword.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>

#include "host/mrvprof.h"
#include "native/fx_internal.h"
#include "native/gif_parser.h"
#include "native/mrvnative.h"
#include "config/mrvcfg.h"
#include "platform/gs/gs_core.h"
#include "platform/gs/gs_interface.h"

namespace mrvfx {

Shadow g;
uint32_t g_frame = 0;
uint32_t g_game_frame = 0;
bool g_in_native = false;
bool g_kick_rw = false;
uint64_t g_ndraw = 0;
std::bitset<kPages> g_drawn;
std::bitset<kPages> g_rendered;
uint32_t g_rt_gen[kPages];
std::map<uint32_t, FrTris> g_fr_tris;

namespace {

namespace gif = ps2host::gif;
namespace gs = ps2host::gs;

constexpr uint32_t kMaxCopyDst = 64;
constexpr size_t kMaxFrTris = 16384;
constexpr float kStartTexturedArea = 114688.0f;  // half the screen
constexpr float kStartBlendArea = 206438.39f;    // 0.9 of the screen

gif::GifPath g_path[4];  // as the main GS keeps them: tag state and held bytes
uint32_t g_native_next = 0;
bool g_restore_after = false;
bool g_defer_kick = false;
bool g_snap_req = false;
bool g_copy_req = false;
uint32_t g_copy_off = 0, g_copy_len = 0;

struct CopyDst {
  uint32_t dbp, blocks, vsync;
};
std::vector<CopyDst> g_copy_dst;

// Pages that hold a copy of a frame a native batch drew into this vsync: filled from it by
// a local-to-local transfer, or by a GS draw that read it (or such a copy) as its texture.
struct FrameCopy {
  uint32_t vsync = 0xFFFFFFFF;
  uint32_t frame = 0;  // the frame's page base
};
FrameCopy g_frame_copy[kPages];

uint64_t Load64(const uint8_t* p) { return gif::LoadU64(p); }

float Float(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

bool FrameReadBox() {
  static const bool on = [] {
    const std::string v = mrvcfg::Get("debug.fx_frame_read_box");
    return v.empty() || std::strtol(v.c_str(), nullptr, 0) != 0;
  }();
  return on;
}

// The value an owner-copy register write gets inside a native tag: native geometry draws
// unblended, fogged fully towards the marker colour, undithered.
uint64_t NativeValue(uint32_t r, uint64_t v) {
  switch (r) {
    case reg::kPrim: return (v | kPrimFge) & ~kPrimAbe;
    case reg::kXyzf2:
    case reg::kXyzf3: return v & ~(uint64_t{0xFF} << 56);
    case reg::kFog: return 0;
    case reg::kFogCol: return kMarkerFog;
    case reg::kPrmodeCont: return 1;
    case reg::kDthe: return 0;
    default: return v;
  }
}

// The pages a local-to-local copy writes: from the first to the last page row it touches.
bool CopyMeetsFrame(uint64_t bitblt, uint64_t trxpos, uint64_t trxreg, uint32_t fbp, const PostFrame& pf) {
  auto page_shape = [](uint32_t psm, uint32_t* pw, uint32_t* ph) {
    *pw = 64;
    *ph = 32;
    if (psm == gs::kPsmCt16 || psm == gs::kPsmCt16S || psm == gs::kPsmZ16 || psm == gs::kPsmZ16S) *ph = 64;
    if (psm == gs::kPsmT8) *pw = 128, *ph = 64;
    if (psm == gs::kPsmT4) *pw = 128, *ph = 128;
  };
  uint32_t pw, ph;
  const uint32_t dbp = Bits(bitblt, 32, 14), dbw = std::max(1u, Bits(bitblt, 48, 6)), dpsm = Bits(bitblt, 56, 6);
  const uint32_t dsay = Bits(trxpos, 48, 11), rrh = Bits(trxreg, 32, 12);
  if (rrh == 0) return false;
  page_shape(dpsm, &pw, &ph);
  const uint32_t per_row = std::max(1u, dbw * 64 / pw);
  const uint32_t first = dbp / kBlocksPerPage + dsay / ph * per_row;
  const uint32_t end = dbp / kBlocksPerPage + ((dsay + rrh - 1) / ph + 1) * per_row + (dbp % kBlocksPerPage ? 1 : 0);
  page_shape(pf.psm, &pw, &ph);
  const uint32_t frame_pages = std::max(1u, pf.fbw * 64 / pw) * ((kScreenH + ph - 1) / ph);
  return first < fbp + frame_pages && fbp < end;
}

// The frame (page base) whose picture the block range [first, end) holds this vsync: a
// frame a native batch drew into, or a copy of one; -1 when none.
int32_t FrameSource(uint32_t first, uint32_t end) {
  const BlockRange r{first, end};
  for (const auto& [fbp, pf] : g_post) {
    if (pf.vsync == g_frame && r.OverlapsFrame(fbp)) return static_cast<int32_t>(fbp);
  }
  for (uint32_t page = first / kBlocksPerPage; page * kBlocksPerPage < end && page < kPages; ++page) {
    if (g_frame_copy[page].vsync == g_frame) return static_cast<int32_t>(g_frame_copy[page].frame);
  }
  return -1;
}

// Pages [first, end) now hold a copy of frame (or, for -1, something else).
void MarkFrameCopy(uint32_t first, uint32_t end, int32_t frame) {
  for (uint32_t page = first; page < end && page < kPages; ++page) {
    g_frame_copy[page] = frame < 0 ? FrameCopy{} : FrameCopy{g_frame, static_cast<uint32_t>(frame)};
  }
}

// TRXDIR: the frame of an active phase changed by a transfer, and local-to-local copies.
void Transfer(uint32_t path, uint64_t value) {
  const uint32_t xdir = static_cast<uint32_t>(value & 3);
  const uint64_t bitblt = g.reg[reg::kBitBltBuf], pos = g.reg[reg::kTrxPos], rr = g.reg[reg::kTrxReg];
  const uint32_t dbp = Bits(bitblt, 32, 14), dbw = Bits(bitblt, 48, 6), dpsm = Bits(bitblt, 56, 6);
  const uint32_t dsay = Bits(pos, 48, 11), rrh = Bits(rr, 32, 12);
  if (Traced()) {
    FlushRun();
    Log("v%u p%u TRXDIR %u: src bp %#x bw %u psm %#x (%u,%u) -> dst bp %#x bw %u psm %#x (%u,%u) %ux%u", g_game_frame, path,
        xdir, Bits(bitblt, 0, 14), Bits(bitblt, 16, 6), Bits(bitblt, 24, 6), Bits(pos, 0, 11), Bits(pos, 16, 11), dbp,
        dbw, dpsm, Bits(pos, 32, 11), dsay, Bits(rr, 0, 12), rrh);
  }
  if (xdir != 1) {
    ForActive([&](uint32_t fbp, PostFrame& pf) {
      if (dbp < fbp * kBlocksPerPage || dbp >= fbp * kBlocksPerPage + kFrameBlocks) return;
      // A copy within the GS changes the frame only where its rectangle lies.
      if (xdir == 2 && !CopyMeetsFrame(bitblt, pos, rr, fbp, pf)) return;
      Refuse(pf, "transfer into the frame");
    });
  }
  if (xdir != 0 && xdir != 2) return;
  const uint32_t page = dbp / kBlocksPerPage;
  const uint64_t bytes = uint64_t{dbw >= 2 ? dbw : 1} * (rrh + dsay) *
                         (dpsm == gs::kPsmCt16 || dpsm == gs::kPsmCt16S ? 2 : 4) * 64;
  const uint32_t pages_end = static_cast<uint32_t>(std::min<uint64_t>(kPages, (uint64_t{dbp} * 256 + bytes + kPageBytes - 1) / kPageBytes));
  if (xdir == 0) {
    MarkFrameCopy(page, pages_end, -1);  // an upload
    return;
  }
  const uint32_t sbp = Bits(bitblt, 0, 14), sbw = Bits(bitblt, 16, 6);
  const uint64_t src_blocks = uint64_t{sbw >= 2 ? sbw : 1} * (rrh + Bits(pos, 16, 11)) * 4 * 64 / 256;
  MarkFrameCopy(page, pages_end, FrameSource(sbp, static_cast<uint32_t>(std::min<uint64_t>(sbp + src_blocks, 1u << 14))));
  g_rendered.set(page);
  g_rt_gen[page] = mrvnative::MirrorGen();
  if (!g_copy_dst.empty() && g_copy_dst.front().vsync != g_frame) g_copy_dst.clear();
  if (g_copy_dst.size() < kMaxCopyDst) {
    g_copy_dst.push_back({dbp, static_cast<uint32_t>(std::max<uint64_t>(1, bytes / 256)), g_frame});
  }
  g_copy_off = dbp * 256;
  g_copy_len = static_cast<uint32_t>(
      std::min<uint64_t>(kGsBytes - g_copy_off, (bytes + kPageBytes - 1) / kPageBytes * kPageBytes + kPageBytes));
  ForActive([](uint32_t, PostFrame& pf) { g_copy_req |= pf.snapshotted; });
}

// The draw's triangles, for the ownership plane, when it reads memory copied this vsync.
void FrameRead(uint32_t fbp, const Vtx* v, int n, uint32_t prim) {
  const uint64_t tex0 = g.Ctx(reg::kTex0);
  if (Bits(tex0, 0, 14) == fbp * kBlocksPerPage) return;
  const BlockRange t = TextureBlocks(tex0);
  const auto hit = std::find_if(g_copy_dst.begin(), g_copy_dst.end(), [&](const CopyDst& c) {
    return c.vsync == g_frame && t.Overlaps(c.dbp, c.dbp + c.blocks);
  });
  if (hit == g_copy_dst.end()) return;
  FrTris& fr = g_fr_tris[fbp];
  if (fr.vsync != g_frame) {
    fr.tris.clear();
    fr.vsync = g_frame;
  }
  if (fr.tris.size() >= kMaxFrTris) return;
  const uint64_t off = g.Ctx(reg::kXyOffset);
  const float ofx = static_cast<float>(Bits(off, 0, 16)), ofy = static_cast<float>(Bits(off, 32, 16));
  auto px = [&](const Vtx& a, float* x, float* y) {
    *x = (static_cast<float>(a.x) - ofx) / 16.0f;
    *y = (static_cast<float>(a.y) - ofy) / 16.0f;
  };
  float x[3], y[3];
  if ((prim & 7) == 6 && n == 2) {
    px(v[0], &x[0], &y[0]);
    px(v[1], &x[1], &y[1]);
    fr.tris.push_back({x[0], y[0], x[1], y[0], x[0], y[1]});
    fr.tris.push_back({x[1], y[0], x[1], y[1], x[0], y[1]});
  } else if (n == 3) {
    for (int i = 0; i < 3; ++i) px(v[i], &x[i], &y[i]);
    fr.tris.push_back({x[0], y[0], x[1], y[1], x[2], y[2]});
  }
}

// The blend changes nothing: D is Cd and (A - B) is 0 or C is FIX 0.
bool BlendIsNoop(uint64_t alpha) {
  const uint32_t a = Bits(alpha, 0, 2), b = Bits(alpha, 2, 2), c = Bits(alpha, 4, 2), d = Bits(alpha, 6, 2);
  return d == 1 && (a == b || (c == 2 && Bits(alpha, 32, 8) == 0));
}

}  // namespace

bool StartsPhase(const Vtx* v, int n, uint32_t prim) {
  const uint64_t frame = g.Ctx(reg::kFrame), zbuf = g.Ctx(reg::kZbuf);
  const uint32_t fbp = Bits(frame, 0, 9);
  const bool writes = (frame >> 32) != 0xFFFFFFFF || !Bits(zbuf, 32, 1);
  const uint64_t prim_reg = g.reg[reg::kPrim];
  const Box b = VertexBox(v, n, g.Ctx(reg::kXyOffset));
  const float w = std::clamp(b.x1, 0.0f, float(kScreenW)) - std::clamp(b.x0, 0.0f, float(kScreenW));
  const float h = std::clamp(b.y1, 0.0f, float(kScreenH)) - std::clamp(b.y0, 0.0f, float(kScreenH));
  const float area = std::max(0.0f, w) * std::max(0.0f, h);
  if (prim_reg & kPrimTme) {
    const BlockRange t = TextureBlocks(g.Ctx(reg::kTex0));
    if (area >= kStartTexturedArea && (t.OverlapsFrame(fbp) || t.OverlapsFrame(Bits(zbuf, 0, 9)))) return true;
  }
  return writes && prim == 6 && (prim_reg & kPrimAbe) && area >= kStartBlendArea && !BlendIsNoop(g.Ctx(reg::kAlpha));
}

namespace {

// The classification of one drawn primitive by its frame buffer.
void Draw(uint32_t path, const Vtx* v, int n, uint32_t prim) {
  g_ndraw += 1;
  if (Traced()) TraceDraw(path, v, n, prim, false);
  if (g_in_native) return;
  const uint64_t frame = g.Ctx(reg::kFrame), zbuf = g.Ctx(reg::kZbuf);
  const uint32_t fbp = Bits(frame, 0, 9);
  const bool writes = (frame >> 32) != 0xFFFFFFFF || !Bits(zbuf, 32, 1);
  const auto it = g_post.find(fbp);
  PostFrame* pf = it == g_post.end() ? nullptr : &it->second;
  if (pf && pf->active) {
    Record(*pf, fbp, v, n, prim, false);
    return;
  }
  const uint64_t prim_reg = g.reg[reg::kPrim];
  if (writes) {
    g_drawn.set(fbp);
    g_rendered.set(fbp);
    g_rt_gen[fbp] = mrvnative::MirrorGen();
    ForActive([&](uint32_t, PostFrame& other) { other.drawn_after.set(fbp); });
    if (FrameReadBox() && (prim_reg & kPrimTme) && Bits(g.Ctx(reg::kTest), 14, 1)) FrameRead(fbp, v, n, prim);
    if (prim_reg & kPrimTme) {
      // A buffer drawn from a frame (scaled, blurred) holds a copy of it.
      const BlockRange t = TextureBlocks(g.Ctx(reg::kTex0));
      const int32_t source = FrameSource(t.first, t.end);
      if (source >= 0 && static_cast<uint32_t>(source) != fbp) {
        MarkFrameCopy(fbp, fbp + kFrameBlocks / kBlocksPerPage, source);
      }
    }
  }
  if (!pf || pf->vsync != g_frame || !StartsPhase(v, n, prim)) return;
  StartPhase(*pf, path, v, n, prim);
  g_snap_req = true;
}

void Kick(uint32_t path, uint32_t x, uint32_t y, uint32_t z, bool draw) {
  const uint32_t prim = Bits(g.reg[reg::kPrim], 0, 3);
  if (prim == 7) return;
  const int needed = prim == 0 ? 1 : (prim <= 2 || prim == 6) ? 2 : 3;
  if (g.count > 2) g.count = 2;
  g.queue[g.count++] = Vtx{x, y, z, g.rgba, static_cast<uint8_t>(g.fog), g.s, g.t, g.q, g.u, g.v};
  if (g.count < needed) return;
  if (draw) {
    if (Defer(needed, prim)) {
      g_defer_kick = true;
      g_ndraw += 1;
      if (Traced()) TraceDraw(path, g.queue, needed, prim, true);
    } else {
      Draw(path, g.queue, needed, prim);
    }
  }
  switch (prim) {
    case 4:  // strip: the last two stay
      g.queue[0] = g.queue[1];
      g.queue[1] = g.queue[2];
      g.count = 2;
      break;
    case 5:  // fan: the first and the last
      g.queue[1] = g.queue[2];
      g.count = 2;
      break;
    case 2:  // line strip: the last
      g.queue[0] = g.queue[1];
      g.count = 1;
      break;
    default:
      g.count = 0;
      break;
  }
}

void SetReg(uint32_t path, uint32_t r, uint64_t value) {
  switch (r) {
    case reg::kPrim:
      g.reg[reg::kPrim] = value;
      g.count = 0;
      return;
    case reg::kRgbaq:
      g.rgba = static_cast<uint32_t>(value);
      g.q = Float(static_cast<uint32_t>(value >> 32));
      return;
    case reg::kSt:
      g.s = Float(static_cast<uint32_t>(value));
      g.t = Float(static_cast<uint32_t>(value >> 32));
      return;
    case reg::kUv:
      g.u = Bits(value, 0, 14);
      g.v = Bits(value, 16, 14);
      return;
    case reg::kXyzf2:
    case reg::kXyzf3:
      g.fog = Bits(value, 56, 8);
      Kick(path, Bits(value, 0, 16), Bits(value, 16, 16), Bits(value, 32, 24), r == reg::kXyzf2);
      return;
    case reg::kXyz2:
    case reg::kXyz3:
      Kick(path, Bits(value, 0, 16), Bits(value, 16, 16), static_cast<uint32_t>(value >> 32), r == reg::kXyz2);
      return;
    case reg::kFog:
      g.fog = Bits(value, 56, 8);
      return;
    case reg::kTex2:
    case reg::kTex2 + 1: {
      // As the GS does: the CLUT fields of the context's TEX0 come from TEX2.
      uint64_t& tex0 = g.reg[r - 0x10];
      tex0 = (value & ParallelGS::kTex2Fields) | (tex0 & ~ParallelGS::kTex2Fields);
      g.reg[r] = value;
      return;
    }
    default:
      g.reg[r & 0xFF] = value;
      if (r == reg::kTrxDir) Transfer(path, value);
      return;
  }
}

// The qword being walked: its owner copy is rewritten in place.
struct Qword {
  uint64_t lo, hi;      // as the game sent it
  uint64_t out[2];      // the owner copy
};

void AdWrite(uint32_t path, Qword& q) {
  const uint32_t a = static_cast<uint32_t>(q.hi & 0xFF);
  const bool kick = a == reg::kXyzf2 || a == reg::kXyz2;
  g_kick_rw = kick;
  SetReg(path, a, q.lo);
  g_kick_rw = false;
  if (kick && g_defer_kick) q.out[1] = (q.out[1] & ~uint64_t{0xFF}) | (a + 8);  // XYZ3 / XYZF3: no kick
  // The ownership GS never answers a read-back: the main GS does.
  if (a == reg::kTrxDir && (q.lo & 3) == 1) q.out[0] = 3;
  if (g_in_native) q.out[0] = NativeValue(a, q.out[0]);
}

void Packed(uint32_t path, uint32_t d, Qword& q) {
  const uint64_t lo = q.lo, hi = q.hi;
  switch (d) {
    case gif::kDescPrim:
      g.reg[reg::kPrim] = lo & 0x7FF;
      g.count = 0;
      if (g_in_native) q.out[0] = NativeValue(reg::kPrim, lo);
      return;
    case gif::kDescRgbaq:
      g.rgba = Bits(lo, 0, 8) | Bits(lo, 32, 8) << 8 | Bits(hi, 0, 8) << 16 | Bits(hi, 32, 8) << 24;
      return;
    case gif::kDescSt:
      g.s = Float(static_cast<uint32_t>(lo));
      g.t = Float(static_cast<uint32_t>(lo >> 32));
      g.q = Float(static_cast<uint32_t>(hi));
      return;
    case gif::kDescUv:
      g.u = Bits(lo, 0, 14);
      g.v = Bits(lo, 32, 14);
      return;
    case gif::kDescXyzf2:
    case gif::kDescXyz2: {
      const bool draw = !Bits(hi, 47, 1);
      if (d == gif::kDescXyzf2) {
        g.fog = Bits(hi, 36, 8);
        if (g_in_native) q.out[1] &= ~(uint64_t{0xFF} << 36);
      }
      g_kick_rw = true;
      Kick(path, Bits(lo, 0, 16), Bits(lo, 32, 16), d == gif::kDescXyzf2 ? Bits(hi, 4, 24) : static_cast<uint32_t>(hi),
           draw);
      g_kick_rw = false;
      if (g_defer_kick) q.out[1] |= uint64_t{1} << 47;  // ADC: queued without a kick
      return;
    }
    case gif::kDescFog:
      g.fog = Bits(hi, 36, 8);
      if (g_in_native) q.out[1] &= ~(uint64_t{0xFF} << 36);
      return;
    case gif::kDescAd:
      AdWrite(path, q);
      return;
    case gif::kDescNop:
      return;
    default:
      SetReg(path, d, lo);
      return;
  }
}

// A native run ends with the EOP tag of path 1 whose data is complete.
void EndOfData(uint32_t path, const gif::PathState& st) {
  if (st.left == 0 && st.eop && path == 1 && g_in_native) {
    g_in_native = false;
    g_restore_after = true;
  }
}

void Data(uint32_t path, gif::PathState& st, Qword& q) {
  st.left -= 1;
  if (st.flg == gif::kFlgPacked) {
    const uint32_t d = st.Descriptor();
    st.Advance();
    Packed(path, d, q);
  } else if (st.flg == gif::kFlgReglist) {
    // Two writes, the second only while one is due (an odd count pads the last high half).
    for (int half = 0; half < 2 && st.reglist_left > 0; ++half) {
      const uint32_t d = st.Descriptor();
      st.Advance();
      st.reglist_left -= 1;
      if (d >= gif::kDescAd) continue;
      const uint64_t v = half ? q.hi : q.lo;
      if (g_in_native) q.out[half] = NativeValue(d, v);
      SetReg(path, d, v);
    }
  }
  EndOfData(path, st);
}

struct TagHandler {
  uint32_t path;
  Qword& q;

  bool Tag(const gif::Tag& t) {
    if (path == 1 && g_native_next > 0) {
      g_native_next -= 1;
      const bool was = g_in_native;
      g_in_native = true;
      if (OwnOn()) {
        if (!was) {
          OwnAd(reg::kPrmodeCont, 1);
          OwnAd(reg::kFogCol, kMarkerFog);
          OwnAd(reg::kFog, 0);
          OwnAd(reg::kDthe, 0);
        }
        if (t.pre && t.flg == gif::kFlgPacked) {
          q.out[0] = (q.out[0] | uint64_t{1} << 52) & ~(uint64_t{1} << 53);  // FGE on, ABE off
        } else {
          OwnAd(reg::kPrim, NativeValue(reg::kPrim, g.reg[reg::kPrim]));
        }
      }
    }
    if (t.pre && t.flg == gif::kFlgPacked) {
      g.count = 0;
      g.reg[reg::kPrim] = t.prim;
    }
    return true;
  }
};

// After a native run the ownership GS gets the game's own values back.
void AppendRestore() {
  if (!OwnOn()) return;
  OwnAd(reg::kPrmodeCont, g.reg[reg::kPrmodeCont]);
  OwnAd(reg::kFogCol, g.reg[reg::kFogCol]);
  OwnAd(reg::kFog, uint64_t{g.fog} << 56);
  OwnAd(reg::kDthe, g.reg[reg::kDthe]);
  const uint64_t prim = g.reg[reg::kPrim];
  if (NativeValue(reg::kPrim, prim) != prim) OwnAd(reg::kPrim, prim);
}

// Where the main GS's stream is cut: sends [start, end) and moves start.
struct MainFeed {
  ParallelGS::GSInterface& gs;
  const uint8_t* data;
  uint32_t path;
  uint32_t start = 0;

  void SendTo(uint32_t end) {
    if (end > start) {
      mrvprof::Scope timer(mrvprof::kGifMain);
      gs.gif_transfer(path, data + start, end - start);
    }
    start = end;
  }
};

void SnapshotPoint(MainFeed& feed, uint32_t p) {
  g_snap_req = false;
  feed.SendTo(p);
  OwnFlush(feed.path);
  mrvprof::Scope timer(mrvprof::kSnapshot);
  TakeSnapshots(feed.gs);
}

// A copy within the GS changed memory that active snapshots must follow.
void CopyPoint(MainFeed& feed, uint32_t end) {
  g_copy_req = false;
  feed.SendTo(end);
  feed.gs.flush();
  const auto* src = static_cast<const uint8_t*>(feed.gs.map_vram_read(g_copy_off, g_copy_len));
  if (!src) return;
  ForActive([&](uint32_t fbp, PostFrame& pf) {
    if (!pf.snapshotted) return;
    const auto it = g_snap.find(fbp);
    if (it == g_snap.end() || it->second->main.size() != kGsBytes) return;
    std::memcpy(it->second->main.data() + g_copy_off, src, g_copy_len);
    for (uint32_t pg = g_copy_off / kPageBytes; pg < (g_copy_off + g_copy_len + kPageBytes - 1) / kPageBytes; ++pg) {
      it->second->main_pages.set(pg);
    }
  });
}

}  // namespace

bool CopyOfFrame(const BlockRange& t, uint32_t fbp) {
  for (uint32_t page = t.first / kBlocksPerPage; page * kBlocksPerPage < t.end && page < kPages; ++page) {
    if (g_frame_copy[page].vsync == g_frame && g_frame_copy[page].frame == fbp) return true;
  }
  return false;
}

BlockRange TextureBlocks(uint64_t tex0) {
  const uint32_t tbp = Bits(tex0, 0, 14);
  const uint64_t texels = uint64_t{1} << std::min(Bits(tex0, 26, 4), 10u) << std::min(Bits(tex0, 30, 4), 10u);
  return {tbp, tbp + static_cast<uint32_t>(std::max<uint64_t>(1, texels * 4 / 256))};
}

Box VertexBox(const Vtx* v, int n, uint64_t xyoffset) {
  // XYOFFSET and the coordinates are unsigned 12.4; their difference is signed.
  const int32_t ofx = static_cast<int32_t>(Bits(xyoffset, 0, 16)), ofy = static_cast<int32_t>(Bits(xyoffset, 32, 16));
  Box b{0, 0, 0, 0};
  for (int i = 0; i < n; ++i) {
    const float x = static_cast<float>(static_cast<int32_t>(v[i].x) - ofx) / 16.0f;
    const float y = static_cast<float>(static_cast<int32_t>(v[i].y) - ofy) / 16.0f;
    if (i == 0) {
      b = {x, y, x, y};
    } else {
      b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x), std::max(b.y1, y)};
    }
  }
  return b;
}

void NativeNext(uint32_t n) { g_native_next = n; }

bool DrawnThisVsync(uint32_t fbp) { return fbp < kPages && g_drawn.test(fbp); }

void SeedShadow(ParallelGS::GSInterface& gs) {
  const ParallelGS::GsCore& core = gs.core();
  const ParallelGS::RegisterFile& regs = core.Registers();
  for (uint32_t r = 0; r < 256; ++r) g.reg[r] = regs.Get(r);
  const uint64_t rgbaq = regs.Get(reg::kRgbaq), st = regs.Get(reg::kSt), uv = regs.Get(reg::kUv);
  g.rgba = static_cast<uint32_t>(rgbaq);
  g.q = Float(static_cast<uint32_t>(rgbaq >> 32));
  g.s = Float(static_cast<uint32_t>(st));
  g.t = Float(static_cast<uint32_t>(st >> 32));
  g.u = Bits(uv, 0, 14);
  g.v = Bits(uv, 16, 14);
  g.fog = Bits(regs.Get(reg::kFog), 56, 8);
  g.count = 0;
  const gif::GifPath paths[4] = {core.Path(0), core.Path(1), core.Path(2), core.Path(3)};
  SeedPaths(paths);
}

void SeedPaths(const gif::GifPath* paths) {
  std::copy(paths, paths + 4, g_path);
  // Tags announced while nobody walked the stream were sent already.
  g_native_next = 0;
  g_in_native = false;
  g_restore_after = false;
}

void ResetWalker() {
  g = Shadow{};
  g_frame = 0;
  g_game_frame = 0;
  g_kick_rw = false;
  g_ndraw = 0;
  g_drawn.reset();
  g_rendered.reset();
  std::fill(std::begin(g_rt_gen), std::end(g_rt_gen), 0u);
  g_fr_tris.clear();
  const gif::GifPath fresh[4];
  SeedPaths(fresh);
  g_defer_kick = g_snap_req = g_copy_req = false;
  g_copy_off = g_copy_len = 0;
  g_copy_dst.clear();
  std::fill(std::begin(g_frame_copy), std::end(g_frame_copy), FrameCopy{});
}

namespace {

// Where a qword sits in the packet being walked: the snapshot point before it and the
// copy point after it. A qword joined from a packet's start to bytes the previous packet
// left has its first bytes with the main GS already (held there too): its snapshot point is
// the packet's start.
struct QwordSpan {
  uint32_t at, end;
};

// Handles one qword (tag or register data) and what it asks of the main GS's feed.
void WalkQword(uint32_t path, gif::PathState& st, const uint8_t* q, QwordSpan span, MainFeed& feed,
               std::optional<mrvprof::Scope>& fx_timer, bool own, QwordCallback qword, void* user) {
  if (qword) qword(user, q);
  Qword w{Load64(q), Load64(q + 8), {Load64(q), Load64(q + 8)}};
  g_defer_kick = false;
  if (st.left == 0) {
    TagHandler handler{path, w};
    gif::BeginTag(st, q, handler);
    EndOfData(path, st);
  } else {
    Data(path, st, w);
  }
  if (g_snap_req) {
    fx_timer.reset();
    SnapshotPoint(feed, span.at);
    fx_timer.emplace(mrvprof::kGifFx);
  }
  if (own) g_obuf.Append(w.out, 16);
  if (g_copy_req) {
    fx_timer.reset();
    CopyPoint(feed, span.end);
    fx_timer.emplace(mrvprof::kGifFx);
  }
  if (g_restore_after) {
    g_restore_after = false;
    AppendRestore();
  }
}

}  // namespace

void Gif(uint32_t path, const uint8_t* data, uint32_t size, ParallelGS::GSInterface& gs, QwordCallback qword,
         void* user, RunCallback run) {
  path &= 3;
  if (OwnThreaded() && !g_obuf.Empty() && g_obuf_path != path) OwnHandOver();
  g_obuf_path = path;
  const bool own = OwnOn();
  if (own && g_obuf.capacity < g_obuf.size + size + 16) g_obuf.Reserve(g_obuf.size + size + 16);
  MainFeed feed{gs, data, path};
  gif::GifPath& gp = g_path[path];
  gif::PathState& st = gp.st;
  std::optional<mrvprof::Scope> fx_timer(std::in_place, mrvprof::kGifFx);
  // The main GS joins a qword cut between two packets of a path; so does the walk, and the
  // ownership GS gets the joined qword, rewritten, once it is whole.
  uint32_t p = 0;
  if (gp.held.count) {
    p = static_cast<uint32_t>(gp.held.Fill(data, size));
    if (gp.held.Full()) {
      gp.held.count = 0;
      WalkQword(path, st, gp.held.bytes, {0, p}, feed, fx_timer, own, qword, user);
    }
  }
  const uint32_t walked = p + ((size - p) & ~15u);
  while (p < walked) {
    const uint8_t* q = data + p;
    if (st.InImage() && (run || !qword)) {
      const uint32_t n = std::min(st.left, (walked - p) / 16);
      if (n >= 2 && (!qword || run(user, q, n) == n)) {
        if (own) g_obuf.Append(q, size_t{n} * 16);
        gif::SkipData(st, n);
        if (st.left == 0 && st.eop && path == 1 && g_in_native) {
          g_in_native = false;
          AppendRestore();
        }
        if (g_restore_after) {
          g_restore_after = false;
          AppendRestore();
        }
        p += 16 * n;
        continue;
      }
    }
    WalkQword(path, st, q, {p, p + 16}, feed, fx_timer, own, qword, user);
    p += 16;
  }
  if (!gp.held.count) gp.held.Keep(data + walked, size - walked);
  fx_timer.reset();
  feed.SendTo(size);
  mrvprof::Scope timer(mrvprof::kGifOwn);
  OwnFlush(path);
}

}  // namespace mrvfx
