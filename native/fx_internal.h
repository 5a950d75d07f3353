// What the effect replay's parts share: the walker's register shadow and bookkeeping, the
// recorded post phases and overlay lists, the owner-stream buffer and the ownership GS.
// Main thread only, except where the ownership GS's queue says otherwise.
#pragma once
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "native/gif_parser.h"
#include "native/gs_row_address.h"
#include "native/mrvfx.h"
#include "native/texture_decode.h"
#include "platform/gs/gs_registers.h"
#include "platform/os/log.h"
#include "platform/vulkan/image.h"

namespace mrvfx {

namespace reg = ParallelGS::reg;

constexpr uint32_t kGsBytes = 0x400000;
constexpr uint32_t kPageBytes = 8192;
constexpr uint32_t kPages = 512;
constexpr uint32_t kBlocksPerPage = 32;
// The block range taken as a frame buffer's (and a Z buffer's): 512 x 448 at 32 bits.
constexpr uint32_t kFrameBlocks = 3584;
constexpr uint32_t kScreenW = 512, kScreenH = 448;

// PRIM bits.
constexpr uint64_t kPrimTme = 0x10, kPrimFge = 0x20, kPrimAbe = 0x40, kPrimFst = 0x100;

constexpr uint32_t Bits(uint64_t v, uint32_t lo, uint32_t count) {
  return static_cast<uint32_t>(ParallelGS::Bits(v, lo, count));
}

// One line "[fx] " + text.
void Log(const char* fmt, ...) MRV_PRINTF(1, 2);

// --- the walker's register shadow (fx_walker.cpp) -----------------------------------------

// A vertex as the XYZ write queued it.
struct Vtx {
  uint32_t x, y, z;  // 12.4 window coordinates (16 bits each), Z
  uint32_t rgba;
  uint8_t fog;
  float s, t, q;
  uint32_t u, v;  // 14 bits each
};

struct Shadow {
  uint64_t reg[256] = {};
  uint32_t rgba = 0x80808080;
  float q = 1.0f, s = 0.0f, t = 0.0f;
  uint32_t u = 0, v = 0;
  uint32_t fog = 0;
  Vtx queue[3] = {};
  int32_t count = 0;

  uint32_t Context() const { return Bits(reg[reg::kPrim], 9, 1); }
  uint64_t Ctx(uint32_t base) const { return reg[base + Context()]; }
};
extern Shadow g;

// The renderer's own vsync count, which this vsync's records are stamped with: 1 + the
// number of Vsyncs before the last, 0 before the first. The numbers the game's Vsync
// messages carry may repeat or jump: they only name vsyncs in traces.
extern uint32_t g_frame;
extern uint32_t g_game_frame;     // 1 + the number the last Vsync carried; 0 before it
extern uint64_t g_ndraw;          // drawing kicks so far
extern bool g_in_native;          // inside the tags of a native batch
extern bool g_kick_rw;            // the kick comes from a write the owner copy can rewrite

// Render-target bookkeeping, by frame-buffer page base.
extern std::bitset<kPages> g_drawn;     // drawn into during this vsync
extern std::bitset<kPages> g_rendered;  // ever drawn into by the GS, or a copy destination
extern uint32_t g_rt_gen[kPages];       // mirror generation at the last draw or copy into it

// Draws that read memory just copied within the GS, as screen triangles (1x pixels).
struct FrTris {
  uint32_t vsync = 0xFFFFFFFF;
  std::vector<std::array<float, 6>> tris;
};
extern std::map<uint32_t, FrTris> g_fr_tris;

// The block range [first, end) of the texture tex0 describes.
struct BlockRange {
  uint32_t first, end;
  bool Overlaps(uint32_t a, uint32_t b) const { return first < b && a < end; }
  bool OverlapsFrame(uint32_t fbp) const { return Overlaps(fbp * kBlocksPerPage, fbp * kBlocksPerPage + kFrameBlocks); }
};
BlockRange TextureBlocks(uint64_t tex0);
// The range holds, this vsync, a copy of frame fbp made within the GS (a local-to-local
// transfer from it, or a GS draw that read it or such a copy).
bool CopyOfFrame(const BlockRange& t, uint32_t fbp);

// The bounding box of n vertices in 1x pixels relative to XYOFFSET (not clamped).
struct Box {
  float x0, y0, x1, y1;
};
Box VertexBox(const Vtx* v, int n, uint64_t xyoffset);

// The vsync is traced (debug.fx_trace).
bool Traced();
void TraceDraw(uint32_t path, const Vtx* v, int n, uint32_t prim, bool deferred);
void FlushRun();
void ParseTrace(const char* text);
size_t TraceCount();
// No vsync traced, no run pending.
void ResetTrace();

// --- recording (fx_record.cpp) --------------------------------------------------------------

// One recorded GS draw, read byte for byte by the replay shader.
struct GpuPrim {
  float vertex[3][4];  // x, y (1x pixels), texture coordinates (U / 16, V / 16 or S, T)
  float colour[3][4];  // R, G, B, A, 0-255
  float q[3];
  uint32_t tex1_k;   // TEX1 bits 32-63 (K, for the LOD)
  float fog[3];
  uint32_t fogcol;
  uint32_t z[3];
  uint32_t stretched;  // of a widened list: kStretchedLeft, kStretchedRight (0 in a recorded one)
  uint32_t kind;     // 3 triangle, 6 sprite
  uint32_t prim;     // PRIM bits 0-10
  uint32_t texkind;  // 0 untextured, 1 a texture of its own, 2 the frame itself
  uint32_t frame_copy;  // texkind 1: the texture is a copy of the frame
  uint64_t tex0;
  uint64_t clamp;
  uint32_t tex1;
  uint32_t alpha;
  uint32_t fix;
  uint32_t test;
  uint32_t fbmsk;
  uint32_t zmsk;
  uint32_t flags;    // bit 0 FBA, bit 1 PABE, bit 2 COLCLAMP
  uint32_t zpsm;
  int32_t scissor[4];
  uint32_t texw, texh;
  uint32_t w, h;
};
static_assert(sizeof(GpuPrim) == 240);
constexpr uint32_t kStretchedLeft = 1;   // the sprite reaches over the left margin
constexpr uint32_t kStretchedRight = 2;  // over the right one
static_assert(offsetof(GpuPrim, colour) == 48 && offsetof(GpuPrim, q) == 96 && offsetof(GpuPrim, fog) == 112);
static_assert(offsetof(GpuPrim, fogcol) == 124 && offsetof(GpuPrim, z) == 128 && offsetof(GpuPrim, kind) == 144);
static_assert(offsetof(GpuPrim, texkind) == 152 && offsetof(GpuPrim, tex0) == 160 && offsetof(GpuPrim, clamp) == 168);
static_assert(offsetof(GpuPrim, tex1) == 176 && offsetof(GpuPrim, fbmsk) == 192 && offsetof(GpuPrim, zpsm) == 204);
static_assert(offsetof(GpuPrim, scissor) == 208 && offsetof(GpuPrim, texw) == 224 && offsetof(GpuPrim, w) == 232);

// A texture of a recorded draw: decoded now, or (pending) at replay from the pre-effect copy.
struct Tex {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;  // RGBA8 with the GS's alpha
  uint64_t tex0 = 0, texa = 0;
  bool pending = false;
  Vulkan::ImageHandle image;  // made by the replay, once
};

// GS memory before a post effect: the main GS's and the ownership GS's.
struct SnapVram {
  std::vector<uint8_t> main;
  std::vector<uint8_t> own;
  std::bitset<kPages> main_pages;  // pages of `main` that hold copied memory
};

struct PostFrame {
  uint32_t vsync = 0xFFFFFFFF;
  bool active = false, valid = false, refused = false;
  std::string reason, trigger;
  uint64_t decoded = 0;
  uint64_t tiles = 0;  // 64 x 64 tiles of the replay's dispatches at the scale, at most
  uint32_t fbw = 1, psm = 0, zbp = 0, zpsm = 0;
  bool snapshotted = false;
  uint32_t gen = 0;
  std::bitset<kPages> drawn_after;
  std::map<std::pair<uint64_t, uint64_t>, std::shared_ptr<Tex>> snap_tex;
  uint32_t native_zbp[4] = {};
  uint32_t native_zbp_count = 0;
  std::vector<GpuPrim> prims;
  std::vector<std::shared_ptr<Tex>> prim_tex;

  // A fresh record of vsync v: nothing recorded.
  static PostFrame Fresh(uint32_t v) {
    PostFrame f;
    f.vsync = v;
    return f;
  }
};

extern std::map<uint32_t, PostFrame> g_post;
extern std::map<uint32_t, std::shared_ptr<SnapVram>> g_snap;

// Post frames that are recording now.
template <class F>
void ForActive(F&& f) {
  for (auto& [fbp, pf] : g_post) {
    if (pf.active) f(fbp, pf);
  }
}
bool AnyActive();

void Record(PostFrame& pf, uint32_t fbp, const Vtx* v, int n, uint32_t prim, bool deferred);
void Refuse(PostFrame& pf, const char* reason);
// The draw in the walker's queue becomes a deferred effect draw (true) or not.
bool Defer(int n, uint32_t prim);
// The draw in the walker's queue (the current context's state) meets the start conditions
// of a post phase, whatever the frame's post record says.
bool StartsPhase(const Vtx* v, int n, uint32_t prim);
// A post phase starts: what the walker's start does to the record.
void StartPhase(PostFrame& pf, uint32_t path, const Vtx* v, int n, uint32_t prim);
// At the snapshot point: the pre-effect copies of every phase that has none yet.
void TakeSnapshots(ParallelGS::GSInterface& gs);
// Empties the post frames and this vsync's drawn set (the state was seeded afresh).
void ForgetPostFrames();
// Back to the start state: every record, overlay list, read render target and cached texture
// gone, the counters at zero.
void ResetRecord();
// The screen boxes of fbp's deferred draws; its veto boxes with the vsync they belong to.
const std::vector<Box>* OverlayBoxes(uint32_t fbp);
const std::vector<Box>* VetoBoxes(uint32_t fbp, uint32_t* vsync);

// --- the owner stream and the ownership GS (fx_owner.cpp) ------------------------------------

// A byte buffer that grows without initialising what it adds.
struct ByteBuffer {
  std::unique_ptr<uint8_t[]> data;
  size_t size = 0;
  size_t capacity = 0;

  void Reserve(size_t n);
  void Append(const void* bytes, size_t n) {
    if (size + n > capacity) Reserve(size + n);
    __builtin_memcpy(data.get() + size, bytes, n);
    size += n;
  }
  void Clear() { size = 0; }
  bool Empty() const { return size == 0; }
};

extern ByteBuffer g_obuf;
extern uint32_t g_obuf_path;

// Marker colours: the fog colour native batches get in the owner copy, and what a pixel
// fogged with it at fog value 0 becomes.
constexpr uint32_t kMarkerFog = 0x5BE713;
constexpr uint32_t kMarker = 0x5AE612;

bool OwnOn();        // the ownership GS exists
bool OwnThreaded();  // ... and is fed by its own thread
// Appends one A+D write to the owner copy.
void OwnAd(uint32_t reg, uint64_t value);
// End of a packet or a snapshot point: hands the copy on (or drops it without the GS).
void OwnFlush(uint32_t path);
// Hands the pending copy to the owner thread.
void OwnHandOver();
// Waits until the owner thread has done everything queued.
void OwnSync();
// The main thread waits while more than this much of the copy is queued and not yet drawn;
// the most the queue has held (a handed-over buffer more at most).
constexpr size_t kMaxOwnQueued = size_t{64} << 20;
size_t OwnQueuedPeak();
// At the snapshot point: the ownership GS's copy of the frame and Z pages of pf.
void OwnSnapshot(uint32_t fbp, const PostFrame& pf, const std::shared_ptr<SnapVram>& snap);
// The vsync's hand-over: the pending copy, then a flush of the ownership GS.
void OwnVsync();
// Seeds the walker's register shadow and GIF paths from the main GS.
void SeedShadow(ParallelGS::GSInterface& gs);
// Replaces the walker's four GIF paths (tag state and held bytes) and forgets a native run
// in progress: the walker starts following a stream in the middle.
void SeedPaths(const ps2host::gif::GifPath* paths);
// Back to the start state: an empty shadow, fresh paths, nothing drawn, copied or queued.
void ResetWalker();
// The ownership GS (null when off), and the presentation device the replay runs on.
ParallelGS::GSInterface* OwnGs();
Vulkan::Device* ReplayDevice();

// --- replay (fx_replay.cpp) ----------------------------------------------------------------

void BuildReplayProgram(Vulkan::Device* device);
// A 2D image for storage and sampling with the data (or nothing) as its contents, in the
// general layout (an R8G8B8A8 one as a replay target).
Vulkan::ImageHandle Storage(Vulkan::Device& dev, uint32_t w, uint32_t h, VkFormat format, const void* data);

// A pixel of a frame buffer in a 4 MiB image as RGBA8 (16-bit colours widened, alpha from
// bit 15; 24-bit ones opaque), its address from at (the buffer's format, page and width).
inline uint32_t ColourAt(const uint8_t* mem, const mrvnative::RowAddress& at, uint32_t x, uint32_t y) {
  namespace gs = ps2host::gs;
  const uint32_t a = at(x, y);
  if (at.psm == gs::kPsmCt16 || at.psm == gs::kPsmCt16S) {
    const uint32_t v = gs::Memory::Load16(mem + (a & 0x3FFFFE));
    return mrvnative::Rgb555(v) | (v & 0x8000 ? 0x80000000u : 0);
  }
  const uint32_t word = gs::Memory::Load32(mem + (a & 0x3FFFFC));
  return at.psm == gs::kPsmCt24 ? (word & 0xFFFFFF) | 0x80000000u : word;
}
// The addresses of the Z buffer zbp (format zpsm | 0x30, width fbw), for DepthAt.
inline mrvnative::RowAddress DepthAddress(uint32_t zbp, uint32_t fbw, uint32_t zpsm) {
  return mrvnative::RowAddress((zpsm & 15) | 0x30, zbp, fbw);
}
// The depth value at (x, y) of a Z buffer.
inline uint32_t DepthAt(const uint8_t* mem, const mrvnative::RowAddress& at, uint32_t x, uint32_t y) {
  namespace gs = ps2host::gs;
  const uint32_t a = at(x, y);
  if (at.psm == gs::kPsmZ16 || at.psm == gs::kPsmZ16S) return gs::Memory::Load16(mem + (a & 0x3FFFFE));
  const uint32_t word = gs::Memory::Load32(mem + (a & 0x3FFFFC));
  return at.psm == gs::kPsmZ32 ? word : word & 0xFFFFFF;
}
// Rows [y0, y1) of the frame s's colours (as ColourAt gives them) or depths (as DepthAt),
// into out, row y0 first: a page's run of a row at a time where the format allows, else
// pixel by pixel.
void FrameColours(const uint8_t* mem, const Surface& s, uint32_t y0, uint32_t y1, uint32_t* out);
void FrameDepths(const uint8_t* mem, const Surface& s, uint32_t y0, uint32_t y1, uint32_t* out);
uint32_t GsPixel(const uint8_t* mem, uint32_t fbp, uint32_t fbw, uint32_t psm, uint32_t x, uint32_t y);
// The depth value at (x, y) of the Z buffer zbp (format zpsm | 0x30, width fbw).
uint32_t GsDepth(const uint8_t* mem, uint32_t zbp, uint32_t fbw, uint32_t zpsm, uint32_t x, uint32_t y);

}  // namespace mrvfx
