// The glyph catalogue: with debug.glyph_log on, every distinct small textured sprite of the
// GIF traffic is written once as a PNG, with the whole texture it comes from and a log
// line naming its texture address, format and place. A diagnostic for building the
// rebuilt UI; nothing depends on it, and with the setting off it records nothing.
#include "ui/mrvglyph.h"


#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "config/mrvcfg.h"
#include "native/gif_parser.h"
#include "native/mrvnative.h"
#include "platform/gs/gs_interface.h"
#include "platform/os/log.h"
#include "platform/os/png_write.h"


namespace mrvglyph {
namespace {

namespace gif = ps2host::gif;

// Register addresses the catalogue follows.
constexpr uint32_t kRegPrim = 0x00, kRegUv = 0x03, kRegXyzf2 = 0x04, kRegXyz2 = 0x05, kRegTex0_1 = 0x06,
                   kRegTex0_2 = 0x07, kRegXyzf3 = 0x0C, kRegXyz3 = 0x0D, kRegTexa = 0x3B;
// A sprite (type 6) with texture mapping (TME) and UV coordinates (FST).
constexpr uint32_t kPrimMask = 0x117, kTexturedUvSprite = 0x116;
constexpr uint32_t kMinTexels = 6, kMaxTexels = 64, kMaxScreen = 96;

struct Vtx {
  uint32_t x, y;  // 12.4 primitive coordinates
  uint32_t u, v;  // 10.4 texel coordinates
};

bool g_log = false;
std::string g_dir;
ParallelGS::GSInterface* g_gs = nullptr;
gif::PathState g_path[4];
uint64_t g_prim = 0, g_uv = 0, g_tex0[2] = {}, g_texa = 0;
Vtx g_vtx[2];
int g_nvtx = 0;
std::unordered_map<std::string, int> g_icons;
int g_icon_n = 0;
std::unordered_set<std::string> g_sheets;

void Log(const char* fmt, ...) MRV_PRINTF(1, 2);
void Log(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  mrvos::LogV("[glyphs] ", fmt, args);
  va_end(args);
}

uint32_t Bits(uint64_t v, uint32_t lo, uint32_t n) {
  return static_cast<uint32_t>((v >> lo) & ((uint64_t{1} << n) - 1));
}

// Texels as an image: the GS's alpha (0x80 opaque) widened to 8 bits.
void WritePng(const std::string& path, std::vector<uint32_t> pixels, uint32_t w, uint32_t h) {
  for (uint32_t& p : pixels) {
    const uint32_t a = p >> 24;
    p = (p & 0xFFFFFF) | (a >= 0x80 ? 0xFFu : a * 2) << 24;
  }
  mrvos::WritePng(path, w, h, 4, pixels.data(), uint64_t{w} * 4);
}

void Sprite() {
  const Vtx& a = g_vtx[0];
  const Vtx& b = g_vtx[1];
  const uint32_t u0 = std::min(a.u, b.u) >> 4;
  const uint32_t tw = ((std::max(a.u, b.u) + 15) >> 4) - u0;
  const uint32_t vt = std::min(a.v, b.v) >> 4;
  const uint32_t th = ((std::max(a.v, b.v) + 15) >> 4) - vt;
  const uint32_t sw = (a.x > b.x ? a.x - b.x : b.x - a.x) >> 4;
  const uint32_t sh = (a.y > b.y ? a.y - b.y : b.y - a.y) >> 4;
  if (tw < kMinTexels || tw > kMaxTexels || th < kMinTexels || th > kMaxTexels || sw > kMaxScreen ||
      sh > kMaxScreen) {
    return;
  }
  const uint64_t tex0 = g_tex0[(g_prim >> 9) & 1];
  const uint32_t tbp0 = Bits(tex0, 0, 14), psm = Bits(tex0, 20, 6), cbp = Bits(tex0, 37, 14);
  char name[96];
  snprintf(name, sizeof name, "%04x_%02x_%04x_%u_%u_%u_%u", tbp0, psm, cbp, u0, vt, tw, th);
  if (!g_icons.emplace(name, g_icon_n).second) return;  // each sprite once per run
  const int n = g_icon_n++;
  if (!g_gs) return;

  g_gs->flush();
  const auto* memory = static_cast<const uint8_t*>(g_gs->map_vram_read(0, mrvnative::kGsMemoryBytes));
  if (!memory) return;
  uint32_t width = 0, height = 0;
  const std::vector<uint32_t> pixels = mrvnative::DecodeVramTexture(memory, tex0, g_texa, &width, &height);
  if (pixels.empty() || width == 0 || height == 0) return;

  char key[16];
  snprintf(key, sizeof key, "%04x_%04x", tbp0, cbp);
  char path[1024];
  if (g_sheets.insert(key).second) {
    snprintf(path, sizeof path, "%s/sheet_%s_%04d.png", g_dir.c_str(), key, n);
    WritePng(path, pixels, width, height);
  }
  // The sprite's texel box; the texture wraps.
  std::vector<uint32_t> sprite(size_t{tw} * th);
  for (uint32_t i = 0; i < th; ++i) {
    for (uint32_t j = 0; j < tw; ++j) {
      sprite[size_t{i} * tw + j] = pixels[size_t{width} * ((vt + i) % height) + (u0 + j) % width];
    }
  }
  snprintf(path, sizeof path, "%s/spr_%04d_%s.png", g_dir.c_str(), n, name);
  WritePng(path, std::move(sprite), tw, th);
  Log("sprite %d %s tex0 %#llx screen %ux%u at (%u,%u)", n, name, static_cast<unsigned long long>(tex0), sw, sh,
      std::min(a.x, b.x) >> 4, std::min(a.y, b.y) >> 4);
}

void Vertex(uint64_t value) {
  if ((g_prim & kPrimMask) != kTexturedUvSprite) {
    g_nvtx = 0;
    return;
  }
  g_vtx[g_nvtx] = {Bits(value, 0, 16), Bits(value, 16, 16), Bits(g_uv, 0, 14), Bits(g_uv, 16, 14)};
  if (g_nvtx == 1) {
    g_nvtx = 0;
    Sprite();
  } else {
    g_nvtx = 1;
  }
}

void SetReg(uint32_t address, uint64_t value) {
  switch (address) {
    case kRegPrim:
      g_prim = value;
      g_nvtx = 0;
      break;
    case kRegUv: g_uv = value; break;
    case kRegXyzf2:
    case kRegXyz2:
    case kRegXyzf3:
    case kRegXyz3: Vertex(value); break;
    case kRegTex0_1: g_tex0[0] = value; break;
    case kRegTex0_2: g_tex0[1] = value; break;
    case kRegTexa: g_texa = value; break;
    default: break;
  }
}

struct Visitor {
  bool Tag(const gif::Tag& tag) {
    if (tag.pre && tag.flg == gif::kFlgPacked) {
      g_prim = tag.prim;
      g_nvtx = 0;
    }
    return true;
  }
  void Packed(uint32_t desc, uint64_t lo, uint64_t hi) {
    switch (desc) {
      case gif::kDescXyzf2:
      case gif::kDescXyz2: Vertex((lo & 0xFFFF) | ((lo >> 32) & 0xFFFF) << 16); break;
      case gif::kDescPrim:
        g_prim = lo & 0x7FF;
        g_nvtx = 0;
        break;
      case gif::kDescUv: g_uv = (lo & 0x3FFF) | ((lo >> 32) & 0x3FFF) << 16; break;
      case gif::kDescAd: SetReg(static_cast<uint32_t>(hi & 0xFF), lo); break;
      default: break;
    }
  }
  void Reglist(uint32_t reg, uint64_t value) { SetReg(reg, value); }
  void Image(const uint8_t*, uint32_t) {}
};

}  // namespace

void Init() {
  g_log = mrvcfg::GetBool("debug.glyph_log");
  const std::string dir = mrvcfg::Get("debug.glyph_dir");
  g_dir = dir.empty() ? "/tmp/mrv_glyphs" : dir;
  if (!g_log) return;
  std::error_code error;
  std::filesystem::create_directory(g_dir, error);  // one level; a failure shows as missing files
  Log("logging small uploads to %s", g_dir.c_str());
}

void SetGs(ParallelGS::GSInterface* gs) { g_gs = gs; }

void Feed(uint32_t path, const uint8_t* data, uint32_t bytes, std::vector<uint8_t>&) {
  if (!g_log) return;
  Visitor visitor;
  gif::Walk(g_path[path & 3], data, bytes, visitor);
}

}  // namespace mrvglyph
