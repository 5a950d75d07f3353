// The light of the shadow pass: which records are characters, where they stand in the
// world, and the orthographic light view fitted around them.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "native/native_records.h"

namespace mrvnative {

constexpr uint32_t kShadowMapSize = 2048;
constexpr size_t kMaxShadowCharacters = 32;

struct ShadowSettings {
  int angle = 40;     // renderer.shadow_angle: lean from the vertical, degrees
  int azimuth = 135;  // renderer.shadow_azimuth, degrees
  int margin = 30;    // debug.shadow_margin: tenths of a world unit around the characters
};
ShadowSettings ShadowSettingsNow();

struct ShadowFit {
  bool ok = false;           // characters, a light and a camera: a shadow to draw
  float light[16] = {};      // world to the light's view, row-major, row vectors
  float direction[3] = {};   // toward the light
  float centre[3] = {};
  float half_size = 0;       // of the light's view
  float up_sign = 1;         // the vertical sign of the game's light
  int characters = 0;        // characters with a position
  std::shared_ptr<const Camera> camera;  // the last character's
  std::vector<std::array<float, 3>> entries;  // distinct positions, at most 32
};

// A character: a skinned draw's first pass with a camera and a zero exclusion word.
bool IsCharacter(const Stored& r);
ShadowFit FitShadowLight(const std::vector<const Stored*>& list, const ShadowSettings& settings);

}  // namespace mrvnative
