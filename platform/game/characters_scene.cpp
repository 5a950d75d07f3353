#include "platform/game/characters_scene.h"

#include <cmath>
#include <cstring>

#include "platform/game/demo_scene.h"
#include "platform/game/gs_values.h"

namespace mrvgame::demo {

namespace {

constexpr uint64_t kFigurePrim = gs::kTriangleStrip | gs::kIip;
constexpr uint32_t kFloorLayout = 5208;  // Set0Lit, first variant
constexpr uint32_t kFloorMaterial = 0x808080;
constexpr uint64_t kFigureKey = uint64_t{0x4348} << 32;  // "CH"
constexpr uint64_t kFloorKey = uint64_t{0x464C} << 32;   // "FL"
constexpr float kCadence = 0.09f;  // walk cycle radians per frame: a step each 35 frames

// A figure's layout and its shirt, trousers and skin colours on its bones.
FigureStyle Style(Weighting w, uint32_t layout, uint32_t shirt, uint32_t trousers, uint32_t skin) {
  return {w, layout, {trousers, shirt, skin, trousers, trousers, shirt, shirt}};
}

SceneMessage Batch(uint32_t kind, uint32_t b, const std::vector<uint8_t>& payload) {
  return {kGpuMsgNativeBatch, kind, b, payload};
}
SceneMessage Gif(const GifPacket& p) { return {kGpuMsgGif, 1, 0, p.Bytes()}; }

std::vector<bool> AdcOf(const Strip& s) {
  std::vector<bool> adc;
  for (const MeshVertex& m : s) adc.push_back(m.adc);
  return adc;
}

// The floor: one lit draw per row of strips, beside the strip the GS draws.
void Floor(std::vector<SceneMessage>& out, const Camera& camera, uint32_t frame) {
  const Lights& lights = SceneLights();
  out.push_back(Gif(GeometryPieces(0)[0].setup));
  out.push_back(Batch(kGpuNativeObjectId, kFloorObject, {}));
  const uint32_t lit = LitColour(kFloorMaterial, {0, 1, 0}, lights);
  const std::vector<Strip> rows = FloorStrips(0);
  for (uint32_t r = 0; r < rows.size(); ++r) {
    Strip strip = rows[r];
    std::vector<GpuSkinVertex> vertices;
    for (MeshVertex& m : strip) {
      m.rgba = lit;
      GpuSkinVertex g{};
      const float pos[4] = {m.p.x, m.p.y, m.p.z, 1.0f}, normal[4] = {0, 1, 0, 0};
      const float data[4] = {m.s, m.t, static_cast<float>(kFloorMaterial), 128.0f};
      std::memcpy(g.pos, pos, sizeof pos);
      std::memcpy(g.data0, normal, sizeof normal);
      std::memcpy(g.data1, data, sizeof data);
      vertices.push_back(g);
    }
    GifPacket p;
    AppendStrips(p, camera, {strip}, kGeometryPrim);
    GpuSkinDraw h = DrawHeader({kFloorLayout, frame, kFloorKey | r, p.Bytes().data()}, camera, Affine{}, lights);
    h.exclusion = 1;  // scenery: it receives shadows, it casts none
    out.push_back(Batch(kGpuNativeSet0Lit, static_cast<uint32_t>(vertices.size()), DrawPayload(h, vertices, {})));
    out.push_back(Gif(p));
  }
}

}  // namespace

std::vector<FigureFrame> FiguresAt(uint32_t n) {
  const float t = static_cast<float>(n);
  std::vector<FigureFrame> out;
  // Walks a circle of radius 1 around a point to the left, facing where it goes.
  {
    const float a = 0.02f * t, radius = 1.0f;
    const Vec3 at{-1.5f + radius * std::cos(a), 0, 5.8f + radius * std::sin(a)};
    const Affine model{RotateY(kPi - a), at};
    out.push_back({Style(Weighting::kRigid, 6096, 0x2030B0, 0x303848, 0x6080C8), PoseAt(model, kCadence * t, 0, 0),
                   kFigureKey | 1, 1});
  }
  // Stands to the right, turning its torso and waving.
  {
    const Affine model{RotateY(0.3f), {1.2f, 0, 4.4f}};
    out.push_back({Style(Weighting::kThreeSlots, 2336, 0x30A040, 0x604020, 0x5878B8),
                   PoseAt(model, 0, 0.7f * std::sin(0.04f * t), 1.6f + 0.5f * std::sin(0.15f * t)), kFigureKey | 2, 2});
  }
  // Walks to and fro further back, turning at the ends.
  {
    const float a = 0.008f * t;
    const Affine model{RotateY(std::cos(a) >= 0 ? -kPi / 2 : kPi / 2), {2.5f * std::sin(a), 0, 7.5f}};
    out.push_back({Style(Weighting::kTwoFloats, 11304, 0x20A0C0, 0x403030, 0x70A0E0),
                   PoseAt(model, kCadence * t, 0.3f * std::sin(0.05f * t), 0), kFigureKey | 3, 3});
  }
  return out;
}

std::vector<SceneMessage> CharactersFrame(uint32_t n) {
  const Camera camera;
  const uint32_t frame = CharactersFrameNumber(n);
  std::vector<SceneMessage> out;
  out.push_back({kGpuMsgGif, 2, 0, SetupAndSky(n).Bytes()});
  const GpuNativeCamera cam = CameraPayload(camera);
  std::vector<uint8_t> cam_bytes(sizeof cam);
  std::memcpy(cam_bytes.data(), &cam, sizeof cam);
  out.push_back(Batch(kGpuNativeCamera, 0, cam_bytes));
  Floor(out, camera, frame);
  const Lights& lights = SceneLights();
  for (const FigureFrame& f : FiguresAt(n)) {
    const std::vector<FigureVertex> mesh = FigureMesh(f.style);
    const Strip strip = SkinnedStrip(mesh, f.pose, lights);
    GifPacket p;
    AppendStrips(p, camera, {strip}, kFigurePrim);
    const GpuSkinDraw h =
        DrawHeader({f.style.layout_size, frame, f.key, p.Bytes().data()}, camera, f.pose.model, lights);
    out.push_back(Batch(kGpuNativeObjectId, f.object, {}));
    out.push_back(Batch(kGpuNativeSkinPalette, 0, PalettePayload(f.pose)));
    out.push_back(Batch(kGpuNativeSkinDraw, static_cast<uint32_t>(mesh.size()),
                        DrawPayload(h, SkinVertices(mesh, f.style.weighting), AdcOf(strip))));
    out.push_back(Gif(p));
  }
  out.push_back(Gif(GifPacket().AdTag(0, true)));
  return out;
}

bool SendCharactersFrame(GameSession& game, uint32_t n) { return SendMessages(game, CharactersFrame(n)); }

}  // namespace mrvgame::demo
