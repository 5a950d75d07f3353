#version 450
#extension GL_GOOGLE_include_directive : require
// A skinned or lit pixel: lit per vertex (the PS2's way) or per pixel with the same lights,
// textured (with camera-space normals as coordinates for the environment pass), then the
// GS's pixel pipeline as for the set-0 strips.
#include "native_ubo.glsl"
#include "skin_ubo.glsl"
#include "gs_pixel.glsl"

// Colour, fog and material come multiplied by the clip w, which v_cur.w interpolates.
layout(location = 0) in vec4 v_colour;
layout(location = 1) in vec2 v_uv;
layout(location = 2) in float v_fog;
layout(location = 3) in vec4 v_cur;
layout(location = 4) in vec4 v_prev;
layout(location = 5) in vec3 v_normal;
layout(location = 6) in vec3 v_view_normal;
layout(location = 7) in vec4 v_material;

const float kEnvironmentPass = 2.0;

void main() {
  float w = v_cur.w;
  vec4 colour = v_colour / w;
  if (s.mode.z != 0) colour = vec4(LitColour(v_material.rgb / w, normalize(v_normal)), v_material.a / w);
  vec2 uv = v_uv;
  if (u.motion.w == kEnvironmentPass) uv = normalize(v_view_normal).xy * vec2(0.5, -0.5) + 0.5;
  GsPixel(colour, uv, v_fog / w, v_cur, v_prev);
}
