// The native batch messages: each captured with the GS context it would have been drawn
// with and its texture decoded from the mirror through a content-hash cache, then kept in
// the list of its frame buffer for this vsync.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "config/mrvcfg.h"
#include "host/gpu_shm.h"
#include "host/mrvprof.h"
#include "native/capture_test.h"
#include "native/gif_tracker.h"
#include "native/mrvfx.h"
#include "native/mrvnative.h"
#include "native/mrvskin.h"
#include "native/native_frame.h"
#include "native/native_records.h"
#include "platform/os/log_gate.h"

namespace mrvnative {
namespace {

constexpr uint32_t kIndexedPsm = 18;  // PSM above this: indexed (or no colour) formats
constexpr size_t kTexCacheEntries = 1024;
constexpr size_t kTexCacheBytes = size_t{128} << 20;  // decoded pixels kept for reuse
constexpr size_t kVersionEntries = 4096;
constexpr size_t kClutSnapshots = 256;
constexpr uint32_t kListLifetime = 4;  // vsyncs a list stays displayable without pushes
// What all lists together may hold: records with their vertices, and the decoded textures
// they keep alive (a texture counts once per list). A game cannot make the capture keep
// more, whatever it sends within a vsync.
constexpr uint64_t kMaxListRecordBytes = uint64_t{256} << 20;
constexpr uint64_t kMaxListTextureBytes = uint64_t{256} << 20;
// Textures decoded for the capture in one vsync, by count and by texels: a scene's worth
// when it changes (the GS holds 4 MiB: 8 Mi texels of 4-bit textures at most); a game that
// makes every batch a new texture gets the rest cut. Each is also an image upload and a
// draw state of its own in the replay, which a CPU driver pays for per texture.
constexpr uint32_t kMaxNewTexturesPerVsync = 256;
constexpr uint64_t kMaxNewTexelsPerVsync = uint64_t{8} << 20;
// GS-rendered textures decoded again for one composite (each a new texture and image every
// composite), by count and by texels: as many as GS memory holds, one for each of its 16,384
// blocks of 256 bytes and 8 Mi texels (4 MiB at 4 bits). A frame that names more shows the
// GS picture.
constexpr uint32_t kMaxRecolours = kGsMemoryBytes / 256;
constexpr uint64_t kMaxRecolourTexels = uint64_t{kGsMemoryBytes} * 2;

// Kinds of refused batches, each logged once a second.
enum Refusal : uint32_t { kShortStrip = 1, kShortCamera = 2, kOverBound = 4, kNewTextures = 8, kRecolours = 16 };

struct FbFrame {
  std::vector<Stored> list;  // push order
  int32_t generation = -1;   // the vsync count of the first push of the list
  std::unordered_set<const Tex*> textures;
  uint64_t record_bytes = 0;
  uint64_t texture_bytes = 0;
  bool shown = false;  // on screen at a vsync since its first push
};

std::map<uint32_t, FbFrame> g_fb;
uint64_t g_list_record_bytes = 0;   // over all lists
uint64_t g_list_texture_bytes = 0;
std::shared_ptr<const Camera> g_cam;
uint32_t g_obj = 0;
std::shared_ptr<const mrvskin::Draw> g_env_pending;
CaptureCounters g_count;
struct DecodeBudget {
  uint32_t vsync = 0xFFFFFFFF;  // VsyncCount() the counts belong to
  uint32_t textures = 0;
  uint64_t texels = 0;
} g_decoded;

uint64_t LoadU64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

uint32_t Bits(uint64_t v, uint32_t lo, uint32_t n) {
  return static_cast<uint32_t>((v >> lo) & ((uint64_t{1} << n) - 1));
}

// A peer must not be able to flood the log: each kind of refusal is logged once a second.
mrvos::LogGate g_refusals{kLogPrefix};

// --- texture caches ------------------------------------------------------------------

struct VersionKey {
  uint64_t tex0, texa;
  bool operator==(const VersionKey&) const = default;
};
struct TextureKey {
  uint64_t tex0, texa, hash;
  bool operator==(const TextureKey&) const = default;
};
uint64_t MixKey(uint64_t tex0, uint64_t texa) {
  return (texa * 0xFF51AFD7ED558CCD + 0x3C062160CDB22005) ^ (tex0 * 0x9E3779B97F4A7C15);
}
struct VersionHash {
  size_t operator()(const VersionKey& k) const {
    const uint64_t x = MixKey(k.tex0, k.texa);
    return x ^ (x >> 29);
  }
};
struct TextureHasher {
  size_t operator()(const TextureKey& k) const {
    const uint64_t x = MixKey(k.tex0, k.texa) ^ (k.hash * 0xC4CEB9FE1A85EC53);
    return x ^ (x >> 29);
  }
};
struct Version {
  uint32_t generation = 0;
  uint64_t hash = 0;
};

struct TextureCache {
  std::unordered_map<VersionKey, Version, VersionHash> ver;
  std::unordered_map<TextureKey, std::shared_ptr<const Tex>, TextureHasher> cache;
  size_t cache_bytes = 0;
  std::unordered_map<uint64_t, std::shared_ptr<const ClutSnapshot>> snaps;
  std::shared_ptr<const Tex> white = std::make_shared<const Tex>(Tex{1, 1, {0xFFFFFFFF}});
};

TextureCache& Textures() {
  static TextureCache* c = new TextureCache();  // kept until the process ends
  return *c;
}

bool DecodesLeft() {
  return g_decoded.vsync != VsyncCount() ||
         (g_decoded.textures < kMaxNewTexturesPerVsync && g_decoded.texels < kMaxNewTexelsPerVsync);
}

// The cache key of the texture tex0 and texa describe as the mirror holds it now. Once this
// vsync can decode no more, a texture seen for the first time is not remembered: a game
// naming a new one with every batch would otherwise fill and empty the versions all vsync.
TextureKey KeyOf(uint64_t tex0, uint64_t texa) {
  TextureCache& c = Textures();
  const uint64_t t = tex0 & ~(uint64_t{7} << 61);  // CLD does not change the texture
  const uint32_t g = TextureGen(t);
  uint64_t h = 0;
  auto it = c.ver.find({t, texa});
  if (it == c.ver.end() && DecodesLeft()) {
    if (c.ver.size() > kVersionEntries) c.ver.clear();
    it = c.ver.try_emplace({t, texa}).first;
  }
  if (it == c.ver.end()) {
    h = TextureHash(t) | 1;
  } else {
    Version& v = it->second;
    if (v.hash == 0 || v.generation != g) {
      v.hash = TextureHash(t) | 1;
      v.generation = g;
    }
    h = v.hash;
  }
  if (Bits(tex0, 20, 6) > kIndexedPsm) h ^= ClutHash() * 31;
  return TextureKey{t, texa, h};
}

// The decoded texture of a key, shared while the pages it covers (and its CLUT) keep
// their content; null when it is not decoded yet.
std::shared_ptr<const Tex> CachedTexture(const TextureKey& key) {
  TextureCache& c = Textures();
  auto it = c.cache.find(key);
  return it == c.cache.end() ? nullptr : it->second;
}

std::shared_ptr<const Tex> DecodeIntoCache(const TextureKey& key, uint64_t tex0, uint64_t texa) {
  TextureCache& c = Textures();
  if (c.cache.size() > kTexCacheEntries || c.cache_bytes > kTexCacheBytes) {
    c.cache.clear();
    c.cache_bytes = 0;
  }
  g_count.texture_decodes += 1;
  mrvprof::Scope timer(mrvprof::kTexDecode);
  auto tex = std::make_shared<Tex>();
  tex->pixels = DecodeTexture(Mirror().Data(), tex0, texa, &tex->width, &tex->height, ClutBuffer());
  c.cache_bytes += tex->pixels.size() * sizeof(uint32_t);
  return c.cache[key] = std::move(tex);
}

uint64_t Texels(uint64_t tex0) { return uint64_t{1} << std::min(Bits(tex0, 26, 4), 10u) << std::min(Bits(tex0, 30, 4), 10u); }

// Bytes a decoded texture of tex0 takes.
uint64_t DecodedBytes(uint64_t tex0) { return sizeof(Tex) + 4 * Texels(tex0); }

// Whether this vsync may decode one texture more of tex0; counts it when it may.
bool TakeDecode(uint64_t tex0) {
  if (g_decoded.vsync != VsyncCount()) g_decoded = {VsyncCount(), 0, 0};
  const uint64_t texels = Texels(tex0);
  if (g_decoded.textures < kMaxNewTexturesPerVsync && g_decoded.texels + texels <= kMaxNewTexelsPerVsync) {
    g_decoded.textures += 1;
    g_decoded.texels += texels;
    return true;
  }
  g_refusals.Log(kNewTextures,
                 "vsync %u: %u new textures (%llu texels) decoded for the capture this vsync; further batches with new "
                 "textures are not stored this vsync",
                 LastVsync(), g_decoded.textures, static_cast<unsigned long long>(g_decoded.texels));
  return false;
}

// Whether DisplayList may still give f's records: pushed to within kListLifetime vsyncs.
bool Displayable(const FbFrame& f) { return int64_t{VsyncCount()} - f.generation <= kListLifetime; }

uint64_t RecordBytes(const Stored& r) { return sizeof(Stored) + r.vertices.size() * sizeof(GpuNativeVertex); }

void EmptyList(FbFrame& f) {
  g_list_record_bytes -= f.record_bytes;
  g_list_texture_bytes -= f.texture_bytes;
  f.list.clear();
  f.textures.clear();
  f.record_bytes = f.texture_bytes = 0;
  f.shown = false;
}

// The list of frame buffer fbp for this vsync: the first use in a later vsync empties it.
FbFrame& ListOf(uint32_t fbp) {
  FbFrame& f = g_fb[fbp];
  const int32_t now = static_cast<int32_t>(VsyncCount());
  if (f.generation != now) {
    EmptyList(f);
    f.generation = now;
  }
  return f;
}

// Whether the lists may hold one record more of record_bytes, with texture `tex` (already
// in the list or not), or with a texture of texture_bytes still to decode when tex is null.
bool ListsTake(const FbFrame& f, uint64_t record_bytes, const Tex* tex, uint64_t texture_bytes) {
  if (tex) texture_bytes = f.textures.count(tex) ? 0 : sizeof(Tex) + tex->pixels.size() * sizeof(uint32_t);
  if (g_list_record_bytes + record_bytes <= kMaxListRecordBytes &&
      g_list_texture_bytes + texture_bytes <= kMaxListTextureBytes) {
    return true;
  }
  g_refusals.Log(kOverBound,
                 "vsync %u: the captured lists hold %llu MiB of records and %llu MiB of textures; further batches are "
                 "not stored this vsync",
                 LastVsync(), static_cast<unsigned long long>(g_list_record_bytes >> 20),
                 static_cast<unsigned long long>(g_list_texture_bytes >> 20));
  return false;
}

// The CLUT buffer as it is now, shared by every record that saw the same buffer.
std::shared_ptr<const ClutSnapshot> ClutNow() {
  TextureCache& c = Textures();
  const uint64_t h = ClutHash();
  if (c.snaps.size() > kClutSnapshots && !c.snaps.count(h)) c.snaps.clear();
  auto& snap = c.snaps[h];
  if (!snap) {
    auto s = std::make_shared<ClutSnapshot>();
    std::memcpy(s->data(), ClutBuffer(), sizeof(ClutSnapshot));
    snap = std::move(s);
  }
  return snap;
}

// --- capture -------------------------------------------------------------------------

// Fills the record's GS context, object id and texture from the GIF tag at tag; false when
// the lists cannot take it (its texture is then not decoded).
bool Snap(Stored& r, const uint8_t* tag) {
  mrvprof::Scope timer(mrvprof::kBatchSnap);
  r.object = g_obj;
  const uint64_t lo = LoadU64(tag);
  uint64_t prim = (lo >> 46) & 1 ? (lo >> 47) & 0x7FF : Reg(kRegPrim);
  if ((Reg(kRegPrmodecont) & 1) == 0) prim = (prim & 7) | (Reg(kRegPrmode) & 0x7F8);
  const uint32_t c = (prim >> 9) & 1;
  r.prim = prim;
  r.tex0 = Reg(kRegTex0 + c);
  r.clamp = Reg(kRegClamp + c);
  r.tex1 = Reg(kRegTex1 + c);
  r.xyoffset = Reg(kRegXyoffset + c);
  r.texa = Reg(kRegTexa);
  r.fogcol = Reg(kRegFogcol);
  r.scissor = Reg(kRegScissor + c);
  r.alpha = Reg(kRegAlpha + c);
  r.test = Reg(kRegTest + c);
  r.frame = Reg(kRegFrame + c);
  r.zbuf = Reg(kRegZbuf + c);
  const FbFrame& list = ListOf(Bits(r.frame, 0, 9));
  r.tex = Textures().white;
  if (!(prim & 0x10)) return ListsTake(list, RecordBytes(r), r.tex.get(), 0);  // TME clear: untextured
  const TextureKey key = KeyOf(r.tex0, r.texa);
  r.tex = CachedTexture(key);
  if (!ListsTake(list, RecordBytes(r), r.tex.get(), DecodedBytes(r.tex0))) return false;
  if (!r.tex) {
    if (!TakeDecode(r.tex0)) return false;
    r.tex = DecodeIntoCache(key, r.tex0, r.texa);
  }
  r.gs_rendered = mrvfx::GsRenderedTexture(r.tex0);
  if (Bits(r.tex0, 20, 6) > kIndexedPsm && r.gs_rendered) r.clut = ClutNow();
  return true;
}

// Attaches the current camera and appends the record to its frame buffer's list (Snap
// made sure the lists take it).
void Push(Stored&& r) {
  r.camera = g_cam;
  FbFrame& f = ListOf(Bits(r.frame, 0, 9));
  const uint64_t record_bytes = RecordBytes(r);
  if (f.textures.insert(r.tex.get()).second) {
    const uint64_t texture_bytes = sizeof(Tex) + r.tex->pixels.size() * sizeof(uint32_t);
    f.texture_bytes += texture_bytes;
    g_list_texture_bytes += texture_bytes;
  }
  f.record_bytes += record_bytes;
  g_list_record_bytes += record_bytes;
  f.list.push_back(std::move(r));
}

bool AdcEnabled() {
  static const bool on = mrvcfg::GetBool("debug.native_adc");
  return on;
}

// Turns a strip whose ADC words mark vertices that complete no triangle into a triangle
// list; a strip without such marks (or without the words) stays as it is.
void ApplyAdc(Stored& r, const uint8_t* words, uint32_t count) {
  auto adc = [&](uint32_t j) {
    uint32_t w;
    std::memcpy(&w, words + 4 * (j / 32), 4);
    return (w >> (j % 32)) & 1;
  };
  bool any = false;
  for (uint32_t j = 2; j < count && !any; ++j) any = adc(j);
  if (!any) return;
  std::vector<GpuNativeVertex> tris;
  tris.reserve(size_t{3} * (count - 2));
  for (uint32_t j = 2; j < count; ++j) {
    if (adc(j)) continue;
    tris.insert(tris.end(), {r.vertices[j - 2], r.vertices[j - 1], r.vertices[j]});
  }
  r.vertices = std::move(tris);
  r.tri_list = true;
}

void Strip(uint32_t count, const uint8_t* data, uint32_t bytes) {
  const uint64_t need = kGpuNativeBatchBytes + uint64_t{kGpuNativeVertexBytes} * count;
  if (bytes < need) {
    g_refusals.Log(kShortStrip, "strip batch of %u vertices needs %llu bytes, has %u: refused", count,
                   static_cast<unsigned long long>(need), bytes);
    return;
  }
  g_count.batches += 1;
  g_count.vertices += count;
  GpuNativeBatch header;
  std::memcpy(&header, data, sizeof header);
  FxNative(data + kGpuNativeTagOffset, 1);
  std::vector<GpuNativeVertex> vertices(count);
  if (count) std::memcpy(vertices.data(), data + kGpuNativeBatchBytes, size_t{kGpuNativeVertexBytes} * count);
  if (!Near()) {
    mrvskin::Set0Prev(header, vertices.data(), count, nullptr, nullptr);  // the history advances
    return;
  }
  Stored r;
  r.header = header;
  r.vertices = std::move(vertices);
  r.prev_valid = mrvskin::Set0Prev(header, r.vertices.data(), count, r.vertices.data(), r.prev_mvp);
  const uint64_t adc_words = (uint64_t{count} + 31) / 32;
  if (count > 2 && AdcEnabled() && bytes >= need + 4 * adc_words) ApplyAdc(r, data + need, count);
  if (Snap(r, reinterpret_cast<const uint8_t*>(&r.header) + kGpuNativeTagOffset)) Push(std::move(r));
}

// A skinned or lit record of draw for one pass, captured with the tag at tag_offset.
void PushSkin(const std::shared_ptr<const mrvskin::Draw>& draw, int32_t pass, const uint8_t* tag) {
  Stored r;
  r.skin = draw;
  r.pass = pass;
  std::memcpy(r.header.vec[0], draw->header.viewport_scale, sizeof r.header.vec[0]);
  if (Snap(r, tag)) Push(std::move(r));
}

void Skin(uint32_t kind, uint32_t count, const uint8_t* data, uint32_t bytes) {
  std::shared_ptr<const mrvskin::Draw> draw;
  {
    mrvprof::Scope timer(mrvprof::kBatchSkin);
    draw = mrvskin::Message(kind, count, data, bytes);
  }
  g_env_pending.reset();
  if (!draw) return;
  g_count.batches += 1;
  g_count.vertices += count;
  const int32_t v = draw->variant;
  FxNative(draw->header.main_tag, v == 2 ? 2 : 1);
  if (v == 2) FxNative(draw->header.second_tag, 0);
  if (v == 3) g_env_pending = draw;
  if (!Near()) return;
  PushSkin(draw, 0, draw->header.main_tag);
  if (v == 2) PushSkin(draw, 1, draw->header.second_tag);
}

void EnvRepeat() {
  if (g_env_pending) {
    FxNative(g_env_pending->header.env_tag, 1);
    if (Near()) PushSkin(g_env_pending, 2, g_env_pending->header.env_tag);
  }
  g_env_pending.reset();
}

void CameraMessage(const uint8_t* data, uint32_t bytes) {
  g_obj = 0;
  if (bytes < kGpuNativeCameraBytes) {
    g_refusals.Log(kShortCamera, "camera batch of %u bytes refused (%u needed)", bytes, kGpuNativeCameraBytes);
    return;
  }
  GpuNativeCamera payload;
  std::memcpy(&payload, data, sizeof payload);
  auto cam = std::make_shared<Camera>();
  std::memcpy(cam->matrix, payload.matrix, sizeof cam->matrix);
  std::memcpy(cam->vec0, payload.vec0, sizeof cam->vec0);
  std::memcpy(cam->vec1, payload.vec1, sizeof cam->vec1);
  if (!InvertMatrix(cam->matrix, cam->inverse)) {
    g_cam.reset();  // a singular camera is dropped: later batches carry none
    return;
  }
  cam->valid = true;
  g_cam = std::move(cam);
}

}  // namespace

void Batch(uint32_t kind, uint32_t count, const uint8_t* data, uint32_t bytes) {
  XferFlush();
  mrvprof::Scope timer(mrvprof::kBatch);
  switch (kind) {
    case kGpuNativeSet0Strip: Strip(count, data, bytes); break;
    case kGpuNativeSkinDraw:
    case kGpuNativeSkinPalette:
    case kGpuNativeSet0Lit: Skin(kind, count, data, bytes); break;
    case kGpuNativeEnvRepeat: EnvRepeat(); break;
    case kGpuNativeCamera: CameraMessage(data, bytes); break;
    case kGpuNativeObjectId: g_obj = count; break;
    default: break;  // None and unknown kinds
  }
}

// Batches are kept only for a composite or shot to come. While the renderer is off its
// vsync count stands, so a list would only grow: nothing is kept (switching on starts anew).
bool Near() {
  const uint32_t v = LastVsync();
  return On() && (LiveCompositing() || ShotWithin(v, v + 3));
}

bool InvertMatrix(const float m[16], float inverse[16]) {
  double a[4][8];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      a[r][c] = m[r * 4 + c];
      a[r][c + 4] = r == c ? 1.0 : 0.0;
    }
  }
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r) {
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    }
    if (!(std::fabs(a[pivot][c]) >= 1e-20)) return false;
    if (pivot != c) std::swap(a[pivot], a[c]);
    const double p = a[c][c];
    for (double& x : a[c]) x /= p;
    for (int r = 0; r < 4; ++r) {
      if (r == c || a[r][c] == 0.0) continue;
      const double f = a[r][c];
      for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
    }
  }
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) inverse[r * 4 + c] = static_cast<float>(a[r][c + 4]);
  }
  return true;
}

void FxNative(const uint8_t* tag, uint32_t n) {
  if (n) mrvfx::NativeNext(n);
  const uint64_t lo = LoadU64(tag);
  const uint32_t c = (lo >> 46) & 1 ? (lo >> 56) & 1 : (Reg(kRegPrim) >> 9) & 1;
  mrvfx::NativeFbp(Bits(Reg(kRegFrame + c), 0, 9), Bits(Reg(kRegZbuf + c), 0, 9));
}

uint32_t DisplayedFbp(uint64_t pmode, uint64_t dispfb1, uint64_t display1, uint64_t dispfb2) {
  if ((pmode & 3) == 2) return Bits(dispfb2, 0, 9);  // circuit 2 alone
  if (dispfb1) return Bits(dispfb1, 0, 9);
  if (display1) return 0;
  return Bits(dispfb2, 0, 9);
}

std::vector<const Stored*> DisplayList(uint64_t pmode, uint64_t dispfb1, uint64_t display1, uint64_t dispfb2,
                                       uint32_t* fbp) {
  *fbp = DisplayedFbp(pmode, dispfb1, display1, dispfb2);
  std::vector<const Stored*> out;
  auto it = g_fb.find(*fbp);
  if (it == g_fb.end() || it->second.list.empty() || !Displayable(it->second)) return out;
  out.reserve(it->second.list.size());
  for (const Stored& s : it->second.list) out.push_back(&s);
  return out;
}

void ListShown(uint32_t fbp) {
  auto it = g_fb.find(fbp);
  if (it != g_fb.end() && !it->second.list.empty()) it->second.shown = true;
}

void DropListsPastUse() {
  const int32_t now = static_cast<int32_t>(VsyncCount());
  for (auto& [fbp, f] : g_fb) {
    if (f.list.empty()) continue;
    // A game that shows a frame for two vsyncs or more draws nothing into it meanwhile; one
    // that draws into a buffer it has shown, with no batch for it, draws another frame there.
    const bool drawn_over = f.shown && f.generation != now && mrvfx::DrawnThisVsync(fbp);
    // Nor is a list shown again once it is too old: only a new push (which starts it anew)
    // makes it displayable, so it lets go of what it holds now.
    if (drawn_over || !Displayable(f)) EmptyList(f);
  }
}

void DropList(uint32_t fbp) {
  auto it = g_fb.find(fbp);
  if (it != g_fb.end()) EmptyList(it->second);
}

Region MakeRegion(const Stored& r) {
  Region g;
  g.fbp = Bits(r.frame, 0, 9);
  g.fbw = std::max(1u, Bits(r.frame, 16, 6));
  g.psm = Bits(r.frame, 24, 6);
  g.zbp = Bits(r.zbuf, 0, 9);
  g.zpsm = Bits(r.zbuf, 24, 4);
  g.width = std::min(g.fbw * 64, Bits(r.scissor, 16, 11) + 1);
  g.height = Bits(r.scissor, 48, 11) + 1;
  g.offx = static_cast<float>(Bits(r.xyoffset, 0, 16)) / 16.0f;
  g.offy = static_cast<float>(Bits(r.xyoffset, 32, 16)) / 16.0f;
  g.zscale = g.zpsm == 0 ? std::ldexp(1.0f, -32) : g.zpsm == 1 ? std::ldexp(1.0f, -24) : std::ldexp(1.0f, -16);
  g.margin = 0;
  return g;
}

void Mul4(const float a[4][4], const float b[4][4], float out[4][4]) {
  float t[4][4];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a[i][k] * b[k][j];
      t[i][j] = s;
    }
  }
  std::memcpy(out, t, sizeof t);
}

const CaptureCounters& Counters() { return g_count; }

CaptureMemory CaptureBytes() {
  return {g_list_record_bytes, kMaxListRecordBytes, g_list_texture_bytes, kMaxListTextureBytes,
          Textures().cache_bytes, kTexCacheBytes};
}

size_t CaptureBuffers() { return g_fb.size(); }

void test::EmptyTextureCache() {
  TextureCache& c = Textures();
  c.ver.clear();
  c.cache.clear();
  c.cache_bytes = 0;
  c.snaps.clear();
  g_decoded = {};
}

void ClearCaptures() {
  g_fb.clear();
  g_list_record_bytes = g_list_texture_bytes = 0;
}

int32_t CaptureGeneration(uint32_t fbp) {
  auto it = g_fb.find(fbp);
  return it == g_fb.end() ? -1 : it->second.generation;
}

void ResetObject() { g_obj = 0; }

uint32_t CurrentObject() { return g_obj; }

bool RetextureGsRendered(const std::vector<const Stored*>& list, const uint8_t* vram) {
  struct Key {
    uint64_t tex0, texa;
    const ClutSnapshot* clut;
    bool operator==(const Key&) const = default;
  };
  struct KeyHasher {
    size_t operator()(const Key& k) const {
      const uint64_t x = MixKey(k.tex0, k.texa) ^ (reinterpret_cast<uintptr_t>(k.clut) * 0xC4CEB9FE1A85EC53);
      return x ^ (x >> 29);
    }
  };
  std::unordered_map<Key, std::shared_ptr<const Tex>, KeyHasher> done;
  uint64_t texels = 0;
  for (const Stored* s : list) {
    if (!s->gs_rendered || !done.try_emplace(Key{s->tex0, s->texa, s->clut.get()}).second) continue;
    texels += Texels(s->tex0);
    if (done.size() <= kMaxRecolours && texels <= kMaxRecolourTexels) continue;
    g_refusals.Log(
        kRecolours,
        "vsync %u: more than %u GS-rendered textures or %llu texels to decode again for the composite; the GS "
        "picture shows",
        LastVsync(), kMaxRecolours, static_cast<unsigned long long>(kMaxRecolourTexels));
    return false;
  }
  for (const Stored* s : list) {
    if (!s->gs_rendered) continue;
    std::shared_ptr<const Tex>& tex = done[Key{s->tex0, s->texa, s->clut.get()}];
    if (!tex) {
      auto decoded = std::make_shared<Tex>();
      decoded->pixels =
          DecodeTexture(vram, s->tex0, s->texa, &decoded->width, &decoded->height, s->clut ? s->clut->data() : nullptr);
      tex = std::move(decoded);
    }
    // The lists own their records; DisplayList only hands them out read-only.
    const_cast<Stored*>(s)->tex = tex;
  }
  return true;
}

}  // namespace mrvnative
