// A CPU skinning of a draw message, written from the message layout, to check the GPU's
// and the game's pictures against: each vertex skinned with its bone references from the
// palette, moved into camera space by the header's transform and projected with its
// viewport vectors (perspective when the scale's w is non-zero) to GS primitive
// coordinates and Z.
#pragma once
#include <cstdint>
#include <vector>

#include "native/native_batch_layout.h"

namespace skintest {

struct Projected {
  float x, y, z;  // primitive coordinates (12.4 as floats, 2048 the centre) and GS Z
  float depth;    // camera-space depth
};

// The model-space position of vertex v of layout family mode (0..3 bones, 4 none).
void SkinPosition(const GpuSkinVertex& v, int mode, const uint8_t* palette, float out[3]);
Projected Project(const GpuSkinDraw& h, const float model[3]);
std::vector<Projected> ReferenceSkin(const uint8_t* message, int mode, const uint8_t* palette);

}  // namespace skintest
