// What the skinned-draw code shares between its files: the layout families, the staged
// vertex, the per-draw uniform block the skinned shaders read, and the arena and palette
// ring sizes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "native/mrvskin.h"

namespace mrvskin {

// The statistics, for the files that count.
Counters& StatsMut();

// Layout families: modes 0..3 are SkinDraw bone layouts, mode 4 the lit scenery (Set0Lit).
constexpr int32_t kModeLit = 4;

struct Family {
  int32_t mode;
  int32_t variant;
};
// The family of a layout size sent with kind (SkinDraw or Set0Lit); false when the kind has
// no such layout.
bool FindFamily(uint32_t kind, uint32_t layout_size, Family* out);

// Indices are 16-bit, so a draw holds at most this many vertices.
constexpr uint32_t kMaxVertices = 65536;

// The bone references of a vertex that carry weight, decoded by its layout family (the
// same rule as the skinned vertex shader's); returns how many (0..3).
uint32_t BoneRefs(int32_t mode, const GpuSkinVertex& v, uint32_t refs[3], float weights[3]);
inline bool BoneInPalette(uint32_t ref) {
  const uint32_t a = ref & 0x3FF;
  return a >= kGpuSkinBoneFirst && a <= kGpuSkinBoneLast;
}

// A vertex as the arena holds it: the game's five vec4, then the previous frame's position.
struct StagedVertex {
  GpuSkinVertex v;
  float prev[4];
};
static_assert(sizeof(StagedVertex) == 96);

// Flag bits of SkinUbo::mode.w.
constexpr int32_t kFlagShade = 1 << 0;         // header +344 non-zero
constexpr int32_t kFlagExcluded = 1 << 1;      // exclusion word non-zero
constexpr int32_t kFlagHistory = 1 << 2;       // the previous frame's data is usable
constexpr int32_t kFlagPrevExcluded = 1 << 3;  // ... and its exclusion word was non-zero
constexpr int32_t kFlagLit = 1 << 4;           // lit scenery (no bones)

// The per-draw uniform block of the skinned shaders (std140, set 0 binding 2).
struct SkinUbo {
  float transform[16];       // model to camera; in the shadow pass the light transform
  float viewport_scale[4];
  float viewport_offset[4];
  float light_dir[3][4];
  float light_colour[3][4];  // header +192 ..
  float shade[11][4];        // .. +415
  float shade_ints[4];
  int32_t mode[4];           // mode, variant, per-pixel lighting, flags
  int32_t counts[4];         // min(header +336, 16), header +500, header +28 bits 4-11, palette base
  int32_t prev[4];           // previous palette base (the draw's own without history)
  float prev_transform[16];  // zero without history
  float prev_value[4];       // (0, 0, previous header +360, 0)
  float shade_tail[4];
};
static_assert(sizeof(SkinUbo) == 528);
static_assert(offsetof(SkinUbo, light_colour) == 144 && offsetof(SkinUbo, shade_ints) == 368 &&
              offsetof(SkinUbo, mode) == 384 && offsetof(SkinUbo, prev_transform) == 432 &&
              offsetof(SkinUbo, shade_tail) == 512);

// The block of a draw as the arena holds it (per-pixel lighting from renderer.lighting).
void BuildUbo(const Draw& draw, SkinUbo* ubo);

// Sizes of the two rings. A palette slot may be bound while fewer than kPaletteLive later
// palettes arrived; arena data while it lies within kArenaLive bytes of the head. The rest
// of each ring is what the GPU may still be reading from passes in flight.
constexpr uint32_t kPaletteSlots = 16384;
constexpr uint64_t kPaletteLive = 15360;
constexpr uint64_t kArenaBytes = uint64_t{1} << 28;
constexpr uint64_t kArenaLive = 251658240;
constexpr uint32_t kUboBytes = sizeof(SkinUbo);
constexpr uint32_t kUboReserve = 784;  // the block plus its 256-byte alignment
constexpr uint32_t kUboAlign = 256;

}  // namespace mrvskin
