#include "ui/art.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "config/mrvcfg.h"
#include "menu/menu_render.h"
#include "host/mrvprof.h"
#include "native/gs_memory.h"
#include "native/mrvnative.h"
#include "native/ui_art_calls.h"
#include "platform/gs/gs_interface.h"
#include "platform/os/atomic_file.h"
#include "platform/os/folders.h"
#include "platform/os/log_gate.h"
#include "ui/art_budget.h"
#include "ui/art_messages.h"
#include "ui/sparse_gs_memory.h"
#include "ui/mrvui.h"
#include "ui/png_read.h"
#include "ui/texture_upload.h"
#include "ui/ui_log.h"
#include "ui/upscale_pool.h"

namespace mrvui {
namespace {

namespace gs = ps2host::gs;

// TEX0 bits that say where and how a texture is stored: TBP0, TBW, PSM, TW, CBP, CPSM, CSM.
// Entries are invalidated by these.
constexpr uint64_t kTex0Mask = 0xFFFFE03FFFFFFF;
// The cache key also holds TH and CSA: they change the decoded size and palette.
constexpr uint64_t kTex0KeyMask = kTex0Mask | uint64_t{0xF} << 30 | uint64_t{0x1F} << 56;
constexpr uint64_t kSetMul = 0xC2B2AE3D27D4EB4F;
constexpr uint64_t kTexaMul = 0x9E3779B97F4A7C15;
constexpr uint64_t kHashStart = 0x14650FB0739D0383;
constexpr uint64_t kHashPrime = 0x100000001B3;

constexpr size_t kMaxTexsets = 6;

// What the game can make the art keep, whatever it sends: each cache has a budget and gives
// up its least recently used entries past it (between frames for what draws may hold).
// Art sets are bounded as they are made, and only texture sets are ever given up:
// - texture sets by their number (6 sets of at most 4 MiB of written GS memory each);
// - snapshots of the art area by theirs (256 of 256 KiB). Each is taken whenever the game
//   marks it, whatever it costs: the game cannot take it again later (GS memory has moved on);
// - snapshots of one texture by what they hold, 64 MiB: the pages they copied and a record
//   of each texture. A new one past that is not taken (those the game has stay); one taken
//   again over the pages it holds always fits.
constexpr uint64_t kSetMaxBytes = uint64_t{4} << 20;
constexpr uint32_t kAreaSnapshots = kSnapshotNumbers;
constexpr uint64_t kTextureSnapshotBudget = uint64_t{64} << 20;
constexpr uint64_t kTextureRecordBytes = 64;
// Texture snapshot bytes read in one vsync (each hashed, and copied when it changed, counted
// once): 24 MiB, five changed 1024 x 1024 textures; later ones of the vsync are not taken
// (the set keeps what it holds). A marker repeated over unchanged pages reads nothing.
constexpr uint64_t kSnapshotBytesPerVsync = uint64_t{24} << 20;
// Decoded textures of sets, snapshots and the live GS memory with their 2x upscales: 96 MiB,
// each counted at least 16 KiB (an image's own cost); decoded again when asked for.
constexpr uint64_t kTextureBudget = uint64_t{96} << 20;
constexpr uint64_t kTextureMinBytes = uint64_t{16} << 10;
// New texture pixels decoded in one frame: 16 MiB (four 1024 x 1024 textures); the rest is
// decoded in the frames after.
constexpr uint64_t kDecodeBytesPerFrame = uint64_t{16} << 20;
// Images: their 4x upscales 64 MiB, the pictures they are made from 32 MiB. An image whose
// upscale was given up is upscaled again from its picture when asked for; one whose picture
// is gone too is forgotten, so the game's next send of it is taken.
constexpr uint64_t kImageBudget = uint64_t{64} << 20;
constexpr uint64_t kImageSourceBudget = uint64_t{32} << 20;
// What the caches keep is told beside their budgets at the first frame after every 600th
// vsync, and when mrv-gpu quits: each time only when it changed.
constexpr uint32_t kKeptLineEvery = 600;

// The art area a whole-area snapshot copies: the last 256 KiB of GS memory.
constexpr uint32_t kAreaOffset = 0x3C0000;
constexpr uint32_t kAreaBytes = 0x40000;
constexpr uint32_t kPageBytes = 8192;
constexpr int kMaxDumps = 40;

// Images are upscaled 4x: 1 Mpixel in is 16 Mpixels (64 MiB) out. Snapshot textures 2x.
constexpr uint64_t kMaxImagePixels = uint64_t{1} << 20;
constexpr uint64_t kMaxSnapshotUpscalePixels = 524288;

// The budgets and limits above that bound what the game can make the art hold and read, in
// one record: a test runs the same rules at a smaller scale (test::ArtScaleLimits).
struct Limits {
  uint64_t texture_snapshot_budget = kTextureSnapshotBudget;
  uint64_t snapshot_bytes_per_vsync = kSnapshotBytesPerVsync;
  uint64_t texture_budget = kTextureBudget;
  uint64_t texture_min_bytes = kTextureMinBytes;
  uint64_t decode_bytes_per_frame = kDecodeBytesPerFrame;
  uint64_t image_budget = kImageBudget;
  uint64_t image_source_budget = kImageSourceBudget;
  uint64_t max_image_pixels = kMaxImagePixels;
  uint64_t max_snapshot_upscale_pixels = kMaxSnapshotUpscalePixels;
};
Limits g_lim;

// Texture-cache refresh limits, in UI frames.
constexpr uint32_t kGsReadEvery = 30;
constexpr uint32_t kMirrorCheckEvery = 2;

struct Entry {
  uint64_t id = 0;
  uint32_t width = 0, height = 0;
  int32_t gen = -1;   // live textures: the pages' generation decoded; -1: decode again
  uint64_t mark = 0;  // set textures: their set's mark when decoded
  uint32_t checked = 0;
  uint64_t hash = 0;  // content of the last upload (live textures)
  uint32_t set = 0;
  uint64_t tex0 = 0;  // TEX0 & kTex0Mask
  int32_t stamp = 0;  // of the latest 2x upscale
};

// An image the game sent: its picture (kept to upscale again), the upscale on its way and
// the uploaded upscale.
struct Image {
  uint64_t hash = 0;
  uint32_t width = 0, height = 0;  // of the picture
  std::vector<uint32_t> source;    // empty once given up
  std::shared_ptr<UpscaleJob> job;
  uint64_t tex = 0;
};

struct TextureUpscale {
  uint64_t key;
  int32_t stamp;
  uint32_t width, height;  // upscaled size
  std::shared_ptr<UpscaleJob> job;
};

struct Override {
  uint64_t id = 0;
  uint32_t width = 0, height = 0;
  bool tried = false;
};

// What a snapshot of one texture copied.
struct TextureCopy {
  uint64_t hash;
  uint64_t mark;  // its textures decoded before are stale
};

// A texture set or a snapshot: its GS memory (made at its first write: a set nothing was
// written into takes none), what its textures were decoded against, the cache entries decoded
// from it (so that a message touches only its own set's) and, for a snapshot, what it copied.
struct ArtSet {
  std::unique_ptr<SparseGsMemory> mem;
  uint64_t mark = 0;  // of its last change: its textures decoded before are stale
  std::unordered_set<uint64_t> entries;
  bool area_taken = false;
  uint64_t area_hash = 0;
  std::unordered_map<uint64_t, TextureCopy> textures;  // by TEX0 & kTex0Mask
};

// The content hash of stretches of the mirror, kept while none of their pages has been
// written since: no page has a generation past the mirror's when it was taken. A marker the
// game repeats over the same art then reads nothing.
struct MirrorHash {
  bool known = false;
  uint64_t start[2] = {}, bytes[2] = {};
  uint32_t gen = 0;
  uint64_t hash = 0;
};

ParallelGS::GSInterface* g_gs = nullptr;
std::unordered_map<uint32_t, ArtSet> g_sets;
std::vector<uint32_t> g_set_order;  // sets made by ArtTexset, oldest first
uint64_t g_set_gen = 0;             // the last mark given to a set
uint64_t g_texture_snapshot_bytes = 0;  // held by snapshots of one texture
MirrorHash g_area_hash, g_texture_hash;  // of the art area, of the last texture snapshot read
std::unordered_map<uint64_t, Entry> g_tex;
ArtBudget g_tex_budget{kTextureBudget};
std::vector<TextureUpscale> g_upscales;
std::unordered_map<uint32_t, Image> g_images;
ArtBudget g_image_budget{kImageBudget};
ArtBudget g_source_budget{kImageSourceBudget};
uint32_t g_frame = 0;
uint32_t g_decodes = 0;
uint64_t g_decode_ns = 0;
uint64_t g_decoded_bytes = 0;  // new texture pixels this frame
uint32_t g_vsyncs = 0;
uint64_t g_snapshot_bytes = 0;  // read for texture snapshots this vsync
bool g_tell_kept = false;       // the next frame tells what the caches keep
std::string g_kept_told;        // what it told last
// What the budgets give up or refuse, once per kind a second.
mrvos::LogGate g_log_gate{kLogPrefix};

enum LogKind : uint32_t {
  kLogTextures = 2,
  kLogDecodes = 4,
  kLogImages = 8,
  kLogSources = 16,
  kLogNoMemory = 32,
  kLogLargeImage = 64,
  kLogBusy = 128,
  kLogSnapshots = 256,
  kLogSnapshotBudget = 512,
  kLogSnapshotNumber = 1024,
};
int g_dumps = 0;
std::unordered_map<std::string, Override> g_overrides;
uint32_t g_ui_version = 0;
bool g_ui_rebuilt = false;

// Content hash of a stretch of GS memory (bytes is a multiple of 8).
uint64_t Fold64(uint64_t h, const uint8_t* p, uint64_t bytes) { return FoldWords(h, p, bytes / 8); }

uint64_t Fold32(const std::vector<uint32_t>& pixels) {
  uint64_t h = kHashStart;
  for (uint32_t p : pixels) h = (h ^ p) * kHashPrime;
  return h;
}

unsigned long long ToMiB(uint64_t bytes) { return static_cast<unsigned long long>(bytes >> 20); }

// GS alpha (0x80 opaque) to ordinary alpha.
void DoubleAlpha(std::vector<uint32_t>& pixels) {
  for (uint32_t& p : pixels) {
    const uint32_t a = std::min<uint32_t>(255, (p >> 24) * 2);
    p = (p & 0xFFFFFF) | a << 24;
  }
}

bool IsAreaSnapshot(uint32_t set) { return set >= kSnapshotSets && set < kSnapshotSets + kSnapshotNumbers; }
bool IsSnapshot(uint32_t set) {
  return IsAreaSnapshot(set) || (set >= kSnapshotTexSets && set < kSnapshotTexSets + kSnapshotNumbers);
}

ArtSet* FindSet(uint32_t set) {
  auto it = g_sets.find(set);
  return it == g_sets.end() ? nullptr : &it->second;
}

// What a set's textures decode from: its memory, or zeros while nothing was written into it
// (null only when not even those could be had).
const uint8_t* SetData(const ArtSet& s) {
  static const SparseGsMemory zeros;
  return s.mem ? s.mem->Data() : zeros.Data();
}

// The memory of a set to write into; null when no address space is left for it.
SparseGsMemory* WritableMemory(uint32_t set, ArtSet& s) {
  if (!s.mem) {
    auto mem = std::make_unique<SparseGsMemory>();
    if (!mem->Ok()) {
      g_log_gate.Log(kLogNoMemory, "art set %08x: no memory for it; not written", set);
      return nullptr;
    }
    s.mem = std::move(mem);
  }
  return s.mem.get();
}

// The set changed: what was decoded from it is stale.
void MarkSet(ArtSet& s) { s.mark = ++g_set_gen; }

// The mark a texture of the set is decoded against: the set's, or a later snapshot's of
// that texture (masked: its TEX0 & kTex0Mask).
uint64_t SetMark(const ArtSet& s, uint64_t masked) {
  if (s.textures.empty()) return s.mark;
  auto t = s.textures.find(masked);
  return t == s.textures.end() ? s.mark : std::max(s.mark, t->second.mark);
}

// A texture set goes, and the textures decoded from it.
void DropSet(uint32_t set) {
  auto it = g_sets.find(set);
  if (it == g_sets.end()) return;
  for (uint64_t key : it->second.entries) {
    auto e = g_tex.find(key);
    if (e == g_tex.end() || e->second.set != set) continue;
    ReleaseTexture(e->second.id);
    g_tex_budget.Drop(key);
    g_tex.erase(e);
  }
  g_sets.erase(it);
  std::erase(g_set_order, set);
}

// Memory a copy of bytes to offset would add to set s (null: a set not made yet).
uint64_t NewBytes(const ArtSet* s, uint64_t offset, uint64_t bytes) {
  if (s && s->mem) return s->mem->NewBytes(offset, bytes);
  if (bytes == 0) return 0;
  const uint64_t end = std::min(offset + bytes, SparseGsMemory::kBytes);
  return (end - 1) / kPageBytes * kPageBytes + kPageBytes - offset / kPageBytes * kPageBytes;
}

// Memory of all sets, and what they can hold at most.
uint64_t SetBytes() {
  uint64_t bytes = 0;
  for (const auto& [id, s] : g_sets) bytes += s.mem ? s.mem->Bytes() : 0;
  return bytes;
}
uint64_t SetBound() {
  return kMaxTexsets * kSetMaxBytes + uint64_t{kAreaSnapshots} * kAreaBytes + g_lim.texture_snapshot_budget;
}

// The pages stretches [start, start + bytes) of the mirror lie in have not been written
// since generation gen.
bool PagesUnchangedSince(const uint64_t start[2], const uint64_t bytes[2], uint32_t gen) {
  for (int i = 0; i < 2; ++i) {
    for (uint64_t page = start[i] / kPageBytes; page * kPageBytes < start[i] + bytes[i]; ++page) {
      if (mrvnative::PageGen(static_cast<uint32_t>(page)) > gen) return false;
    }
  }
  return true;
}

// Whether cache holds the hash of the mirror's stretches as they are now.
bool MirrorHashKnown(const MirrorHash& cache, const uint64_t start[2], const uint64_t bytes[2]) {
  return cache.known && std::equal(start, start + 2, cache.start) && std::equal(bytes, bytes + 2, cache.bytes) &&
         PagesUnchangedSince(start, bytes, cache.gen);
}

// Hashes the mirror's stretches into cache.
uint64_t TakeMirrorHash(MirrorHash& cache, const uint64_t start[2], const uint64_t bytes[2]) {
  const uint8_t* mirror = mrvnative::MirrorData();
  cache.known = true;
  std::copy(start, start + 2, cache.start);
  std::copy(bytes, bytes + 2, cache.bytes);
  cache.gen = mrvnative::MirrorGen();  // after the pending pixels went in: later ones come later
  cache.hash = Fold64(Fold64(kHashStart, mirror + start[0], bytes[0]), mirror + start[1], bytes[1]);
  return cache.hash;
}

// display.ui is read again only after a settings change.
bool UiRebuilt() {
  const uint32_t version = mrvcfg::Version();
  if (version != g_ui_version) {
    g_ui_version = version;
    g_ui_rebuilt = mrvcfg::Get("display.ui") == "rebuilt";
  }
  return g_ui_rebuilt;
}

// debug.art_dump: hexadecimal TEX0 values, one character between them. Each is decoded from
// the snapshot set and written raw into the user's data folder.
void DumpSnapshot(const SparseGsMemory& mem) {
  const std::string list = mrvcfg::Get("debug.art_dump");
  if (list.empty() || g_dumps >= kMaxDumps) return;
  const std::string folder = mrvos::AppDataDir();
  if (folder.empty()) return;
  const char* p = list.c_str();
  while (*p && g_dumps < kMaxDumps) {
    char* end = nullptr;
    const uint64_t tex0 = std::strtoull(p, &end, 16);
    if (end == p) break;
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> pixels = mrvnative::DecodeVramTexture(mem.Data(), tex0, 0, &w, &h);
    char name[96];
    std::snprintf(name, sizeof name, "/mrv/art_dump/art_%02d_%llx_%ux%u.rgba", g_dumps,
                  static_cast<unsigned long long>(tex0), w, h);
    const std::string path = folder + name;
    mrvos::MakeParentFolders(path);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(pixels.data(), 4, pixels.size(), f);
      std::fclose(f);
      ++g_dumps;
    }
    p = *end ? end + 1 : end;
  }
}

// paraLLEl-GS memory with everything sent so far drawn; null without a GS.
const uint8_t* GsMemory() {
  if (!g_gs) return nullptr;
  g_gs->flush();
  return static_cast<const uint8_t*>(g_gs->map_vram_read(0, gs::kMemoryBytes));
}

// The texture of an entry was uploaded anew (or its upscale replaced it): its bytes count.
void HoldTexture(uint64_t key, uint32_t width, uint32_t height) {
  g_tex_budget.Hold(key, std::max(uint64_t{width} * height * 4, g_lim.texture_min_bytes));
}

// Decode of a live (set 0) texture: uploaded only when its content changed.
void FinishLive(uint64_t key, Entry& e, std::vector<uint32_t>& pixels, uint32_t w, uint32_t h) {
  e.checked = g_frame;
  DoubleAlpha(pixels);
  const uint64_t hash = Fold32(pixels);
  if (hash != e.hash || e.id == 0) {
    e.id = UploadTexture(e.id, pixels.data(), w, h);
    HoldTexture(key, w, h);
  }
  e.hash = hash;
  e.width = w;
  e.height = h;
}

void StartTextureUpscale(uint64_t key, Entry& e, const std::vector<uint32_t>& pixels) {
  if (uint64_t{e.width} * e.height > g_lim.max_snapshot_upscale_pixels) return;
  for (TextureUpscale& u : g_upscales) {
    if (u.key == key) u.job->Cancel();  // superseded
  }
  e.stamp += 1;
  if (auto job = StartUpscale(pixels, e.width, e.height, 2, false)) {
    g_upscales.push_back({key, e.stamp, e.width * 2, e.height * 2, std::move(job)});
  }
}

// Decode of a texture-set or snapshot texture, against the set's mark.
void DecodeSetTexture(uint64_t key, Entry& e, const uint8_t* mem, uint64_t tex0, uint64_t texa, uint64_t mark) {
  ++g_decodes;
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> pixels = mrvnative::DecodeVramTexture(mem, tex0, texa, &w, &h);
  DoubleAlpha(pixels);
  e.id = UploadTexture(e.id, pixels.data(), w, h);
  HoldTexture(key, w, h);
  e.mark = mark;
  e.width = w;
  e.height = h;
  if (IsAreaSnapshot(e.set)) StartTextureUpscale(key, e, pixels);
}

// Whether one more decode of tex0 fits in this frame's share (the first always does); what
// does not waits for a later frame.
bool DecodeFits(uint64_t tex0) {
  const uint32_t tw = std::min<uint32_t>((tex0 >> 26) & 0xF, 10), th = std::min<uint32_t>((tex0 >> 30) & 0xF, 10);
  const uint64_t bytes = uint64_t{4} << tw << th;
  if (g_decoded_bytes > 0 && g_decoded_bytes + bytes > g_lim.decode_bytes_per_frame) {
    g_log_gate.Log(kLogDecodes, "texture decodes past %llu MiB in frame %u: the rest put off",
                   ToMiB(g_lim.decode_bytes_per_frame), g_frame);
    return false;
  }
  g_decoded_bytes += bytes;
  return true;
}

void DropTexture(uint64_t key) {
  auto it = g_tex.find(key);
  if (it == g_tex.end()) return;
  ReleaseTexture(it->second.id);
  if (it->second.set != kLiveSet) {
    auto s = g_sets.find(it->second.set);
    if (s != g_sets.end()) s->second.entries.erase(key);
  }
  g_tex.erase(it);
}

// An image that holds nothing any more is forgotten.
void ForgetIdle(uint32_t id) {
  auto it = g_images.find(id);
  if (it != g_images.end() && !it->second.tex && !it->second.job && it->second.source.empty()) g_images.erase(it);
}

// Pictures are given up as they come (the frames that collect upscales may not run).
void TrimSources(uint64_t keep) {
  const uint32_t sources = g_source_budget.Trim(keep, [](uint64_t key) {
    const auto id = static_cast<uint32_t>(key);
    g_images[id].source = {};
    ForgetIdle(id);
  });
  if (sources) {
    g_log_gate.Log(kLogSources, "image pictures past their %llu MiB: %u given up, %llu KiB held in %zu",
                   ToMiB(g_lim.image_source_budget), sources,
                   static_cast<unsigned long long>(g_source_budget.Held() >> 10), g_source_budget.Entries());
  }
}

// Between frames: the caches give up what is past their budgets.
void TrimCaches() {
  const uint32_t textures = g_tex_budget.Trim(~uint64_t{0}, DropTexture);
  if (textures) {
    g_log_gate.Log(kLogTextures, "art textures past their %llu MiB: %u given up, %llu KiB held in %zu",
                   ToMiB(g_lim.texture_budget), textures, static_cast<unsigned long long>(g_tex_budget.Held() >> 10),
                   g_tex_budget.Entries());
  }
  const uint32_t images = g_image_budget.Trim(~uint64_t{0}, [&](uint64_t key) {
    const auto id = static_cast<uint32_t>(key);
    Image& image = g_images[id];
    ReleaseTexture(image.tex);
    image.tex = 0;
    ForgetIdle(id);
  });
  if (images) {
    g_log_gate.Log(kLogImages, "image upscales past their %llu MiB: %u given up, %llu KiB held in %zu",
                   ToMiB(g_lim.image_budget), images, static_cast<unsigned long long>(g_image_budget.Held() >> 10),
                   g_image_budget.Entries());
  }
  TrimSources(~uint64_t{0});
}

// What the caches that hold anything keep beside their budgets, as the budgets bound them:
// between frames, and only when it changed since it was last told (nothing when all are empty).
void LogKept() {
  std::string kept;
  auto add = [&](const char* what, uint64_t bytes, uint64_t budget, const size_t* entries) {
    if (bytes == 0) return;
    char part[128];
    std::snprintf(part, sizeof part, "%s%s %llu KiB of %llu MiB", kept.empty() ? "" : ", ", what,
                  static_cast<unsigned long long>(bytes >> 10), ToMiB(budget));
    kept += part;
    if (entries) kept += " (" + std::to_string(*entries) + ")";
  };
  const size_t sets = g_sets.size(), textures = g_tex_budget.Entries(), images = g_image_budget.Entries(),
               sources = g_source_budget.Entries();
  add("sets", SetBytes(), SetBound(), &sets);
  add("texture snapshots", g_texture_snapshot_bytes, g_lim.texture_snapshot_budget, nullptr);
  add("textures", g_tex_budget.Held(), g_lim.texture_budget, &textures);
  add("image upscales", g_image_budget.Held(), g_lim.image_budget, &images);
  add("image pictures", g_source_budget.Held(), g_lim.image_source_budget, &sources);
  if (kept == g_kept_told) return;
  g_kept_told = kept;
  if (!kept.empty()) Log("art kept: %s", kept.c_str());
}

// Starts the 4x upscale of an image's picture; false when the upscales are busy.
bool StartImageUpscale(uint32_t id, Image& image) {
  if (image.job) image.job->Cancel();  // a replaced picture's upscale stops without being waited for
  image.job = StartUpscale(image.source, image.width, image.height, 4, true);
  return image.job != nullptr;
}

// Whether a texture snapshot that reads bytes fits in this vsync's share.
bool SnapshotFits(uint32_t set, uint64_t bytes) {
  if (g_snapshot_bytes + bytes > g_lim.snapshot_bytes_per_vsync) {
    g_log_gate.Log(kLogSnapshots, "art snapshot %08x past the %llu MiB a vsync reads: not taken", set,
                   ToMiB(g_lim.snapshot_bytes_per_vsync));
    return false;
  }
  g_snapshot_bytes += bytes;
  return true;
}

}  // namespace

void ArtInit(ParallelGS::GSInterface* gs) { g_gs = gs; }

void ArtVsync() {
  ++g_vsyncs;
  g_snapshot_bytes = 0;
  if (g_vsyncs % kKeptLineEvery == 0) g_tell_kept = true;
}

void ArtEnd() {
  TrimCaches();
  LogKept();
}

void ArtTexset(uint32_t set, uint32_t count, const void* data, uint32_t bytes) {
  if (!TexsetFits(count, bytes)) return;
  if (IsSnapshot(set)) {
    // A snapshot's number: its memory is what the game marked, and it is never given up.
    g_log_gate.Log(kLogSnapshotNumber, "texture set %08x: a snapshot's number; not written", set);
    return;
  }
  ArtSet* s = FindSet(set);
  if (!s) {
    s = &g_sets[set];
    g_set_order.push_back(set);
    while (g_set_order.size() > kMaxTexsets) DropSet(g_set_order.front());
  }
  if (count > 0) {
    SparseGsMemory* mem = WritableMemory(set, *s);
    if (!mem) return;
    WriteTexset(*mem, count, static_cast<const uint8_t*>(data), bytes);
  }
  MarkSet(*s);
}

void ArtSnapshot(uint32_t n) {
  if (n >= kAreaSnapshots) return;  // the marker's low byte
  const uint32_t set = kSnapshotSets + n;
  const uint64_t start[2] = {kAreaOffset, 0}, bytes[2] = {kAreaBytes, 0};
  const uint64_t h = MirrorHashKnown(g_area_hash, start, bytes) ? g_area_hash.hash
                                                                 : TakeMirrorHash(g_area_hash, start, bytes);
  ArtSet& s = g_sets[set];
  if (s.area_taken && s.area_hash == h) return;
  SparseGsMemory* mem = WritableMemory(set, s);
  if (!mem) return;
  mem->Copy(kAreaOffset, mrvnative::MirrorData() + kAreaOffset, kAreaBytes);
  s.area_taken = true;
  s.area_hash = h;
  DumpSnapshot(*mem);
  MarkSet(s);
}

void ArtSnapshotTex(uint32_t set, uint64_t tex0, const uint8_t* mirror) {
  const uint32_t psm = (tex0 >> 20) & 0x3F;
  const uint64_t bits = psm == 2 || psm == 10 ? 16 : psm == 19 ? 8 : psm == 20 ? 4 : 32;
  const uint32_t tw = std::min<uint32_t>((tex0 >> 26) & 0xF, 10), th = std::min<uint32_t>((tex0 >> 30) & 0xF, 10);
  const uint64_t tex_start = (tex0 & 0x3FFF) * 256;
  const uint64_t tex_bytes = std::min(((bits << tw << th) / 8 + kPageBytes - 1) / kPageBytes * kPageBytes,
                                      gs::kMemoryBytes - tex_start);
  const uint64_t clut_start = ((tex0 >> 37) & 0x3FFF) * 256;
  const uint64_t clut_bytes = std::min<uint64_t>(kPageBytes, gs::kMemoryBytes - clut_start);
  const uint64_t start[2] = {tex_start, clut_start}, bytes[2] = {tex_bytes, clut_bytes};

  // The bytes are counted once: when hashed (unless their pages are known unchanged), else
  // when copied.
  const bool known = MirrorHashKnown(g_texture_hash, start, bytes);
  if (!known && !SnapshotFits(set, tex_bytes + clut_bytes)) return;
  const uint64_t h = (known ? g_texture_hash.hash : TakeMirrorHash(g_texture_hash, start, bytes)) ^ tex0 * kTexaMul;
  const uint64_t masked = tex0 & kTex0Mask;
  ArtSet* s = FindSet(set);
  const TextureCopy* last = nullptr;
  if (s) {
    auto t = s->textures.find(masked);
    if (t != s->textures.end()) last = &t->second;
  }
  if (last && last->hash == h) return;

  // What it would hold beyond what the set holds (a page both stretches share counted twice).
  const bool recorded = last != nullptr;
  const uint64_t more = NewBytes(s, tex_start, tex_bytes) + NewBytes(s, clut_start, clut_bytes) +
                        (recorded ? 0 : kTextureRecordBytes);
  if (g_texture_snapshot_bytes + more > g_lim.texture_snapshot_budget) {
    g_log_gate.Log(kLogSnapshotBudget,
                   "art snapshot %08x of a texture: %llu KiB more than the %llu MiB texture snapshots hold; not taken",
                   set, static_cast<unsigned long long>(more >> 10), ToMiB(g_lim.texture_snapshot_budget));
    return;
  }
  if (known && !SnapshotFits(set, tex_bytes + clut_bytes)) return;
  if (!s) s = &g_sets[set];
  SparseGsMemory* mem = WritableMemory(set, *s);
  if (!mem) return;
  const uint64_t held = mem->Bytes();
  mem->Copy(tex_start, mirror + tex_start, tex_bytes);
  mem->Copy(clut_start, mirror + clut_start, clut_bytes);
  g_texture_snapshot_bytes += mem->Bytes() - held + (recorded ? 0 : kTextureRecordBytes);
  s->textures[masked] = {h, ++g_set_gen};
}

uint64_t ArtTexture(uint64_t tex0, uint64_t texa, uint32_t* width, uint32_t* height, uint32_t set) {
  const uint64_t key = (uint64_t{set} * kSetMul) ^ (texa * kTexaMul) ^ (tex0 & kTex0KeyMask);
  ArtSet* s = nullptr;
  if (set != kLiveSet && (!(s = FindSet(set)) || !SetData(*s))) return 0;
  Entry& e = g_tex[key];
  if (e.id == 0) g_tex_budget.Hold(key, g_lim.texture_min_bytes);  // the entry counts before it holds a texture
  g_tex_budget.Touch(key);
  const uint32_t decodes = g_decodes;
  const uint64_t t0 = mrvprof::g_on ? mrvprof::Now() : 0;
  const bool mirror = mrvnative::On() || UiRebuilt();

  if (s) {
    if (e.set != set) s->entries.insert(key);
    e.set = set;
    e.tex0 = tex0 & kTex0Mask;
    const uint64_t mark = SetMark(*s, e.tex0);
    if ((e.id == 0 || e.mark != mark) && DecodeFits(tex0)) DecodeSetTexture(key, e, SetData(*s), tex0, texa, mark);
  } else if (!mirror) {
    // The mirror is not fed: read paraLLEl-GS memory, at most every 30 UI frames.
    if ((e.id == 0 || g_frame - e.checked >= kGsReadEvery) && DecodeFits(tex0)) {
      ++g_decodes;
      e.checked = g_frame;
      if (const uint8_t* vram = GsMemory()) {
        uint32_t w = 0, h = 0;
        std::vector<uint32_t> pixels = mrvnative::DecodeVramTexture(vram, tex0, texa, &w, &h);
        e.gen = 0;
        FinishLive(key, e, pixels, w, h);
      }
    }
  } else if (e.id == 0 || g_frame - e.checked >= kMirrorCheckEvery) {
    // Mirror textures are checked every second frame and decoded after a new upload.
    const uint32_t gen = mrvnative::TextureGen(tex0);
    if (e.id) e.checked = g_frame;
    if ((e.id == 0 || static_cast<int32_t>(gen) != e.gen) && DecodeFits(tex0)) {
      ++g_decodes;
      e.gen = static_cast<int32_t>(gen);
      uint32_t w = 0, h = 0;
      std::vector<uint32_t> pixels = mrvnative::DecodeMirrorTexture(tex0, texa, &w, &h);
      FinishLive(key, e, pixels, w, h);
    }
  }

  if (g_decodes != decodes && mrvprof::g_on) {
    const uint64_t ns = mrvprof::Now() - t0;
    g_decode_ns += ns;
    if (ns > 3'000'000) {
      Log("[prof]   decode set %08x mirror %d %ux%u: %.1f ms", set, mrvnative::On() ? 1 : 0, e.width, e.height,
          static_cast<double>(ns) / 1e6);
    }
  }
  if (width) *width = e.width;
  if (height) *height = e.height;
  return e.id;
}

void ArtSprite(ImDrawList* list, uint64_t tex0, uint64_t texa, float u, float v, float w, float h, ImVec2 p_min,
               ImVec2 p_max, uint32_t colour, float alpha, bool dim, uint32_t set) {
  uint32_t tw = 0, th = 0;
  const uint64_t id = ArtTexture(tex0, texa, &tw, &th, set);
  if (id == 0 || tw == 0 || th == 0) return;
  const ImVec2 uv0(u / static_cast<float>(tw), v / static_cast<float>(th));
  const ImVec2 uv1((u + w) / static_cast<float>(tw), (v + h) / static_cast<float>(th));
  uint32_t c[4];
  for (int i = 0; i < 4; ++i) c[i] = std::min<uint32_t>(255, ((colour >> (8 * i)) & 0xFF) * 2);
  uint32_t a = static_cast<uint32_t>(std::min(255.0f, std::clamp(alpha, 0.0f, 1.0f) * static_cast<float>(c[3])));
  if (dim) a = (a * 3) >> 2;
  list->AddImage(mrvmenu::TextureRef(id), p_min, p_max, uv0, uv1,
                 c[0] | c[1] << 8 | c[2] << 16 | a << 24);
}

void ArtImageSet(uint32_t id, uint32_t width, uint32_t height, const void* rgba, uint32_t bytes) {
  if (!ImageFits(width, height, bytes)) return;
  // Refused before a pixel is read: a picture the upscale does not take is never hashed.
  const uint64_t count = uint64_t{width} * height;
  if (count > g_lim.max_image_pixels) {
    g_log_gate.Log(kLogLargeImage, "image %u: %ux%u is larger than the %llu pixels the upscale takes; not shown", id,
                   width, height, static_cast<unsigned long long>(g_lim.max_image_pixels));
    return;
  }
  const auto* p = static_cast<const uint8_t*>(rgba);
  const uint64_t h = ImageHash(p, width, height);
  auto last = g_images.find(id);
  if (last != g_images.end() && last->second.hash == h) return;  // unchanged
  Image next;
  next.hash = h;
  next.width = width;
  next.height = height;
  next.source.resize(count);
  std::memcpy(next.source.data(), p, count * 4);
  if (!StartImageUpscale(id, next)) {
    // Not remembered: the game's next send of it is taken once the upscales have caught up.
    g_log_gate.Log(kLogBusy, "image %u: upscales are busy (%llu MiB held); dropped", id,
                   static_cast<unsigned long long>(UpscaleBytesInUse() >> 20));
    return;
  }
  Image& image = g_images[id];
  if (image.job) image.job->Cancel();
  next.tex = image.tex;  // shown until the new upscale is there
  image = std::move(next);
  g_source_budget.Hold(id, count * 4);
  TrimSources(id);
}

void ArtFrame() {
  if (mrvprof::g_on && g_decode_ns > 5'000'000) {
    Log("[prof] frame %u: %u art decodes, %.1f ms", g_frame, g_decodes, static_cast<double>(g_decode_ns) / 1e6);
  }
  ++g_frame;
  g_decodes = 0;
  g_decode_ns = 0;
  g_decoded_bytes = 0;

  for (auto& [id, image] : g_images) {
    if (!image.job || !image.job->Done()) continue;
    const std::vector<uint32_t>& pixels = image.job->Result();
    if (!pixels.empty()) {
      image.tex = UploadTexture(image.tex, pixels.data(), image.width * 4, image.height * 4);
      if (image.tex) g_image_budget.Hold(id, uint64_t{image.width} * image.height * 64);
    }
    image.job = nullptr;
  }

  std::erase_if(g_upscales, [](const TextureUpscale& u) {
    if (!u.job->Done()) return false;
    auto e = g_tex.find(u.key);
    // The entry keeps its 1x size, so texel coordinates stay the game texture's.
    if (e != g_tex.end() && e->second.stamp == u.stamp && e->second.id && !u.job->Result().empty()) {
      UploadTexture(e->second.id, u.job->Result().data(), u.width, u.height);
      HoldTexture(u.key, u.width, u.height);
    }
    return true;
  });
  TrimCaches();
  if (g_tell_kept) {
    g_tell_kept = false;
    LogKept();
  }
}

uint64_t ArtImage(uint32_t id) {
  auto it = g_images.find(id);
  if (it == g_images.end()) return 0;
  Image& image = it->second;
  g_image_budget.Touch(id);
  g_source_budget.Touch(id);
  // An upscale given up is made again from the kept picture.
  if (!image.tex && !image.job && !image.source.empty()) StartImageUpscale(id, image);
  return image.tex;
}

uint64_t ArtOverride(const char* name, uint32_t* width, uint32_t* height) {
  Override& o = g_overrides[name];
  if (!o.tried) {
    o.tried = true;  // a missing file is looked for once per run
    const std::string folder = mrvos::AppDataDir();
    std::vector<uint32_t> pixels;
    uint32_t w = 0, h = 0;
    if (!folder.empty() && ReadPng(folder + "/mrv/art/" + name + ".png", &pixels, &w, &h)) {
      o.id = UploadTexture(0, pixels.data(), w, h);
      if (o.id) {
        o.width = w;
        o.height = h;
        Log("art override %s: %ux%u", name, w, h);
      }
    }
  }
  if (width) *width = o.width;
  if (height) *height = o.height;
  return o.id;
}

namespace test {

void ArtReset() {
  for (auto& [id, image] : g_images) {
    if (image.job) image.job->Cancel();
  }
  for (TextureUpscale& u : g_upscales) u.job->Cancel();
  g_sets.clear();
  g_set_order.clear();
  g_set_gen = 0;
  g_texture_snapshot_bytes = 0;
  g_area_hash = {};
  g_texture_hash = {};
  g_tex.clear();
  g_tex_budget.Clear();
  g_upscales.clear();
  g_images.clear();
  g_image_budget.Clear();
  g_source_budget.Clear();
  g_frame = g_decodes = 0;
  g_decode_ns = 0;
  g_decoded_bytes = 0;
  g_dumps = 0;
  g_overrides.clear();
  g_ui_version = 0;
  g_log_gate.Reset();
  g_vsyncs = 0;
  g_snapshot_bytes = 0;
  g_tell_kept = false;
  g_kept_told.clear();
}

const uint8_t* ArtSetMemory(uint32_t set) {
  auto it = g_sets.find(set);
  return it == g_sets.end() ? nullptr : SetData(it->second);
}

int ArtUpscalesPending() {
  int n = static_cast<int>(g_upscales.size());
  for (const auto& [id, image] : g_images) n += image.job ? 1 : 0;
  return n;
}

uint32_t ArtDecodes() { return g_decodes; }

ArtHeld ArtHeldBytes() {
  return {SetBytes(), g_texture_snapshot_bytes, g_tex_budget.Held(), g_image_budget.Held(), g_source_budget.Held()};
}

void ArtScaleLimits(uint32_t shift) {
  ArtReset();
  const Limits full;
  g_lim.texture_snapshot_budget = full.texture_snapshot_budget >> shift;
  g_lim.snapshot_bytes_per_vsync = full.snapshot_bytes_per_vsync >> shift;
  g_lim.texture_budget = full.texture_budget >> shift;
  g_lim.texture_min_bytes = full.texture_min_bytes >> shift;
  g_lim.decode_bytes_per_frame = full.decode_bytes_per_frame >> shift;
  g_lim.image_budget = full.image_budget >> shift;
  g_lim.image_source_budget = full.image_source_budget >> shift;
  g_lim.max_image_pixels = full.max_image_pixels >> shift;
  g_lim.max_snapshot_upscale_pixels = full.max_snapshot_upscale_pixels >> shift;
  g_tex_budget = ArtBudget(g_lim.texture_budget);
  g_image_budget = ArtBudget(g_lim.image_budget);
  g_source_budget = ArtBudget(g_lim.image_source_budget);
}

ArtHeld ArtBudgets() {
  return {SetBound(), g_lim.texture_snapshot_budget, g_lim.texture_budget, g_lim.image_budget,
          g_lim.image_source_budget};
}

}  // namespace test
}  // namespace mrvui
