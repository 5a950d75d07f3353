// The shadow pass's light: which records are characters, the light's direction from the
// settings and the game's up, and the light view fitted around the characters.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "native/mrvskin.h"
#include "native/shadow_light.h"

namespace {

using mrvnative::ShadowFit;
using mrvnative::ShadowSettings;
using mrvnative::Stored;

struct Character {
  float x, y, z;
  float light_y = 1.0f;  // the brightest light's direction in model space (x 0.3, z 0.2)
  uint32_t exclusion = 0;
  int pass = 0;
};

// Characters standing at their positions, model space turned 90 degrees about y (so a
// model-space light is turned before its sign is read), under one camera.
std::vector<Stored> Records(const std::vector<Character>& chars) {
  auto camera = std::make_shared<mrvnative::Camera>();
  for (int i = 0; i < 4; ++i) camera->matrix[i * 5] = camera->inverse[i * 5] = 1.0f;
  camera->valid = true;
  std::vector<Stored> out;
  for (const Character& c : chars) {
    auto d = std::make_shared<mrvskin::Draw>();
    GpuSkinDraw& h = d->header;
    const float turn[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, c.x, c.y, c.z, 1};
    std::copy(turn, turn + 16, h.transform);
    h.light_colour[0][0] = 0.2f;                  // a dim light straight down
    h.light_dir[1][0] = -1.0f;
    h.light_colour[1][0] = h.light_colour[1][1] = 0.9f;  // the key light
    h.light_dir[0][1] = 0.3f;
    h.light_dir[1][1] = c.light_y;
    h.light_dir[2][1] = 0.2f;
    h.exclusion = c.exclusion;
    Stored r;
    r.skin = d;
    r.camera = camera;
    r.pass = c.pass;
    out.push_back(std::move(r));
  }
  return out;
}

ShadowFit Fit(const std::vector<Stored>& records, ShadowSettings s = {}) {
  std::vector<const Stored*> list;
  for (const Stored& r : records) list.push_back(&r);
  return mrvnative::FitShadowLight(list, s);
}

// [x y z 1] times the light matrix.
std::array<float, 3> ToLight(const ShadowFit& f, float x, float y, float z) {
  std::array<float, 3> out{};
  for (int j = 0; j < 3; ++j) out[j] = x * f.light[j] + y * f.light[4 + j] + z * f.light[8 + j] + f.light[12 + j];
  return out;
}

TEST(ShadowLight, LightViewAroundTheCharacters) {
  const std::vector<Stored> records = Records({{2, 0, 5}, {4, 0, 5}, {3, 0, 9, 1.0f, 1}, {3, 0, 9, 1.0f, 0, 1}});
  const ShadowFit f = Fit(records);  // angle 40, azimuth 135, margin 3 units
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.characters, 2);  // the excluded one and the second pass are no characters
  EXPECT_FLOAT_EQ(f.centre[0], 3.0f);
  EXPECT_FLOAT_EQ(f.centre[2], 5.0f);
  EXPECT_FLOAT_EQ(f.half_size, 3.0f + 1.0f);
  const float a = 40 * 3.14159265f / 180, z = 135 * 3.14159265f / 180;
  EXPECT_NEAR(f.direction[0], std::sin(a) * std::cos(z), 1e-6);
  EXPECT_NEAR(f.direction[1], std::cos(a), 1e-6);
  EXPECT_NEAR(f.direction[2], std::sin(a) * std::sin(z), 1e-6);
  // The centre is the view's middle; a step of half the size toward the light is z 0.25.
  const auto c = ToLight(f, 3, 0, 5);
  EXPECT_NEAR(std::fabs(c[0]) + std::fabs(c[1]) + std::fabs(c[2]), 0, 1e-5);
  const auto l = ToLight(f, 3 + 4 * f.direction[0], 4 * f.direction[1], 5 + 4 * f.direction[2]);
  EXPECT_NEAR(l[2], 0.5f, 1e-5);
  EXPECT_NEAR(std::fabs(l[0]) + std::fabs(l[1]), 0, 1e-5);
  // Both characters lie inside the view.
  for (float x : {2.0f, 4.0f}) EXPECT_LT(std::fabs(ToLight(f, x, 0, 5)[0]), 1.0f);
  ASSERT_EQ(f.entries.size(), 2u);
}

TEST(ShadowLight, SettingsAndTheGamesUp) {
  struct Case {
    int angle, margin;
    float light_y;
    float up;             // the vertical sign found
    float elevation_deg;  // of the light direction from the vertical
    float half_size;
  };
  const Case cases[] = {
      {90, 30, 1.0f, 1, 85, 3.0f},  // above 84 is 85
      {0, 30, 1.0f, 1, 0, 3.0f},    // straight down the vertical
      {-5, 30, 1.0f, 1, 0, 3.0f},
      {40, 30, -1.0f, -1, 40, 3.0f},  // the game's y points down
      {40, 0, 1.0f, 1, 40, 0.1f},     // margin 0 counts as 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "angle " << c.angle << " light y " << c.light_y);
    const ShadowFit f = Fit(Records({{0, 0, 5, c.light_y}}), {c.angle, 135, c.margin});
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.up_sign, c.up);
    EXPECT_NEAR(std::acos(f.direction[1] * c.up) * 180 / 3.14159265f, c.elevation_deg, 1e-3);
    EXPECT_NEAR(f.half_size, c.half_size, 1e-6);
    // The light view's axes are perpendicular to the light, whichever up vector it took.
    const auto o = ToLight(f, 0, 0, 5);
    for (int axis = 0; axis < 2; ++axis) {
      const auto p = ToLight(f, f.direction[0], f.direction[1], 5 + f.direction[2]);
      EXPECT_NEAR(p[axis], o[axis], 1e-5) << axis;
    }
  }
}

TEST(ShadowLight, EntriesOncePerPlaceAtMost32) {
  std::vector<Character> chars = {{1, 0, 5}, {1, 0.0004f, 5}};  // one place
  ShadowFit f = Fit(Records(chars));
  EXPECT_EQ(f.characters, 2);
  EXPECT_EQ(f.entries.size(), 1u);
  chars.clear();
  for (int i = 0; i < 33; ++i) chars.push_back({static_cast<float>(i), 0, 5});
  f = Fit(Records(chars));
  EXPECT_EQ(f.characters, 33);
  EXPECT_EQ(f.entries.size(), 32u);
}

TEST(ShadowLight, NoShadowWithoutLightOrFromAPositionThatIsNotANumber) {
  std::vector<Stored> dark = Records({{1, 0, 5}});
  auto d = std::make_shared<mrvskin::Draw>(*dark[0].skin);
  for (auto& c : d->header.light_colour) c[0] = c[1] = c[2] = 0;
  dark[0].skin = d;
  EXPECT_FALSE(Fit(dark).ok);

  testing::internal::CaptureStderr();
  std::vector<Stored> broken = Records({{NAN, 0, 5}, {1, 0, INFINITY}});
  EXPECT_FALSE(Fit(broken).ok);
  std::vector<Stored> mixed = Records({{NAN, 0, 5}, {2, 0, 6}});
  const ShadowFit f = Fit(mixed);
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.characters, 1);
  EXPECT_FLOAT_EQ(f.centre[0], 2.0f);
  EXPECT_TRUE(std::isfinite(f.light[12]) && std::isfinite(f.light[14]));
  const std::string line = "position is not a number";
  EXPECT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find(line), log.rfind(line)) << "logged once: " << log;
}

}  // namespace
