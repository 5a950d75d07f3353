#version 450
// The CRT filter's glow, once per source picture, at the centre of every source pixel and
// one beyond each edge: the mean of eight samples on a near and on a far ring.
#extension GL_GOOGLE_include_directive : require
#include "crt_glow.glsl"
layout(location = 0) out vec4 o_color;

// The eight directions at multiples of 45 degrees, as constants: a CPU driver would
// otherwise work out their sines and cosines in every invocation.
const float kDiagonal = 0.70710678;
const vec2 kDirections[8] = vec2[8](vec2(1.0, 0.0), vec2(kDiagonal, kDiagonal), vec2(0.0, 1.0),
                                    vec2(-kDiagonal, kDiagonal), vec2(-1.0, 0.0),
                                    vec2(-kDiagonal, -kDiagonal), vec2(0.0, -1.0),
                                    vec2(kDiagonal, -kDiagonal));

void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  vec2 uv = (vec2(p) - 0.5) / max(floor(vec2(pc.source_width, pc.source_lines)), vec2(1.0));
  vec2 t = vec2(1.0 / pc.source_width, 1.0 / pc.source_lines);
  vec3 near = vec3(0.0), far = vec3(0.0);
  for (int i = 0; i < 8; ++i) {
    vec3 n = texture(u_source, uv + 1.5 * t * kDirections[i]).rgb;
    vec3 f = texture(u_source, uv + 6.0 * t * kDirections[i]).rgb;
    near += n * n;
    far += f * f;
  }
  o_color = GlowColour(near, far);
}
