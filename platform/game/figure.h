// A skinned character as a game keeps one: a skeleton of seven bones (hips, torso, head,
// two legs, two arms), a mesh of one box per bone in the bind pose whose vertices follow
// one bone or blend two, and a pose per frame from a walk cycle and a turning torso. The
// game sends its bone matrices as a palette and its mesh as a skinned draw; for the GS it
// skins, lights and projects the mesh itself, as its vector unit would.
#pragma once
#include <cstdint>
#include <vector>

#include "native/native_batch_layout.h"
#include "platform/game/demo_math.h"
#include "platform/game/demo_mesh.h"

namespace mrvgame::demo {

// x -> r * x + t.
struct Affine {
  Mat3 r;
  Vec3 t;
  Vec3 operator()(Vec3 x) const { return r * x + t; }
  Affine operator*(const Affine& b) const { return {r * b.r, r * b.t + t}; }  // b first
};
// The row-vector 4 x 4 form a game sends (row 3 the translation), row-major.
void RowMatrix(const Affine& a, float out[16]);
Mat3 Transpose(const Mat3& m);

// World to view space of the demo's camera.
Affine ViewOf(const Camera& camera);

// Three directional lights toward which surfaces are lit (world space, pointing toward the
// light) with their colours, and the ambient colour; 1.0 keeps a colour as it is.
struct Lights {
  Vec3 dir[3];
  Vec3 colour[3];
  Vec3 ambient;
};
const Lights& SceneLights();
// The lit colour of a material (RGB bytes, 0x80 = 1.0) with a world-space normal: the game's
// per-vertex lighting, alpha 0x80.
uint32_t LitColour(uint32_t material, Vec3 normal, const Lights& lights);

constexpr uint32_t kBones = 7;

// How a figure's vertices name their bones: one each, or up to two blended at the joints
// (the bone layout families of SkinDraw).
enum class Weighting { kRigid, kThreeSlots, kTwoFloats };

struct FigureStyle {
  Weighting weighting;
  uint32_t layout_size;  // the SkinDraw layout size of that family
  uint32_t colours[kBones];
};

// Where a figure stands and how it moves at frame n.
struct FigurePose {
  Affine model;             // model to world
  Affine skin[kBones];      // bind pose to posed model space
};

// A figure's mesh in the bind pose, one strip with ADC marks between its boxes.
struct FigureVertex {
  Vec3 p, n;
  uint32_t material;
  bool adc;
  uint32_t bone[2];
  float weight[2];
};
std::vector<FigureVertex> FigureMesh(const FigureStyle& style);

// Skins, lights and places the mesh in the world, as the GS is sent it.
Strip SkinnedStrip(const std::vector<FigureVertex>& mesh, const FigurePose& pose, const Lights& lights);

// Payloads: the palette of a pose; the header of a skinned or lit draw (model space given by
// model, drawn with the GIF tag the GS draws the same mesh with); the vertices of a figure
// in its layout family; a whole draw with its ADC words.
std::vector<uint8_t> PalettePayload(const FigurePose& pose);
struct DrawFields {
  uint32_t layout_size;
  uint32_t frame;
  uint64_t key;
  const uint8_t* tag;  // 16 bytes
};
GpuSkinDraw DrawHeader(const DrawFields& f, const Camera& camera, const Affine& model, const Lights& lights);
std::vector<GpuSkinVertex> SkinVertices(const std::vector<FigureVertex>& mesh, Weighting weighting);
std::vector<uint8_t> DrawPayload(GpuSkinDraw header, const std::vector<GpuSkinVertex>& vertices,
                                 const std::vector<bool>& adc);

// Bone i's first vector in the game's palette space.
constexpr uint32_t BoneAddress(uint32_t bone) { return kGpuSkinBoneFirst + 4 * bone; }

// Walk cycle: legs and arms swinging by phase (radians), the torso turned by twist, the
// hips bobbing with the step.
FigurePose PoseAt(const Affine& model, float phase, float twist, float wave);

}  // namespace mrvgame::demo
