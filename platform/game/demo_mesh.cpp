#include "platform/game/demo_mesh.h"

#include <algorithm>
#include <cmath>

#include "platform/game/gs_values.h"

namespace mrvgame::demo {

namespace {

constexpr uint32_t kBands = 12, kSlices = 24, kRingSegments = 48;
constexpr uint32_t kFloorRows = 14, kFloorColumns = 10;
constexpr float kFloorNear = 1.0f, kFloorFar = 44.0f;
// Toward the light (world space): from the upper left, a little in front of the object.
const Vec3 kLight = Normalize({-0.6f, 0.65f, -0.45f});

uint32_t Grey(float level) {
  const uint32_t l = static_cast<uint32_t>(std::clamp(level, 0.0f, 1.2f) * 128.0f + 0.5f);
  return l | l << 8 | l << 16 | 0x80u << 24;
}

// Ambient plus diffuse, 1.0 the texture's own colour.
float Lit(Vec3 normal, bool two_sided) {
  const float d = Dot(normal, kLight);
  return 0.25f + 0.95f * std::max(0.0f, two_sided ? std::fabs(d) : d);
}

}  // namespace

std::vector<Strip> PlanetStrips(const Pose& pose) {
  std::vector<Strip> strips;
  auto point = [&](uint32_t band, uint32_t slice) {
    const float lat = kPi / 2 - kPi * band / kBands, lon = 2 * kPi * slice / kSlices;
    const Vec3 n = pose.rotation * Vec3{std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon)};
    return MeshVertex{pose.centre + n * kPlanetRadius, static_cast<float>(slice) / kSlices,
                      0.5f * band / kBands, Grey(Lit(n, false))};
  };
  for (uint32_t b = 0; b < kBands; ++b) {
    Strip s;
    for (uint32_t i = 0; i <= kSlices; ++i) {
      s.push_back(point(b, i));
      s.push_back(point(b + 1, i));
    }
    strips.push_back(std::move(s));
  }
  return strips;
}

std::vector<Strip> RingStrips(const Pose& pose) {
  const Vec3 n = pose.rotation * Vec3{0, 1, 0};
  const uint32_t colour = Grey(Lit(n, true));
  Strip s;
  for (uint32_t i = 0; i <= kRingSegments; ++i) {
    const float a = 2 * kPi * i / kRingSegments;
    const Vec3 dir = pose.rotation * Vec3{std::cos(a), 0, std::sin(a)};
    s.push_back({pose.centre + dir * kRingInner, 0.0f, 0.75f, colour});
    s.push_back({pose.centre + dir * kRingOuter, 1.0f, 0.75f, colour});
  }
  return {s};
}

std::vector<Strip> FloorStrips(float scroll) {
  // Rows spaced evenly in 1/z, so that each covers a similar height on screen; each row as
  // wide as the view at its depth (and a margin), so no vertex leaves the GS's range.
  auto depth = [](uint32_t row) {
    const float t = static_cast<float>(row) / kFloorRows;
    return 1.0f / ((1.0f - t) / kFloorNear + t / kFloorFar);
  };
  auto point = [&](uint32_t row, uint32_t column) {
    const float z = depth(row), half = 0.9f * z + 1.5f;
    const float x = -half + 2 * half * column / kFloorColumns;
    return MeshVertex{{x, 0, z}, x / 4, (z + scroll) / 4, Grey(1.0f)};
  };
  std::vector<Strip> strips;
  for (uint32_t r = 0; r < kFloorRows; ++r) {
    Strip s;
    for (uint32_t c = 0; c <= kFloorColumns; ++c) {
      s.push_back(point(r + 1, c));
      s.push_back(point(r, c));
    }
    strips.push_back(std::move(s));
  }
  return strips;
}

void AppendStrips(GifPacket& p, const Camera& camera, const std::vector<Strip>& strips, uint64_t prim) {
  for (const Strip& s : strips) {
    p.PackedTag(static_cast<uint32_t>(s.size()), 3, gs::kDescSt | gs::kDescRgbaq << 4 | gs::kDescXyzf2 << 8,
                false, true, static_cast<uint32_t>(prim));
    for (const MeshVertex& m : s) {
      const GsVertex v = camera.Project(camera.ToView(m.p), m.s, m.t, m.rgba);
      p.Data(gs::PackedSt(v.s, v.t, v.q))
          .Data(gs::PackedRgba(v.rgba))
          .Data(gs::PackedXyzf2(v.x, v.y, v.z, v.fog, m.adc));
    }
  }
}

}  // namespace mrvgame::demo
