// The payloads of NativeBatch messages that the game writes (Set0Strip, Camera, SkinDraw,
// Set0Lit, SkinPalette), byte for byte. All little-endian; a payload in the ring need not be aligned, so readers copy
// it and never cast the message bytes.
#pragma once
#include <cstddef>
#include <cstdint>

// Payload of a Set0Strip batch: this header (176 bytes), count vertices, then optionally
// (count + 31) / 32 u32 ADC words (bit j % 32 of word j / 32: vertex j completes no
// triangle).
struct GpuNativeBatch {
  float matrix[16];    // row-major
  float vec[5][4];     // shader parameters: viewport scale, viewport offset, three more
  uint64_t tag_lo;     // the strip's GIF tag: PRE bit 46, PRIM bits 47-57 (CTXT bit 56)
  uint64_t tag_hi;     // REGS
  uint32_t frame;      // frame counter of the motion history
  uint32_t unused;
  uint32_t key_hi;     // object key, high half
  uint32_t key_lo;     // object key, low half
};
static_assert(sizeof(GpuNativeBatch) == 176);

// One vertex of a Set0Strip batch, 48 bytes.
struct GpuNativeVertex {
  float pos[4];    // xyz = position
  float attr[4];
  float value;
  float prev[3];   // previous position, filled by the renderer in its stored copy
};
static_assert(sizeof(GpuNativeVertex) == 48);

// Payload of a Camera batch, 96 bytes.
struct GpuNativeCamera {
  float matrix[16];  // row-major
  float vec0[4];
  float vec1[4];
};
static_assert(sizeof(GpuNativeCamera) == 96);

// Payload of a SkinDraw or Set0Lit batch: this header (528 bytes), vertex_count
// GpuSkinVertex, then (vertex_count + 31) / 32 u32 ADC words (bit i % 32 of word i / 32:
// vertex i completes no triangle). Fields the renderer only hands to its shaders are named
// for where they go.
struct GpuSkinDraw {
  uint32_t layout_size;        // selects the layout family and variant
  uint32_t vertex_count;       // equals the message's count argument
  uint32_t key_hi;             // object key of the motion history, high half
  uint32_t key_lo;
  uint32_t frame;              // the game's vsync count when drawn
  uint32_t unused20[2];
  uint32_t shade_bits;         // bits 4-11 reach the shaders
  float transform[16];         // model to camera space, row-vector convention
  float viewport_scale[4];
  float viewport_offset[4];
  float light_dir[3][4];       // x, y, z components; light i is component i of each
  float unused176[4];
  float light_colour[3][4];    // light i: xyz
  float shade[11][4];          // for the shaders; +336 u16 count, +344 u16 flag, +360 value
  uint32_t unused416[4];
  int32_t shade_ints[4];       // for the shaders, as floats
  uint8_t env_tag[16];         // GIF tags of the environment, first and second pass
  uint8_t main_tag[16];
  uint8_t second_tag[16];
  uint32_t unused496;
  int32_t shade_word;          // for the shaders
  uint32_t exclusion;          // non-zero: the draw casts no shadow
  uint32_t unused508;
  float shade_tail[4];         // for the shaders
};
static_assert(sizeof(GpuSkinDraw) == 528);
static_assert(offsetof(GpuSkinDraw, transform) == 32 && offsetof(GpuSkinDraw, viewport_scale) == 96 &&
              offsetof(GpuSkinDraw, light_dir) == 128 && offsetof(GpuSkinDraw, light_colour) == 192 &&
              offsetof(GpuSkinDraw, shade) == 240 && offsetof(GpuSkinDraw, shade_ints) == 432 &&
              offsetof(GpuSkinDraw, env_tag) == 448 && offsetof(GpuSkinDraw, main_tag) == 464 &&
              offsetof(GpuSkinDraw, second_tag) == 480 && offsetof(GpuSkinDraw, shade_word) == 500 &&
              offsetof(GpuSkinDraw, exclusion) == 504 && offsetof(GpuSkinDraw, shade_tail) == 512);

// One vertex of a SkinDraw or Set0Lit batch, 80 bytes. Bone references: the low 10 bits
// address the bone's first vector in the game's palette space (732 + palette vector).
struct GpuSkinVertex {
  float pos[4];        // xyz = position
  float data0[4];
  float data1[4];
  uint32_t bones[4];   // references, and for some layouts their weights as floats
  float weights[4];    // layout family 0: the weights of references 0-2
};
static_assert(sizeof(GpuSkinVertex) == 80);

// Payload of a SkinPalette batch: 230 vec4 of bone matrices (4 rows each).
constexpr uint32_t kGpuSkinPaletteVectors = 230;
constexpr uint32_t kGpuSkinPaletteBytes = kGpuSkinPaletteVectors * 16;
// Palette space address of palette vector 0, and the last address a matrix may start at.
constexpr uint32_t kGpuSkinBoneFirst = 732;
constexpr uint32_t kGpuSkinBoneLast = 958;

constexpr uint32_t kGpuNativeBatchBytes = sizeof(GpuNativeBatch);
constexpr uint32_t kGpuNativeVertexBytes = sizeof(GpuNativeVertex);
constexpr uint32_t kGpuNativeCameraBytes = sizeof(GpuNativeCamera);
constexpr uint32_t kGpuNativeTagOffset = 144;
constexpr uint32_t kGpuSkinDrawBytes = sizeof(GpuSkinDraw);
constexpr uint32_t kGpuSkinVertexBytes = sizeof(GpuSkinVertex);
