// The demo's camera and the transform a game's VU1 program does for every vertex: world
// to view space, perspective to 12.4 screen coordinates around the usual 2048 centre (the
// frame's XYOFFSET moves that centre to the middle of the frame), Z as an integer that
// grows toward the viewer, STQ with Q = 1/w and the fog coefficient from the depth.
#pragma once
#include <cstdint>

#include "platform/game/demo_math.h"

namespace mrvgame::demo {

constexpr uint32_t kScreenWidth = 512, kScreenHeight = 448;
// XYOFFSET in whole pixels: primitive coordinate 2048 lands on the frame's centre.
constexpr uint32_t kOffsetX = 2048 - kScreenWidth / 2, kOffsetY = 2048 - kScreenHeight / 2;

// A vertex as the GS takes it.
struct GsVertex {
  uint32_t x, y;  // 12.4 fixed point, 2048 at the centre of the frame
  uint32_t z;     // 24 bits, larger is nearer
  float s, t, q;  // s/w, t/w, 1/w
  uint32_t fog;   // 255 no fog .. 0 all fog colour
  uint32_t rgba;
};

// A point of a mesh: position, texture coordinates, lit colour; adc: it completes no
// triangle of its strip (the strip goes on from it).
struct MeshVertex {
  Vec3 p;
  float s, t;
  uint32_t rgba;
  bool adc = false;
};

class Camera {
public:
  static constexpr float kNear = 0.5f;                         // nothing is drawn nearer
  static constexpr float kFogStart = 6.0f, kFogEnd = 34.0f;   // depth range of the fog ramp
  static constexpr Vec3 kEye{0.0f, 2.2f, 0.0f};
  static constexpr float kPitch = 7.0f * kPi / 180.0f;         // looking down a little

  Vec3 ToView(Vec3 world) const;
  // The view-space point projected; its depth must be at least kNear.
  GsVertex Project(Vec3 view, float s, float t, uint32_t rgba) const;
  // Where a world point lands in the frame, in pixels.
  void FramePoint(Vec3 world, float* x, float* y) const;
  // Pixels across one world unit at view depth w (for the size of sprites).
  float PixelsPerUnit(float w) const { return kFocalY / w; }

  // Vertical focal length in pixels (a 60 degree field of view over 448 lines); the
  // horizontal one is narrower because a pixel of a 512-wide 4:3 picture is wider than tall.
  static constexpr float kFocalY = 388.0f;
  static constexpr float kFocalX = kFocalY * (kScreenWidth * 3.0f) / (kScreenHeight * 4.0f);
};

}  // namespace mrvgame::demo
