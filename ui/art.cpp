#include "ui/art.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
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
#include "ui/art_messages.h"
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

// The art area a whole-area snapshot copies: the last 256 KiB of GS memory.
constexpr uint32_t kAreaOffset = 0x3C0000;
constexpr uint32_t kAreaBytes = 0x40000;
constexpr uint32_t kPageBytes = 8192;
constexpr int kMaxDumps = 40;

// Images are upscaled 4x: 1 Mpixel in is 16 Mpixels (64 MiB) out. Snapshot textures 2x.
constexpr uint64_t kMaxImagePixels = uint64_t{1} << 20;
constexpr uint64_t kMaxSnapshotUpscalePixels = 524288;

// Texture-cache refresh limits, in UI frames.
constexpr uint32_t kGsReadEvery = 30;
constexpr uint32_t kMirrorCheckEvery = 2;

struct Entry {
  uint64_t id = 0;
  uint32_t width = 0, height = 0;
  int32_t gen = -1;  // -1: decode again on the next use
  uint32_t checked = 0;
  uint64_t hash = 0;  // content of the last upload (live textures)
  uint32_t set = 0;
  uint64_t tex0 = 0;  // TEX0 & kTex0Mask
  int32_t stamp = 0;  // of the latest 2x upscale
};

struct ImageUpscale {
  uint32_t width, height;  // upscaled size
  std::shared_ptr<UpscaleJob> job;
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

ParallelGS::GSInterface* g_gs = nullptr;
std::unordered_map<uint32_t, std::unique_ptr<gs::Memory>> g_sets;
std::vector<uint32_t> g_set_order;  // sets made by ArtTexset, oldest first
uint32_t g_set_gen = 0;
std::unordered_map<uint64_t, Entry> g_tex;
std::vector<TextureUpscale> g_upscales;
std::unordered_map<uint32_t, uint64_t> g_images;
std::unordered_map<uint32_t, uint64_t> g_image_hash;
std::unordered_map<uint32_t, ImageUpscale> g_pending;
uint32_t g_frame = 0;
uint32_t g_decodes = 0;
uint64_t g_decode_ns = 0;
std::unordered_map<uint32_t, uint64_t> g_area_hash;   // snapshot set -> hash of its area
std::unordered_map<uint64_t, uint64_t> g_texsnap_hash;  // texture snapshot key -> hash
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

// GS alpha (0x80 opaque) to ordinary alpha.
void DoubleAlpha(std::vector<uint32_t>& pixels) {
  for (uint32_t& p : pixels) {
    const uint32_t a = std::min<uint32_t>(255, (p >> 24) * 2);
    p = (p & 0xFFFFFF) | a << 24;
  }
}

gs::Memory& SetMemory(uint32_t set) {
  std::unique_ptr<gs::Memory>& m = g_sets[set];
  if (!m) m = std::make_unique<gs::Memory>();
  return *m;
}

void MarkSet(uint32_t set) {
  for (auto& [key, e] : g_tex) {
    if (e.set == set) e.gen = -1;
  }
}

bool IsAreaSnapshot(uint32_t set) { return set >= kSnapshotSets && set <= kSnapshotSets + 0xFFFFFF; }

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
void DumpSnapshot(const gs::Memory& mem) {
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

// Decode of a live (set 0) texture: uploaded only when its content changed.
void FinishLive(Entry& e, std::vector<uint32_t>& pixels, uint32_t w, uint32_t h) {
  e.checked = g_frame;
  DoubleAlpha(pixels);
  const uint64_t hash = Fold32(pixels);
  if (hash != e.hash || e.id == 0) e.id = UploadTexture(e.id, pixels.data(), w, h);
  e.hash = hash;
  e.width = w;
  e.height = h;
}

void StartTextureUpscale(uint64_t key, Entry& e, const std::vector<uint32_t>& pixels) {
  if (uint64_t{e.width} * e.height > kMaxSnapshotUpscalePixels) return;
  for (TextureUpscale& u : g_upscales) {
    if (u.key == key) u.job->Cancel();  // superseded
  }
  e.stamp += 1;
  if (auto job = StartUpscale(pixels, e.width, e.height, 2, false)) {
    g_upscales.push_back({key, e.stamp, e.width * 2, e.height * 2, std::move(job)});
  }
}

// Decode of a texture-set or snapshot texture.
void DecodeSetTexture(uint64_t key, Entry& e, const gs::Memory& mem, uint64_t tex0, uint64_t texa) {
  ++g_decodes;
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> pixels = mrvnative::DecodeVramTexture(mem.Data(), tex0, texa, &w, &h);
  DoubleAlpha(pixels);
  e.id = UploadTexture(e.id, pixels.data(), w, h);
  e.gen = static_cast<int32_t>(g_set_gen);
  e.width = w;
  e.height = h;
  if (IsAreaSnapshot(e.set)) StartTextureUpscale(key, e, pixels);
}

}  // namespace

void ArtInit(ParallelGS::GSInterface* gs) { g_gs = gs; }

void ArtTexset(uint32_t set, uint32_t count, const void* data, uint32_t bytes) {
  if (!TexsetFits(count, bytes)) return;
  if (!g_sets.count(set)) {
    SetMemory(set);
    g_set_order.push_back(set);
    while (g_set_order.size() > kMaxTexsets) {
      g_sets.erase(g_set_order.front());
      g_set_order.erase(g_set_order.begin());
    }
  }
  WriteTexset(SetMemory(set), count, static_cast<const uint8_t*>(data), bytes);
  ++g_set_gen;
  for (auto it = g_tex.begin(); it != g_tex.end();) {
    if (it->second.set != 0 && !g_sets.count(it->second.set)) {
      it = g_tex.erase(it);
    } else {
      if (it->second.set == set) it->second.gen = -1;
      ++it;
    }
  }
}

void ArtSnapshot(uint32_t n) {
  const uint8_t* mirror = mrvnative::MirrorData();
  const uint64_t h = Fold64(kHashStart, mirror + kAreaOffset, kAreaBytes);
  const uint32_t set = kSnapshotSets + n;
  auto last = g_area_hash.find(set);
  if (g_sets.count(set) && last != g_area_hash.end() && last->second == h) return;
  gs::Memory& mem = SetMemory(set);
  std::memcpy(mem.Data() + kAreaOffset, mirror + kAreaOffset, kAreaBytes);
  g_area_hash[set] = h;
  DumpSnapshot(mem);
  MarkSet(set);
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

  uint64_t h = Fold64(kHashStart, mirror + tex_start, tex_bytes);
  h = Fold64(h, mirror + clut_start, clut_bytes);
  h ^= tex0 * kTexaMul;
  const uint64_t masked = tex0 & kTex0Mask;
  const uint64_t key = masked ^ (uint64_t{set} * kSetMul);
  auto last = g_texsnap_hash.find(key);
  if (g_sets.count(set) && last != g_texsnap_hash.end() && last->second == h) return;
  gs::Memory& mem = SetMemory(set);
  std::memcpy(mem.Data() + tex_start, mirror + tex_start, tex_bytes);
  std::memcpy(mem.Data() + clut_start, mirror + clut_start, clut_bytes);
  g_texsnap_hash[key] = h;
  for (auto& [k, e] : g_tex) {
    if (e.set == set && e.tex0 == masked) e.gen = -1;
  }
}

uint64_t ArtTexture(uint64_t tex0, uint64_t texa, uint32_t* width, uint32_t* height, uint32_t set) {
  const gs::Memory* mem = nullptr;
  if (set != kLiveSet) {
    auto s = g_sets.find(set);
    if (s == g_sets.end()) return 0;
    mem = s->second.get();
  }
  const uint64_t key = (uint64_t{set} * kSetMul) ^ (texa * kTexaMul) ^ (tex0 & kTex0KeyMask);
  Entry& e = g_tex[key];
  const uint32_t decodes = g_decodes;
  const uint64_t t0 = mrvprof::g_on ? mrvprof::Now() : 0;
  const bool mirror = mrvnative::On() || UiRebuilt();

  if (mem) {
    e.set = set;
    e.tex0 = tex0 & kTex0Mask;
    if (e.id == 0 || e.gen == -1) DecodeSetTexture(key, e, *mem, tex0, texa);
  } else if (!mirror) {
    // The mirror is not fed: read paraLLEl-GS memory, at most every 30 UI frames.
    if (e.id == 0 || g_frame - e.checked >= kGsReadEvery) {
      ++g_decodes;
      e.checked = g_frame;
      if (const uint8_t* vram = GsMemory()) {
        uint32_t w = 0, h = 0;
        std::vector<uint32_t> pixels = mrvnative::DecodeVramTexture(vram, tex0, texa, &w, &h);
        e.gen = 0;
        FinishLive(e, pixels, w, h);
      }
    }
  } else if (e.id == 0 || g_frame - e.checked >= kMirrorCheckEvery) {
    // Mirror textures are checked every second frame and decoded after a new upload.
    const uint32_t gen = mrvnative::TextureGen(tex0);
    if (e.id) e.checked = g_frame;
    if (e.id == 0 || static_cast<int32_t>(gen) != e.gen) {
      ++g_decodes;
      e.gen = static_cast<int32_t>(gen);
      uint32_t w = 0, h = 0;
      std::vector<uint32_t> pixels = mrvnative::DecodeMirrorTexture(tex0, texa, &w, &h);
      FinishLive(e, pixels, w, h);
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
  const auto* p = static_cast<const uint8_t*>(rgba);
  const uint64_t h = ImageHash(p, width, height);
  auto last = g_image_hash.find(id);
  if (last != g_image_hash.end() && last->second == h) return;  // unchanged
  const uint64_t count = uint64_t{width} * height;
  if (count > kMaxImagePixels) {
    g_image_hash[id] = h;  // the same picture again is not reported again
    Log("image %u: %ux%u is larger than the %llu pixels the upscale takes; not shown", id, width, height,
        static_cast<unsigned long long>(kMaxImagePixels));
    return;
  }
  std::vector<uint32_t> pixels(count);
  std::memcpy(pixels.data(), p, count * 4);
  auto job = StartUpscale(std::move(pixels), width, height, 4, true);
  if (!job) {
    // Not remembered: the game's next send of it is taken once the upscales have caught up.
    static bool logged = false;
    if (!logged) Log("image %u: upscales are busy (%llu MiB held); dropped", id,
                     static_cast<unsigned long long>(UpscaleBytesInUse() >> 20));
    logged = true;
    return;
  }
  g_image_hash[id] = h;
  ImageUpscale& slot = g_pending[id];
  if (slot.job) slot.job->Cancel();  // a replaced picture's upscale stops without being waited for
  slot = {width * 4, height * 4, std::move(job)};
}

void ArtFrame() {
  if (mrvprof::g_on && g_decode_ns > 5'000'000) {
    Log("[prof] frame %u: %u art decodes, %.1f ms", g_frame, g_decodes, static_cast<double>(g_decode_ns) / 1e6);
  }
  ++g_frame;
  g_decodes = 0;
  g_decode_ns = 0;

  for (auto it = g_pending.begin(); it != g_pending.end();) {
    if (!it->second.job->Done()) {
      ++it;
      continue;
    }
    const std::vector<uint32_t>& pixels = it->second.job->Result();
    if (!pixels.empty()) {
      uint64_t& tex = g_images[it->first];
      tex = UploadTexture(tex, pixels.data(), it->second.width, it->second.height);
    }
    it = g_pending.erase(it);
  }

  std::erase_if(g_upscales, [](const TextureUpscale& u) {
    if (!u.job->Done()) return false;
    auto e = g_tex.find(u.key);
    // The entry keeps its 1x size, so texel coordinates stay the game texture's.
    if (e != g_tex.end() && e->second.stamp == u.stamp && e->second.id && !u.job->Result().empty()) {
      UploadTexture(e->second.id, u.job->Result().data(), u.width, u.height);
    }
    return true;
  });
}

uint64_t ArtImage(uint32_t id) {
  auto it = g_images.find(id);
  return it == g_images.end() ? 0 : it->second;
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
  for (auto& [id, p] : g_pending) p.job->Cancel();
  for (TextureUpscale& u : g_upscales) u.job->Cancel();
  g_sets.clear();
  g_set_order.clear();
  g_set_gen = 0;
  g_tex.clear();
  g_upscales.clear();
  g_images.clear();
  g_image_hash.clear();
  g_pending.clear();
  g_frame = g_decodes = 0;
  g_decode_ns = 0;
  g_area_hash.clear();
  g_texsnap_hash.clear();
  g_dumps = 0;
  g_overrides.clear();
  g_ui_version = 0;
}

const uint8_t* ArtSetMemory(uint32_t set) {
  auto it = g_sets.find(set);
  return it == g_sets.end() ? nullptr : it->second->Data();
}

int ArtUpscalesPending() { return static_cast<int>(g_pending.size() + g_upscales.size()); }

uint32_t ArtDecodes() { return g_decodes; }

}  // namespace test
}  // namespace mrvui
