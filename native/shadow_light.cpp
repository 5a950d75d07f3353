/*
 * Fits an orthographic light around the characters of a draw list. Each character's world position
 * is read from row 3 of its transform times the camera inverse. The first character with a usable
 * light gives only the vertical sign. The light then leans by the configured angle toward the
 * configured azimuth, centred on the mean position, with a half size of the farthest character's
 * distance plus the margin. Up to kMaxShadowCharacters distinct positions are also kept for the
 * pass.
 */
#include "native/shadow_light.h"

#include <cmath>
#include <cstring>

#include "config/mrvcfg.h"
#include "native/mrvnative.h"
#include "native/mrvskin.h"

namespace mrvnative {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kSameSpot = 0.001f;  // characters closer than this share an entry

struct V3 {
  double x = 0, y = 0, z = 0;
};
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Normalize(V3 a) {
  const double l = std::sqrt(Dot(a, a));
  return {a.x / l, a.y / l, a.z / l};
}

// The vertical sign of the character's brightest light with a direction, turned into the
// world by the upper 3 x 3 of its model-to-world matrix m; 0 when it has none.
float LightSign(const mrvskin::Draw& d, const float m[4][4]) {
  const GpuSkinDraw& h = d.header;
  int best = -1;
  float best_sum = 0;
  // Keeps the light with the greatest colour sum among those with a non-zero direction; on a tie
  // the earlier light stays. The direction is read down a column, as light_dir[axis][light].
  for (int i = 0; i < 3; ++i) {
    const float sum = h.light_colour[i][0] + h.light_colour[i][1] + h.light_colour[i][2];
    const float x = h.light_dir[0][i], y = h.light_dir[1][i], z = h.light_dir[2][i];
    if (sum > 0 && sum > best_sum && x * x + y * y + z * z > 1e-8f) {
      best = i;
      best_sum = sum;
    }
  }
  if (best < 0) return 0;
  float w[3];
  for (int j = 0; j < 3; ++j) {
    // The chosen direction as a row vector times rows 0 to 2 of m, so translation plays no part.
    w[j] = h.light_dir[0][best] * m[0][j] + h.light_dir[1][best] * m[1][j] + h.light_dir[2][best] * m[2][j];
  }
  const float len = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
  // The negated compare also rejects a NaN length.
  if (!(len > 1e-6f) || !std::isfinite(len)) return 0;
  return w[1] >= 0 ? 1.0f : -1.0f;
}

}  // namespace

ShadowSettings ShadowSettingsNow() {
  ShadowSettings s;
  s.angle = mrvcfg::GetInt("renderer.shadow_angle");
  s.azimuth = mrvcfg::GetInt("renderer.shadow_azimuth");
  s.margin = mrvcfg::GetInt("debug.shadow_margin");
  return s;
}

bool IsCharacter(const Stored& r) { return r.skin && r.camera && r.pass == 0 && r.skin->header.exclusion == 0; }

ShadowFit FitShadowLight(const std::vector<const Stored*>& list, const ShadowSettings& settings) {
  ShadowFit fit;
  std::vector<std::array<float, 3>> positions;
  for (const Stored* r : list) {
    if (!IsCharacter(*r)) continue;
    float transform[4][4], inverse[4][4], m[4][4];
    std::memcpy(transform, r->skin->header.transform, sizeof transform);
    std::memcpy(inverse, r->camera->inverse, sizeof inverse);
    // Rows are vectors here, so the translation, and hence the position, sits in row 3 of the
    // product.
    Mul4(transform, inverse, m);
    if (!std::isfinite(m[3][0]) || !std::isfinite(m[3][1]) || !std::isfinite(m[3][2])) {
      static bool logged = false;  // the game sent a broken transform: no shadow from it
      if (!logged) Log("shadows: a character's position is not a number; it casts no shadow");
      logged = true;
      continue;
    }
    positions.push_back({m[3][0], m[3][1], m[3][2]});
    fit.camera = r->camera;
    if (!fit.ok) {
      const float s = LightSign(*r->skin, m);
      if (s != 0) {
        fit.up_sign = s;
        fit.ok = true;  // a light was found
      }
    }
  }
  // Characters without any light give no fit at all, so ok stays false.
  if (!fit.ok || positions.empty() || !fit.camera) return ShadowFit{};
  fit.characters = static_cast<int>(positions.size());

  V3 c;
  for (const auto& p : positions) c = {c.x + p[0], c.y + p[1], c.z + p[2]};
  const double n = static_cast<double>(positions.size());
  c = {c.x / n, c.y / n, c.z / n};
  double radius = 0;
  for (const auto& p : positions) {
    const V3 d{p[0] - c.x, p[1] - c.y, p[2] - c.z};
    radius = std::max(radius, std::sqrt(Dot(d, d)));
  }

  // Angles above 84 become 85 and below 1 become 0, so the light never lies flat; 40 stays 40.
  const int elevation = settings.angle > 84 ? 85 : settings.angle < 1 ? 0 : settings.angle;
  const double a = elevation * kPi / 180.0, z = settings.azimuth * kPi / 180.0;
  // At angle 40 and azimuth 135: x = 0.643 * -0.707 = -0.455, y = ±0.766, z = 0.455.
  const V3 l{std::sin(a) * std::cos(z), fit.up_sign * std::cos(a), std::sin(a) * std::sin(z)};
  // A margin of 30 adds 3.0 world units; a margin below 1 counts as 1. Depth uses twice the half
  // size, so ±o around the centre spans only ±0.5.
  const double o = std::max(settings.margin, 1) * 0.1 + radius, p = 2 * o;
  // Within about 18 degrees of vertical the x axis is used instead, so the cross product does not
  // collapse.
  const V3 up = std::fabs(l.y) > 0.95 ? V3{1, 0, 0} : V3{0, 1, 0};
  const V3 r = Normalize(Cross(up, l));
  const V3 u = Cross(l, r);
  // The columns are r, u and l. The last row moves the centre c to the origin, so x and y map ±o
  // to ±1.
  const double rows[4][4] = {{r.x / o, u.x / o, l.x / p, 0},
                             {r.y / o, u.y / o, l.y / p, 0},
                             {r.z / o, u.z / o, l.z / p, 0},
                             {-Dot(r, c) / o, -Dot(u, c) / o, -Dot(l, c) / p, 1}};
  for (int i = 0; i < 16; ++i) fit.light[i] = static_cast<float>(rows[i / 4][i % 4]);
  fit.direction[0] = static_cast<float>(l.x);
  fit.direction[1] = static_cast<float>(l.y);
  fit.direction[2] = static_cast<float>(l.z);
  fit.centre[0] = static_cast<float>(c.x);
  fit.centre[1] = static_cast<float>(c.y);
  fit.centre[2] = static_cast<float>(c.z);
  fit.half_size = static_cast<float>(o);

  for (const auto& q : positions) {
    if (fit.entries.size() == kMaxShadowCharacters) break;
    bool seen = false;
    for (const auto& e : fit.entries) {
      // Entries count as the same spot when their summed per-axis distance is under kSameSpot; the
      // first one seen is kept.
      seen |= std::fabs(e[0] - q[0]) + std::fabs(e[1] - q[1]) + std::fabs(e[2] - q[2]) < kSameSpot;
    }
    if (!seen) fit.entries.push_back(q);
  }
  return fit;
}

}  // namespace mrvnative
