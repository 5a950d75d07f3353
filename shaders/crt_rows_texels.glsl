// The CRT filter's beam rows as crt_rows.glsl works them out, for a picture with one texel
// per source pixel. Its taps, half a source pixel apart at nodes a quarter texel apart, all
// lie a whole number of quarter texels from a texel's centre, so each filtered sample is a
// fixed blend of two texels fetched without filtering, and a beam row's frame lines are
// whole texel rows. An invocation walks a run of texels along its beam row: it fetches each
// texel once, linearises the blends at its four quarter positions, and sums every node
// whose seven taps it then has from a window of the last sixteen quarter positions. A CPU
// driver pays per fetch and per pow: this is one fetch per line for four nodes, where
// filtered taps cost two samples of four texels per node. With the glow on, each texel it
// linearises is also stored raised to 1.1 (the square root of its linear value) for the
// glow, which then needs no pass of its own to read the picture.
// Included by crt_rows_texels.comp and crt_rows_texels_fields.comp, which set kFieldLines.
#include "crt_gamma.glsl"
layout(local_size_x = 8) in;
layout(set = 0, binding = 0) uniform sampler2D u_source;
layout(set = 0, binding = 1, rgba8) uniform writeonly image2D u_rows;
layout(set = 0, binding = 2, rgba8) uniform writeonly image2D u_glow_source;

layout(push_constant) uniform Rows {
  float softness;
  int runs;        // runs per beam row
  int run_texels;  // texels per run
  int glow;        // nonzero: store the glow's source
} pc;

ivec2 g_last;  // the picture's last texel

vec3 Texel(int x, int y) { return texelFetch(u_source, clamp(ivec2(x, y), ivec2(0), g_last), 0).rgb; }

// The glow's source at a texel of the run's own (runs overlap by the texels their first
// nodes need), from its linear value.
void StoreGlowSource(int x, int line, int first_texel, vec3 linear) {
  if (pc.glow != 0 && x >= first_texel && x < first_texel + pc.run_texels && x <= g_last.x &&
      line >= 0 && line <= g_last.y) {
    imageStore(u_glow_source, ivec2(x, line), vec4(sqrt(linear), 1.0));
  }
}

void main() {
  int index = int(gl_GlobalInvocationID.x);
  int row = index / pc.runs;  // row 0 is the beam row above the picture
  int run = index - row * pc.runs;
  ivec2 size = imageSize(u_rows);
  if (row >= size.y) return;
  g_last = textureSize(u_source, 0) - 1;
  // The beam row's frame lines: a field line's two, or its own.
  int line0 = kFieldLines ? 2 * row - 2 : row - 1;
  int line1 = line0 + 1;

  float s = max(pc.softness, 0.05);
  float w[4];
  for (int k = 0; k < 4; ++k) w[k] = exp(-0.25 * float(k * k) / (2.0 * s * s));
  float norm = 1.0 / (w[0] + 2.0 * (w[1] + w[2] + w[3]));

  // Node n's taps lie at quarter positions n - 8, n - 6, ..., n + 4 from the centre of
  // texel 0; quarter position q blends texels q / 4 and q / 4 + 1 by (q mod 4) / 4. The
  // run's first nodes need the quarter positions from two texels before its own.
  int first_texel = run * pc.run_texels;
  int texel = first_texel - 2;
  vec3 a0 = Texel(texel, line0);
  vec3 a1 = kFieldLines ? Texel(texel, line1) : vec3(0.0);
  vec3 window[16];  // window[m]: quarter position 4 x texel - 12 + m
  for (int m = 0; m < 16; ++m) window[m] = vec3(0.0);
  for (int step = 0; step < pc.run_texels + 3; ++step, ++texel) {
    vec3 b0 = Texel(texel + 1, line0);
    vec3 b1 = kFieldLines ? Texel(texel + 1, line1) : vec3(0.0);
    for (int m = 0; m < 12; ++m) window[m] = window[m + 4];
    vec3 l0 = Linear(a0);
    StoreGlowSource(texel, line0, first_texel, l0);
    if (kFieldLines) {
      vec3 l1 = Linear(a1);
      StoreGlowSource(texel, line1, first_texel, l1);
      window[12] = 0.5 * (l0 + l1);
    } else {
      window[12] = l0;
    }
    for (int j = 1; j < 4; ++j) {
      float f = 0.25 * float(j);
      window[12 + j] = kFieldLines ? 0.5 * (Linear(mix(a0, b0, f)) + Linear(mix(a1, b1, f)))
                                   : Linear(mix(a0, b0, f));
    }
    a0 = b0;
    a1 = b1;
    if (step < 3) continue;
    // Nodes 4 x texel - 4 .. 4 x texel - 1 have all their taps.
    int node = 4 * texel - 4;
    for (int j = 0; j < 4; ++j) {
      vec3 sum = w[0] * window[j + 6] + w[1] * (window[j + 4] + window[j + 8]) +
                 w[2] * (window[j + 2] + window[j + 10]) + w[3] * (window[j] + window[j + 12]);
      if (node + j < size.x) imageStore(u_rows, ivec2(node + j, row), vec4(sqrt(sum * norm), 1.0));
    }
  }
}
