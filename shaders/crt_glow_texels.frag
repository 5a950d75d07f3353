#version 450
// The CRT filter's glow as crt_glow.frag works it out, for a picture with one texel per
// source pixel: every ring sample then lies at the same place between texels for every
// node, so it is a fixed blend of texels fetched without filtering.
#extension GL_GOOGLE_include_directive : require
#include "crt_glow.glsl"

ivec2 g_at;
ivec2 g_last;

vec3 Texel(int dx, int dy) { return texelFetch(u_source, clamp(g_at + ivec2(dx, dy), ivec2(0), g_last), 0).rgb; }

vec3 Sq(vec3 v) { return v * v; }

void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  g_at = p - 1;
  g_last = textureSize(u_source, 0) - 1;
  const float a = 1.5 * 0.70710678 - 1.0;  // near diagonal, past one texel
  const float b = 6.0 * 0.70710678 - 4.0;  // far diagonal, past four texels
  vec3 near = Sq(0.5 * (Texel(1, 0) + Texel(2, 0))) + Sq(0.5 * (Texel(-1, 0) + Texel(-2, 0))) +
              Sq(0.5 * (Texel(0, 1) + Texel(0, 2))) + Sq(0.5 * (Texel(0, -1) + Texel(0, -2)));
  for (int sy = -1; sy <= 1; sy += 2) {
    for (int sx = -1; sx <= 1; sx += 2) {
      vec3 top = mix(Texel(sx, sy), Texel(2 * sx, sy), a);
      vec3 bottom = mix(Texel(sx, 2 * sy), Texel(2 * sx, 2 * sy), a);
      near += Sq(mix(top, bottom, a));
    }
  }
  vec3 far = Sq(Texel(6, 0)) + Sq(Texel(-6, 0)) + Sq(Texel(0, 6)) + Sq(Texel(0, -6));
  for (int sy = -1; sy <= 1; sy += 2) {
    for (int sx = -1; sx <= 1; sx += 2) {
      vec3 top = mix(Texel(4 * sx, 4 * sy), Texel(5 * sx, 4 * sy), b);
      vec3 bottom = mix(Texel(4 * sx, 5 * sy), Texel(5 * sx, 5 * sy), b);
      far += Sq(mix(top, bottom, b));
    }
  }
  o_color = GlowColour(near, far);
}
