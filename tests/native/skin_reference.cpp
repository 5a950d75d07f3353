/*
 * CPU reference skinning of a draw message. ReferenceSkin reads the header, then for each packed
 * vertex blends palette bone matrices as the layout family (mode) directs in SkinPosition, and
 * maps the result through the header's transform and viewport in Project. Mode 4 positions are
 * used unskinned.
 */
#include "tests/native/skin_reference.h"

#include <algorithm>
#include <cstring>

namespace skintest {

namespace {

// Bone matrix rows at palette vector (reference & 0x3FF) - 732, clamped into the palette.
void BoneMatrix(const uint8_t* palette, uint32_t ref, float m[16]) {
  // The reference's low 10 bits pick the first palette vector; anything outside the bone range
  // clamps to its nearest end, so out-of-range bones still read palette data.
  const int vec = std::clamp(static_cast<int>(ref & 0x3FF) - static_cast<int>(kGpuSkinBoneFirst), 0,
                             static_cast<int>(kGpuSkinBoneLast - kGpuSkinBoneFirst));
  std::memcpy(m, palette + 16 * vec, 64);
}

float Bits(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

}  // namespace

void SkinPosition(const GpuSkinVertex& v, int mode, const uint8_t* palette, float out[3]) {
  uint32_t refs[3] = {};
  float w[3] = {};
  int n = 0;
  if (mode == 0) {
    // Up to three bones; the first whose low 16 bits are zero ends the list.
    for (int k = 0; k < 3 && (v.bones[k] & 0xFFFF) != 0; ++k) refs[n] = v.bones[k], w[n++] = v.weights[k];
  } else if (mode == 1) {
    refs[n] = v.bones[0], w[n++] = 1.0f;
  } else if (mode == 2 || mode == 3) {
    // Families 2 and 3 carry weights as float bits in bones[2] and bones[3], e.g. 0x3F800000 is
    // 1.0.
    refs[n] = v.bones[0], w[n++] = Bits(v.bones[2]);
    if (v.bones[1] & 0xFFFF) refs[n] = v.bones[1], w[n++] = Bits(v.bones[3]);
  }
  if (mode == 4) {
    std::memcpy(out, v.pos, 12);
    return;
  }
  out[0] = out[1] = out[2] = 0;
  for (int k = 0; k < n; ++k) {
    float m[16];
    BoneMatrix(palette, refs[k], m);
    for (int j = 0; j < 3; ++j) {
      // Row vector times matrix with translation in row 3, scaled by the bone's weight and summed.
      out[j] += w[k] * (v.pos[0] * m[j] + v.pos[1] * m[4 + j] + v.pos[2] * m[8 + j] + m[12 + j]);
    }
  }
}

Projected Project(const GpuSkinDraw& h, const float p[3]) {
  float c[4];
  for (int j = 0; j < 4; ++j) {
    c[j] = p[0] * h.transform[j] + p[1] * h.transform[4 + j] + p[2] * h.transform[8 + j] + h.transform[12 + j];
  }
  // Nonzero viewport_scale[3] means perspective: x and y divide by c[2], and z becomes scale over
  // c[2].
  const bool perspective = h.viewport_scale[3] != 0.0f;
  const float d = perspective ? c[2] : 1.0f;
  Projected out;
  out.x = c[0] / d * h.viewport_scale[0] + h.viewport_offset[0];
  out.y = c[1] / d * h.viewport_scale[1] + h.viewport_offset[1];
  out.z = (perspective ? h.viewport_scale[2] / c[2] : c[2] * h.viewport_scale[2]) + h.viewport_offset[2];
  out.depth = c[2];
  return out;
}

std::vector<Projected> ReferenceSkin(const uint8_t* message, int mode, const uint8_t* palette) {
  GpuSkinDraw h;
  std::memcpy(&h, message, sizeof h);
  std::vector<Projected> out;
  for (uint32_t i = 0; i < h.vertex_count; ++i) {
    GpuSkinVertex v;
    std::memcpy(&v, message + sizeof h + sizeof v * i, sizeof v);
    float p[3];
    SkinPosition(v, mode, palette, p);
    out.push_back(Project(h, p));
  }
  return out;
}

}  // namespace skintest
