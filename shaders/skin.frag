#version 450
#extension GL_GOOGLE_include_directive : require
// A skinned or lit pixel: lit per vertex (the PS2's way) or per pixel with the same lights,
// textured (with camera-space normals as coordinates for the environment pass), then the
// GS's pixel pipeline as for the set-0 strips.
#include "native_ubo.glsl"
#include "skin_ubo.glsl"
#include "gs_pixel.glsl"

#include "native_varyings.glsl"
layout(location = 5) in vec3 v_normal;
layout(location = 6) in vec3 v_view_normal;
layout(location = 7) in vec4 v_material;  // times the clip w, as the colour

const float kEnvironmentPass = 2.0;

void main() {
  vec4 colour = ScreenColour();
  if (s.mode.z != 0) {
    vec4 material = v_material / v_cur.w;
    colour = vec4(LitColour(material.rgb, normalize(v_normal)), material.a);
  }
  vec2 uv = v_uv;
  if (u.motion.w == kEnvironmentPass) uv = normalize(v_view_normal).xy * vec2(0.5, -0.5) + 0.5;
  GsPixel(colour, uv, ScreenFog(), v_cur, v_prev);
}
