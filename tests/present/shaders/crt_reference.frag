#version 450
// The CRT look in one pass, every tap sampled where it lies for each output pixel: the
// reference the CRT filter's passes are measured against. Beams per source line with a soft
// horizontal signal, a phosphor mask, glow, and the bent glass, in linear light.
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 o_color;

layout(set = 0, binding = 0) uniform sampler2D u_source;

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

const float kPi = 3.14159265358979;

vec3 Sample(vec2 uv) { return pow(max(texture(u_source, uv).rgb, vec3(0.0)), vec3(2.2)); }

// One tap of the signal; interlaced, a field line is the mean of its two frame lines.
vec3 Tap(float u, float v) {
  if (pc.interlace != 0) {
    float half_line = 0.5 / pc.source_lines;
    return 0.5 * (Sample(vec2(u, v - half_line)) + Sample(vec2(u, v + half_line)));
  }
  return Sample(vec2(u, v));
}

// The colour of one beam row: seven taps with a Gaussian of the signal's softness.
vec3 Row(float u, float v) {
  float s = max(pc.softness, 0.05);
  vec3 sum = vec3(0.0);
  float weights = 0.0;
  for (int k = -3; k <= 3; ++k) {
    float w = exp(-0.25 * float(k * k) / (2.0 * s * s));
    sum += w * Tap(u + 0.5 * float(k) / pc.source_width, v);
    weights += w;
  }
  return sum / weights;
}

vec3 Beam(vec3 c, float distance) {
  vec3 width = mix(vec3(0.28), vec3(0.5), sqrt(clamp(c, 0.0, 1.0)));
  vec3 d = vec3(distance) / width;
  return c * exp(-(d * d));
}

vec3 Mask(vec3 color) {
  vec2 p = gl_FragCoord.xy * (pc.style == 4 ? 1.5 : 1.0);
  int x = int(p.x), y = int(p.y);
  float dim = 1.0 - 0.6 * pc.mask, lit = 1.0 + 0.35 * pc.mask;
  int channel;
  bool row_dim = false;
  if (pc.style == 2) {
    channel = ((x + ((y / 3) & 1) * 3) % 6) / 2;
    row_dim = y % 3 == 2;
  } else if (pc.style == 3) {
    channel = (x + (y & 1) * 2) % 3;
  } else {
    channel = x % 3;
  }
  vec3 m = vec3(dim);
  if (!row_dim) m[channel] = lit;
  return color * m;
}

vec3 Glow(vec2 uv, vec3 color) {
  vec2 t = vec2(1.0 / pc.source_width, 1.0 / pc.source_lines);
  vec3 near = vec3(0.0), far = vec3(0.0);
  for (int i = 0; i < 8; ++i) {
    float a = float(i) * kPi / 4.0;
    vec2 d = vec2(cos(a), sin(a));
    near += Sample(uv + 1.5 * t * d);
    far += Sample(uv + 6.0 * t * d);
  }
  near /= 8.0;
  far /= 8.0;
  vec3 glow = 0.45 * pc.bloom * near * near + 0.35 * pc.halation * far;
  return (color + glow) / (1.0 + 0.15 * (pc.bloom + pc.halation));
}

void main() {
  vec2 c = v_uv * 2.0 - 1.0;
  float k = pc.curvature;
  vec2 bent = vec2(c.x * (1.0 + k * c.y * c.y), c.y * (1.0 + k * c.x * c.x)) / (1.0 + k);
  vec2 fade_width = 4.0 / vec2(pc.output_width, pc.output_height);
  vec2 edge = vec2(1.0) - smoothstep(vec2(1.0) - fade_width, vec2(1.0), abs(bent));
  vec2 uv = bent * 0.5 + 0.5;
  if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) {
    o_color = vec4(0.0, 0.0, 0.0, 1.0);
    return;
  }

  float lines = pc.interlace != 0 ? pc.source_lines * 0.5 : pc.source_lines;
  float y = uv.y * lines - 0.5;
  float row = floor(y);
  float f = y - row;
  vec3 c0 = Row(uv.x, (row + 0.5) / lines);
  vec3 c1 = Row(uv.x, (row + 1.5) / lines);

  vec3 scan = (Beam(c0, f) + Beam(c1, 1.0 - f)) * (1.0 + 0.6 * pc.scanlines);
  vec3 color = mix(mix(c0, c1, f), scan, pc.scanlines);
  if (pc.style != 0 && pc.mask > 0.0) color = Mask(color);
  if (pc.bloom > 0.0 || pc.halation > 0.0) color = Glow(uv, color);

  color = mix(Sample(v_uv), color, pc.strength);
  if (pc.curvature > 0.0) color *= edge.x * edge.y;
  o_color = vec4(pow(clamp(color, 0.0, 1.0), vec3(1.0 / 2.2)), 1.0);
}
