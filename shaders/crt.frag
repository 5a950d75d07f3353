#version 450
// The CRT look: beams per source line with a soft horizontal signal, a phosphor mask,
// glow, and the bent glass. All colour work is in linear light. What depends on the source
// picture alone, each beam row's signal and the glow, comes from the passes at the
// source's size (crt_rows.comp, crt_glow.frag); the features a look switches off are
// compiled out (specialization constants).
#extension GL_GOOGLE_include_directive : require
#include "crt_gamma.glsl"
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 o_color;

layout(set = 0, binding = 0) uniform sampler2D u_source;
layout(set = 0, binding = 1) uniform sampler2D u_rows;  // square roots, nodes a quarter texel apart
layout(set = 0, binding = 2) uniform sampler2D u_glow;  // square roots, at the pixels' centres

layout(constant_id = 0) const int kStyle = 0;         // the mask's arrangement
layout(constant_id = 1) const bool kMask = false;     // a phosphor mask is drawn
layout(constant_id = 2) const bool kGlow = false;     // bloom or halation
layout(constant_id = 3) const bool kCurved = false;   // the glass is bent
layout(constant_id = 4) const bool kPartial = false;  // strength below 1: the plain picture shows through

layout(push_constant) uniform Crt {
  float source_lines;
  float source_width;
  float output_width;
  float output_height;
  float scanlines;
  float mask;
  float halation;
  float bloom;
  float curvature;
  float softness;
  float strength;
  int style;
  int interlace;
} pc;

// A beam of colour c (r its square root): bright lines are wider.
vec3 Beam(vec3 c, vec3 r, float distance) {
  vec3 width = mix(vec3(0.28), vec3(0.5), min(r, vec3(1.0)));
  vec3 d = vec3(distance) / width;
  return c * exp(-(d * d));
}

vec3 Mask(vec3 color) {
  vec2 p = gl_FragCoord.xy * (kStyle == 4 ? 1.5 : 1.0);
  uint x = uint(p.x), y = uint(p.y);  // unsigned: a remainder by a constant is cheaper
  float dim = 1.0 - 0.6 * pc.mask, lit = 1.0 + 0.35 * pc.mask;
  uint channel;
  bool row_dim = false;
  if (kStyle == 2) {
    channel = ((x + ((y / 3u) & 1u) * 3u) % 6u) / 2u;
    row_dim = y % 3u == 2u;
  } else if (kStyle == 3) {
    channel = (x + (y & 1u) * 2u) % 3u;
  } else {
    channel = x % 3u;
  }
  vec3 m = vec3(dim);
  if (!row_dim) m[channel] = lit;
  return color * m;
}

// The square root of a beam row's colour at node position x: the quadratic through the
// half-texel nodes around x and the quarter-texel node between them (the signal bends
// sharply only at half-texel nodes).
vec3 RowRoot(float x, int row) {
  int n = min(int(x * 0.5), (textureSize(u_rows, 0).x - 1) / 2 - 1) * 2;
  float t = (x - float(n)) * 0.5;
  vec3 a = texelFetch(u_rows, ivec2(n, row), 0).rgb;
  vec3 m = texelFetch(u_rows, ivec2(n + 1, row), 0).rgb;
  vec3 b = texelFetch(u_rows, ivec2(n + 2, row), 0).rgb;
  return max(a + t * (4.0 * m - 3.0 * a - b) + t * t * (2.0 * (a + b) - 4.0 * m), vec3(0.0));
}

void main() {
  vec2 uv = v_uv;
  vec2 edge = vec2(1.0);
  if (kCurved) {
    vec2 c = v_uv * 2.0 - 1.0;
    float k = pc.curvature;
    vec2 bent = vec2(c.x * (1.0 + k * c.y * c.y), c.y * (1.0 + k * c.x * c.x)) / (1.0 + k);
    vec2 fade_width = 4.0 / vec2(pc.output_width, pc.output_height);
    edge = vec2(1.0) - smoothstep(vec2(1.0) - fade_width, vec2(1.0), abs(bent));
    uv = bent * 0.5 + 0.5;
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) {
      o_color = vec4(0.0, 0.0, 0.0, 1.0);
      return;
    }
  }

  float lines = pc.interlace != 0 ? pc.source_lines * 0.5 : pc.source_lines;
  float y = uv.y * lines - 0.5;
  float row = floor(y);
  float f = y - row;
  // Row 0 of the row image is the beam row above the picture.
  float x = uv.x * float(textureSize(u_rows, 0).x - 1);
  vec3 r0 = RowRoot(x, int(row) + 1);
  vec3 r1 = RowRoot(x, int(row) + 2);
  vec3 c0 = r0 * r0, c1 = r1 * r1;

  vec3 scan = (Beam(c0, r0, f) + Beam(c1, r1, 1.0 - f)) * (1.0 + 0.6 * pc.scanlines);
  vec3 color = mix(mix(c0, c1, f), scan, pc.scanlines);
  if (kMask) color = Mask(color);
  if (kGlow) {
    vec2 nodes = vec2(textureSize(u_glow, 0));  // one node beyond each edge
    vec3 glow = texture(u_glow, (uv * (nodes - 2.0) + 1.0) / nodes).rgb;
    color = (color + glow * glow) / (1.0 + 0.15 * (pc.bloom + pc.halation));
  }

  if (kPartial) color = mix(Linear(texture(u_source, v_uv).rgb), color, pc.strength);
  if (kCurved) color *= edge.x * edge.y;
  o_color = vec4(Gamma(color), 1.0);
}
