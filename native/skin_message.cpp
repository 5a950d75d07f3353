// Draw and palette messages: a draw is checked against its payload, given its layout family,
// an index list from its ADC bits and the previous frame's data, and staged into the arena
// with its uniform block.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/mrvcfg.h"
#include "host/gpu_shm.h"
#include "native/mrvnative.h"
#include "native/mrvskin.h"
#include "native/skin_arena.h"
#include "native/skin_history.h"
#include "native/skin_layout.h"

namespace mrvskin {
namespace {

constexpr uint32_t kStatsPeriod = 600;
constexpr uint32_t kShadeCountOffset = 336;  // u16, at most 16 reach the shaders
constexpr uint32_t kShadeFlagOffset = 344;   // u16
constexpr uint32_t kValueOffset = 360;       // float, kept in the history
constexpr uint32_t kShadeCountMax = 16;

struct FamilyRow {
  uint32_t layout_size;
  Family family;
};
constexpr FamilyRow kSkinFamilies[] = {
    {1520, {0, 0}},  {2336, {0, 1}},  {3488, {0, 2}},  {4712, {0, 3}},  {6096, {1, 0}},  {6856, {1, 1}},
    {7936, {1, 2}},  {9080, {1, 3}},  {10384, {2, 0}}, {11304, {3, 1}}, {12440, {3, 2}}, {13648, {3, 3}},
};
constexpr FamilyRow kLitFamilies[] = {
    {5208, {kModeLit, 0}}, {5944, {kModeLit, 1}}, {8096, {kModeLit, 3}},
};

Counters g_count;
std::vector<uint16_t> g_indices;  // reused

template <class T>
T HeaderAt(const GpuSkinDraw& h, uint32_t offset) {
  T v;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(&h) + offset, sizeof v);
  return v;
}

bool PerPixelLighting() {
  static uint32_t version = 0;
  static bool on = false;
  if (mrvcfg::Version() != version) {
    version = mrvcfg::Version();
    on = mrvcfg::Get("renderer.lighting") == "perpixel";
  }
  return on;
}

// Indices of the strip's triangles that no ADC bit removes.
void BuildIndices(const uint8_t* adc, uint32_t count) {
  g_indices.clear();
  for (uint32_t i = 2; i < count; ++i) {
    uint32_t word;
    std::memcpy(&word, adc + 4 * (i / 32), 4);
    if ((word >> (i % 32)) & 1) {
      g_count.culled += 1;
      continue;
    }
    g_indices.insert(g_indices.end(), {static_cast<uint16_t>(i - 2), static_cast<uint16_t>(i - 1),
                                       static_cast<uint16_t>(i)});
  }
}

void CountBadBones(int32_t mode, const uint8_t* vertices, uint32_t count) {
  if (mode == kModeLit) return;
  for (uint32_t i = 0; i < count; ++i) {
    GpuSkinVertex v;
    std::memcpy(&v, vertices + uint64_t{kGpuSkinVertexBytes} * i, sizeof v);
    uint32_t refs[3];
    float weights[3];
    const uint32_t n = BoneRefs(mode, v, refs, weights);
    for (uint32_t k = 0; k < n; ++k) g_count.bad_bones += !BoneInPalette(refs[k]);
  }
}

// The previous frame of the draw's object, when it is 1 to 6 frames old, its palette can
// still be read (lit draws have none) and it has as many vertices.
const Hist* PreviousFrame(const Hist& e, const Draw& d, uint32_t count) {
  const uint32_t age = d.header.frame - e.frame;
  if (e.frame == 0 || age < 1 || age > kHistoryFrames) return nullptr;
  const bool palettes = d.mode == kModeLit ||
                        (e.palette != 0 && PaletteCounter() - e.palette < kPaletteLive && d.palette != 0);
  if (!palettes || e.positions.size() != uint64_t{4} * count) return nullptr;
  return &e;
}

// False when the arena has no room the GPU is not still reading.
bool StageDraw(Draw& d, const uint8_t* vertices, uint32_t count, const Hist* prev) {
  const uint64_t vertex_bytes = uint64_t{sizeof(StagedVertex)} * count;
  const uint64_t index_bytes = uint64_t{2} * g_indices.size();
  Placement at;
  if (!Reserve(vertex_bytes, index_bytes, &at)) return false;
  d.vertex_pos = at.vertices;
  d.index_pos = at.indices;
  d.uniform_pos = at.uniform;
  uint8_t* out = Stage(at.vertices, vertex_bytes);
  for (uint32_t i = 0; i < count; ++i) {
    StagedVertex s;
    std::memcpy(&s.v, vertices + uint64_t{kGpuSkinVertexBytes} * i, sizeof s.v);
    std::memcpy(s.prev, prev ? &prev->positions[size_t{4} * i] : s.v.pos, sizeof s.prev);
    std::memcpy(out + sizeof s * i, &s, sizeof s);
  }
  std::memcpy(Stage(at.indices, index_bytes), g_indices.data(), index_bytes);
  SkinUbo ubo;
  BuildUbo(d, &ubo);
  std::memcpy(Stage(at.uniform, sizeof ubo), &ubo, sizeof ubo);
  return true;
}

void Remember(Hist& e, const Draw& d, const uint8_t* vertices, uint32_t count) {
  e.frame = d.header.frame;
  std::memcpy(e.transform, d.header.transform, sizeof e.transform);
  e.positions.resize(size_t{4} * count);
  for (uint32_t i = 0; i < count; ++i) {
    std::memcpy(&e.positions[size_t{4} * i], vertices + uint64_t{kGpuSkinVertexBytes} * i, 16);
  }
  e.palette = d.palette;
  e.value = HeaderAt<float>(d.header, kValueOffset);
  e.flag = d.header.exclusion != 0;
}

}  // namespace

Counters& StatsMut() { return g_count; }

const Counters& Stats() { return g_count; }

bool FindFamily(uint32_t kind, uint32_t layout_size, Family* out) {
  auto find = [&](const auto& rows) {
    for (const FamilyRow& r : rows) {
      if (r.layout_size == layout_size) {
        *out = r.family;
        return true;
      }
    }
    return false;
  };
  if (kind == kGpuNativeSkinDraw) return find(kSkinFamilies);
  if (kind == kGpuNativeSet0Lit) return find(kLitFamilies);
  return false;
}

int Variant(uint32_t layout_size) {
  Family f;
  return FindFamily(kGpuNativeSkinDraw, layout_size, &f) ? f.variant : -1;
}

uint32_t BoneRefs(int32_t mode, const GpuSkinVertex& v, uint32_t refs[3], float weights[3]) {
  uint32_t n = 0;
  switch (mode) {
    case 0:  // up to three, each with its weight; a reference of zero ends the list
      for (uint32_t k = 0; k < 3 && (v.bones[k] & 0xFFFF); ++k) {
        if (v.weights[k] != 0.0f) {
          refs[n] = v.bones[k];
          weights[n++] = v.weights[k];
        }
      }
      break;
    case 1:  // one, all of the weight
      refs[n] = v.bones[0];
      weights[n++] = 1.0f;
      break;
    case 2:
    case 3:  // two, the second only when present, weights as floats in words 2 and 3
      for (uint32_t k = 0; k < 2 && (k == 0 || (v.bones[1] & 0xFFFF)); ++k) {
        float w;
        std::memcpy(&w, &v.bones[2 + k], 4);
        if (w != 0.0f) {
          refs[n] = v.bones[k];
          weights[n++] = w;
        }
      }
      break;
    default: break;
  }
  return n;
}

void BuildUbo(const Draw& d, SkinUbo* u) {
  const GpuSkinDraw& h = d.header;
  std::memset(u, 0, sizeof *u);
  std::memcpy(u->transform, h.transform, sizeof u->transform);
  std::memcpy(u->viewport_scale, h.viewport_scale, sizeof u->viewport_scale);
  std::memcpy(u->viewport_offset, h.viewport_offset, sizeof u->viewport_offset);
  std::memcpy(u->light_dir, h.light_dir, sizeof u->light_dir);
  std::memcpy(u->light_colour, h.light_colour, sizeof u->light_colour);
  std::memcpy(u->shade, h.shade, sizeof u->shade);
  for (int i = 0; i < 4; ++i) u->shade_ints[i] = static_cast<float>(h.shade_ints[i]);
  const bool usable = d.history && (d.mode == kModeLit ||
                                    (d.prev_palette != 0 && PaletteCounter() - d.prev_palette < kPaletteLive));
  int32_t flags = 0;
  if (HeaderAt<uint16_t>(h, kShadeFlagOffset)) flags |= kFlagShade;
  if (h.exclusion) flags |= kFlagExcluded;
  if (usable) flags |= kFlagHistory;
  if (usable && d.prev_excluded) flags |= kFlagPrevExcluded;
  if (d.mode == kModeLit) flags |= kFlagLit;
  const int32_t mode[4] = {d.mode, d.variant, PerPixelLighting() ? 1 : 0, flags};
  std::memcpy(u->mode, mode, sizeof mode);
  const int32_t counts[4] = {
      static_cast<int32_t>(std::min<uint32_t>(HeaderAt<uint16_t>(h, kShadeCountOffset), kShadeCountMax)),
      h.shade_word, static_cast<int32_t>((h.shade_bits >> 4) & 0xFF), static_cast<int32_t>(PaletteBase(d.palette))};
  std::memcpy(u->counts, counts, sizeof counts);
  u->prev[0] = static_cast<int32_t>(PaletteBase(usable ? d.prev_palette : d.palette));
  if (usable) std::memcpy(u->prev_transform, d.prev_transform, sizeof u->prev_transform);
  u->prev_value[2] = d.prev_value;
  std::memcpy(u->shade_tail, h.shade_tail, sizeof u->shade_tail);
}

std::shared_ptr<const Draw> Message(uint32_t kind, uint32_t count, const uint8_t* data, uint32_t bytes) {
  if (kind == kGpuNativeSkinPalette) {
    if (bytes >= kGpuSkinPaletteBytes) Palette(data);
    return nullptr;
  }
  if ((kind != kGpuNativeSkinDraw && kind != kGpuNativeSet0Lit) || bytes < kGpuSkinDrawBytes) return nullptr;
  auto draw = std::make_shared<Draw>();
  Draw& d = *draw;
  std::memcpy(&d.header, data, kGpuSkinDrawBytes);
  Family family;
  if (count != d.header.vertex_count || count > kMaxVertices || !FindFamily(kind, d.header.layout_size, &family)) {
    return nullptr;
  }
  const uint64_t vertex_bytes = uint64_t{kGpuSkinVertexBytes} * count;
  const uint64_t adc_bytes = 4 * ((uint64_t{count} + 31) / 32);
  if (bytes < kGpuSkinDrawBytes + vertex_bytes + adc_bytes) return nullptr;
  const uint8_t* vertices = data + kGpuSkinDrawBytes;
  d.mode = family.mode;
  d.variant = family.variant;
  if (kind == kGpuNativeSet0Lit) g_count.set0_lit += 1;
  d.palette = PaletteCounter();

  BuildIndices(vertices + vertex_bytes, count);
  d.index_count = static_cast<uint32_t>(g_indices.size());
  g_count.batches += 1;
  g_count.vertices += count;
  g_count.triangles += d.index_count / 3;
  CountBadBones(d.mode, vertices, count);

  Hist& e = SkinHistory().Write(uint64_t{d.header.key_hi} << 32 | d.header.key_lo, HistoryTick());
  if (e.frame == d.header.frame) {
    // A second draw of the object in one frame: no motion, and the entry stays the first's.
    if (d.index_count && !StageDraw(d, vertices, count, nullptr)) return nullptr;
    return draw;
  }
  const Hist* prev = PreviousFrame(e, d, count);
  if (prev) {
    std::memcpy(d.prev_transform, prev->transform, sizeof d.prev_transform);
    d.prev_palette = prev->palette;
    d.prev_value = prev->value;
    d.prev_excluded = prev->flag;
    d.history = true;
    g_count.with_history += 1;
  }
  if (d.index_count && !StageDraw(d, vertices, count, prev)) return nullptr;
  Remember(e, d, vertices, count);
  SkinHistory().Recount(e);
  return draw;
}

void Vsync(uint32_t vsync) {
  PassVsync(vsync);
  // At the renderer's own 600th vsync, 1200th, ..., whatever numbers the game's messages
  // carry (the tick counts the vsyncs before this one).
  if ((HistoryTick() + 1) % kStatsPeriod == 0) {
    const Counters& c = g_count;
    std::fprintf(stderr,
                 "[native] vsync %u: set 2: %llu batches, %llu vertices, %llu triangles (%llu ADC/facing-culled), %llu "
                 "with history, %llu off-palette bones, %llu set-0 lit batches; set 0: %llu/%llu with history\n",
                 vsync, static_cast<unsigned long long>(c.batches), static_cast<unsigned long long>(c.vertices),
                 static_cast<unsigned long long>(c.triangles), static_cast<unsigned long long>(c.culled),
                 static_cast<unsigned long long>(c.with_history), static_cast<unsigned long long>(c.bad_bones),
                 static_cast<unsigned long long>(c.set0_lit), static_cast<unsigned long long>(c.set0_prev),
                 static_cast<unsigned long long>(c.set0));
  }
  ExpireHistory();
}

}  // namespace mrvskin
