#include "platform/game/figure.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace mrvgame::demo {

namespace {

constexpr float kMaxZ = 16777215.0f;  // 24-bit Z
constexpr int kNone = -1;

struct Bone {
  int parent;
  Vec3 joint;     // bind pose, model space
  Vec3 lo, hi;    // its box
  int blend_with; // the bone its joint-side face blends with, or kNone
  bool blend_top; // that face is the box's top (else its bottom)
  float own;      // the box's share of a blended vertex
};

// Model space: y up, the figure faces -z (toward the demo's camera), 1.84 units tall.
constexpr Bone kSkeleton[kBones] = {
    {kNone, {0, 0.95f, 0}, {-0.2f, 0.85f, -0.12f}, {0.2f, 1.05f, 0.12f}, kNone, false, 1},        // hips
    {0, {0, 1.05f, 0}, {-0.24f, 1.05f, -0.14f}, {0.24f, 1.55f, 0.14f}, 0, false, 0.5f},         // torso
    {1, {0, 1.58f, 0}, {-0.12f, 1.58f, -0.12f}, {0.12f, 1.84f, 0.12f}, 1, false, 0.5f},         // head
    {0, {-0.11f, 0.92f, 0}, {-0.19f, 0, -0.08f}, {-0.03f, 0.9f, 0.08f}, 0, true, 0.5f},          // left leg
    {0, {0.11f, 0.92f, 0}, {0.03f, 0, -0.08f}, {0.19f, 0.9f, 0.08f}, 0, true, 0.5f},             // right leg
    {1, {-0.31f, 1.5f, 0}, {-0.37f, 0.95f, -0.06f}, {-0.25f, 1.5f, 0.06f}, 1, true, 0.6f},      // left arm
    {1, {0.31f, 1.5f, 0}, {0.25f, 0.95f, -0.06f}, {0.37f, 1.5f, 0.06f}, 1, true, 0.6f},         // right arm
};

Affine Translate(Vec3 t) { return {Mat3{}, t}; }

float Component(Vec3 v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
void SetComponent(Vec3& v, int axis, float x) { (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = x; }

uint32_t FloatBits(float f) { return std::bit_cast<uint32_t>(f); }

}  // namespace

void RowMatrix(const Affine& a, float out[16]) {
  const Vec3 rows[3] = {a.r.r0, a.r.r1, a.r.r2};
  for (int j = 0; j < 3; ++j) {
    out[0 * 4 + j] = rows[j].x;
    out[1 * 4 + j] = rows[j].y;
    out[2 * 4 + j] = rows[j].z;
    out[j * 4 + 3] = 0.0f;
  }
  out[12] = a.t.x;
  out[13] = a.t.y;
  out[14] = a.t.z;
  out[15] = 1.0f;
}

Mat3 Transpose(const Mat3& m) {
  return {{m.r0.x, m.r1.x, m.r2.x}, {m.r0.y, m.r1.y, m.r2.y}, {m.r0.z, m.r1.z, m.r2.z}};
}

Affine ViewOf(const Camera&) {
  const Mat3 r = RotateX(-Camera::kPitch);
  return {r, (r * Camera::kEye) * -1.0f};
}

const Lights& SceneLights() {
  // A warm key light from the upper left in front, a cool fill from the right behind.
  static const Lights lights{{Normalize({-0.6f, 0.65f, -0.45f}), Normalize({0.7f, 0.25f, 0.6f}), {0, 1, 0}},
                             {{0.85f, 0.8f, 0.7f}, {0.2f, 0.25f, 0.35f}, {0, 0, 0}},
                             {0.3f, 0.3f, 0.34f}};
  return lights;
}

uint32_t LitColour(uint32_t material, Vec3 n, const Lights& lights) {
  Vec3 lit = lights.ambient;
  for (int i = 0; i < 3; ++i) lit = lit + lights.colour[i] * std::max(0.0f, Dot(n, lights.dir[i]));
  const float k[3] = {lit.x, lit.y, lit.z};
  uint32_t out = 0x80u << 24;
  for (int c = 0; c < 3; ++c) {
    const float m = static_cast<float>((material >> (8 * c)) & 0xFF);
    out |= static_cast<uint32_t>(std::clamp(std::lround(m * k[c]), 0l, 255l)) << (8 * c);
  }
  return out;
}

std::vector<FigureVertex> FigureMesh(const FigureStyle& style) {
  std::vector<FigureVertex> mesh;
  for (uint32_t b = 0; b < kBones; ++b) {
    const Bone& bone = kSkeleton[b];
    for (int axis = 0; axis < 3; ++axis) {
      for (int side = 0; side < 2; ++side) {
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        Vec3 n;
        SetComponent(n, axis, side ? 1.0f : -1.0f);
        for (int corner = 0; corner < 4; ++corner) {
          Vec3 p;
          SetComponent(p, axis, Component(side ? bone.hi : bone.lo, axis));
          SetComponent(p, u, Component(corner & 1 ? bone.hi : bone.lo, u));
          SetComponent(p, v, Component(corner & 2 ? bone.hi : bone.lo, v));
          FigureVertex fv{p, n, style.colours[b], corner < 2, {b, b}, {1.0f, 0.0f}};
          const float joint_y = bone.blend_top ? bone.hi.y : bone.lo.y;
          if (style.weighting != Weighting::kRigid && bone.blend_with != kNone && p.y == joint_y) {
            fv.bone[1] = static_cast<uint32_t>(bone.blend_with);
            fv.weight[0] = bone.own;
            fv.weight[1] = 1.0f - bone.own;
          }
          mesh.push_back(fv);
        }
      }
    }
  }
  return mesh;
}

FigurePose PoseAt(const Affine& model, float phase, float twist, float wave) {
  const float swing = std::sin(phase);
  Mat3 local[kBones] = {Mat3{},
                        RotateY(twist),
                        RotateY(0.4f * twist),
                        RotateX(0.5f * swing),
                        RotateX(-0.5f * swing),
                        RotateX(-0.45f * swing),
                        RotateZ(wave) * RotateX(0.45f * swing)};
  const Vec3 bob{0, 0.03f * std::fabs(std::sin(phase)) - 0.03f, 0};
  Affine posed[kBones];
  FigurePose out;
  out.model = model;
  for (uint32_t b = 0; b < kBones; ++b) {
    const Bone& bone = kSkeleton[b];
    const Affine rot{local[b], {}};
    posed[b] = bone.parent == kNone ? Translate(bone.joint + bob) * rot
                                    : posed[bone.parent] * Translate(bone.joint - kSkeleton[bone.parent].joint) * rot;
    out.skin[b] = posed[b] * Translate(bone.joint * -1.0f);
  }
  return out;
}

Strip SkinnedStrip(const std::vector<FigureVertex>& mesh, const FigurePose& pose, const Lights& lights) {
  Strip strip;
  strip.reserve(mesh.size());
  for (const FigureVertex& v : mesh) {
    Vec3 p, n;
    for (int k = 0; k < 2; ++k) {
      if (v.weight[k] == 0.0f) continue;
      const Affine& s = pose.skin[v.bone[k]];
      p = p + s(v.p) * v.weight[k];
      n = n + (s.r * v.n) * v.weight[k];
    }
    const Vec3 world_n = Normalize(pose.model.r * n);
    MeshVertex m{pose.model(p), 0, 0, LitColour(v.material, world_n, lights)};
    m.adc = v.adc;
    strip.push_back(m);
  }
  return strip;
}

std::vector<uint8_t> PalettePayload(const FigurePose& pose) {
  std::vector<uint8_t> out(kGpuSkinPaletteBytes);
  for (uint32_t b = 0; b < kBones; ++b) {
    float m[16];
    RowMatrix(pose.skin[b], m);
    std::memcpy(out.data() + 64 * b, m, sizeof m);
  }
  return out;
}

GpuSkinDraw DrawHeader(const DrawFields& f, const Camera& camera, const Affine& model, const Lights& lights) {
  GpuSkinDraw h{};
  h.layout_size = f.layout_size;
  h.key_hi = static_cast<uint32_t>(f.key >> 32);
  h.key_lo = static_cast<uint32_t>(f.key);
  h.frame = f.frame;
  RowMatrix(ViewOf(camera) * model, h.transform);
  // Camera space to the GS's primitive coordinates and 24-bit Z (perspective: w != 0).
  const float scale[4] = {Camera::kFocalX, -Camera::kFocalY, kMaxZ * Camera::kNear, 1.0f};
  const float offset[4] = {2048.0f, 2048.0f, 0.0f, 0.0f};
  std::memcpy(h.viewport_scale, scale, sizeof scale);
  std::memcpy(h.viewport_offset, offset, sizeof offset);
  // Lights in model space, as the vector unit lights the model's own normals.
  const Mat3 to_model = Transpose(model.r);
  for (int i = 0; i < 3; ++i) {
    const Vec3 d = to_model * lights.dir[i];
    h.light_dir[0][i] = d.x;
    h.light_dir[1][i] = d.y;
    h.light_dir[2][i] = d.z;
    h.light_colour[i][0] = lights.colour[i].x;
    h.light_colour[i][1] = lights.colour[i].y;
    h.light_colour[i][2] = lights.colour[i].z;
  }
  h.shade[0][0] = lights.ambient.x;
  h.shade[0][1] = lights.ambient.y;
  h.shade[0][2] = lights.ambient.z;
  h.shade_ints[0] = static_cast<int32_t>(Camera::kFogStart);
  h.shade_ints[1] = static_cast<int32_t>(Camera::kFogEnd);
  std::memcpy(h.main_tag, f.tag, sizeof h.main_tag);
  return h;
}

std::vector<GpuSkinVertex> SkinVertices(const std::vector<FigureVertex>& mesh, Weighting weighting) {
  std::vector<GpuSkinVertex> out;
  out.reserve(mesh.size());
  for (const FigureVertex& v : mesh) {
    GpuSkinVertex g{};
    const float pos[4] = {v.p.x, v.p.y, v.p.z, 1.0f};
    const float normal[4] = {v.n.x, v.n.y, v.n.z, 0.0f};
    const float data[4] = {0.0f, 0.0f, static_cast<float>(v.material & 0xFFFFFF), 128.0f};
    std::memcpy(g.pos, pos, sizeof pos);
    std::memcpy(g.data0, normal, sizeof normal);
    std::memcpy(g.data1, data, sizeof data);
    const bool two = v.weight[1] != 0.0f;
    g.bones[0] = BoneAddress(v.bone[0]);
    switch (weighting) {
      case Weighting::kRigid: break;
      case Weighting::kThreeSlots:
        g.bones[1] = two ? BoneAddress(v.bone[1]) : 0;
        g.weights[0] = v.weight[0];
        g.weights[1] = v.weight[1];
        break;
      case Weighting::kTwoFloats:
        g.bones[1] = two ? BoneAddress(v.bone[1]) : 0;
        g.bones[2] = FloatBits(v.weight[0]);
        g.bones[3] = FloatBits(v.weight[1]);
        break;
    }
    out.push_back(g);
  }
  return out;
}

std::vector<uint8_t> DrawPayload(GpuSkinDraw header, const std::vector<GpuSkinVertex>& vertices,
                                 const std::vector<bool>& adc) {
  header.vertex_count = static_cast<uint32_t>(vertices.size());
  const size_t words = (vertices.size() + 31) / 32;
  std::vector<uint8_t> out(sizeof header + sizeof(GpuSkinVertex) * vertices.size() + 4 * words);
  std::memcpy(out.data(), &header, sizeof header);
  if (!vertices.empty()) {
    std::memcpy(out.data() + sizeof header, vertices.data(), sizeof(GpuSkinVertex) * vertices.size());
  }
  uint8_t* bits = out.data() + sizeof header + sizeof(GpuSkinVertex) * vertices.size();
  for (size_t i = 0; i < adc.size() && i < vertices.size(); ++i) {
    if (adc[i]) bits[4 * (i / 32) + (i % 32) / 8] |= static_cast<uint8_t>(1u << (i % 8));
  }
  return out;
}

}  // namespace mrvgame::demo
