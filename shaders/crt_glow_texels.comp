#version 450
// The CRT filter's glow as crt_glow.frag works it out, for a picture with one texel per
// source pixel: every ring sample then lies at the same place between texels for every
// node, a fixed blend of texels fetched without filtering. The blends are separable, so an
// invocation walks a run of nodes along a row and takes each texel column once: its eleven
// texels (the node's row and two, four, five and six rows above and below it) give the
// column's vertical blends, which it hands to every node whose rings pass through the
// column. A CPU driver pays per fetch: that is eleven a node, where the rings read
// forty-four texels.
#extension GL_GOOGLE_include_directive : require
layout(local_size_x = 8) in;
#include "crt_glow.glsl"
layout(set = 0, binding = 1, rgba8) uniform writeonly image2D u_glow;

const float kNear = 1.5 * 0.70710678 - 1.0;  // near diagonal, past one texel
const float kFar = 6.0 * 0.70710678 - 4.0;   // far diagonal, past four texels

ivec2 g_last;
int g_line;

vec3 Texel(int x, int dy) { return texelFetch(u_source, clamp(ivec2(x, g_line + dy), ivec2(0), g_last), 0).rgb; }

vec3 Sq(vec3 v) { return v * v; }

void main() {
  int index = int(gl_GlobalInvocationID.x);
  int row = index / pc.runs;
  int run = index - row * pc.runs;
  ivec2 size = imageSize(u_glow);
  if (row >= size.y) return;
  g_last = textureSize(u_source, 0) - 1;
  g_line = row - 1;  // node (x, row) lies at the centre of texel (x - 1, row - 1)
  int first = run * pc.run_texels - 1;  // the run's first node, as the texel at its centre

  // Ring sums of the nodes whose rings reach column c: near[k] and far[k] belong to the
  // node at texel c - 6 + k.
  vec3 near[8], far[13];
  for (int k = 0; k < 8; ++k) near[k] = vec3(0.0);
  for (int k = 0; k < 13; ++k) far[k] = vec3(0.0);
  // The previous column's texel on the row and vertical blends.
  vec3 t_prev = vec3(0.0), up_prev = vec3(0.0), down_prev = vec3(0.0);
  vec3 far_up_prev = vec3(0.0), far_down_prev = vec3(0.0);
  for (int c = first - 6; c < first + pc.run_texels + 6; ++c) {
    for (int k = 0; k < 7; ++k) near[k] = near[k + 1];
    for (int k = 0; k < 12; ++k) far[k] = far[k + 1];
    near[7] = vec3(0.0);
    far[12] = vec3(0.0);

    vec3 t = Texel(c, 0);
    vec3 u1 = Texel(c, -1), u2 = Texel(c, -2), d1 = Texel(c, 1), d2 = Texel(c, 2);
    vec3 up = mix(u1, u2, kNear), down = mix(d1, d2, kNear);
    vec3 far_up = mix(Texel(c, -4), Texel(c, -5), kFar);
    vec3 far_down = mix(Texel(c, 4), Texel(c, 5), kFar);

    // The node on this column: its vertical ring samples.
    near[6] += Sq(0.5 * (u1 + u2)) + Sq(0.5 * (d1 + d2));
    far[6] += Sq(Texel(c, -6)) + Sq(Texel(c, 6));
    // The nodes six texels either side: their far samples along the row.
    vec3 t_sq = Sq(t);
    far[0] += t_sq;
    far[12] += t_sq;
    // Columns c - 1 and c: the near samples along the row and on the diagonals of the nodes
    // two texels left and one right of c, the far diagonals of those five left and four right.
    vec3 pair = Sq(0.5 * (t_prev + t));
    near[4] += pair + Sq(mix(up_prev, up, kNear)) + Sq(mix(down_prev, down, kNear));
    near[7] += pair + Sq(mix(up, up_prev, kNear)) + Sq(mix(down, down_prev, kNear));
    far[1] += Sq(mix(far_up_prev, far_up, kFar)) + Sq(mix(far_down_prev, far_down, kFar));
    far[10] += Sq(mix(far_up, far_up_prev, kFar)) + Sq(mix(far_down, far_down_prev, kFar));

    t_prev = t;
    up_prev = up;
    down_prev = down;
    far_up_prev = far_up;
    far_down_prev = far_down;

    // The node six texels left of c has all its samples.
    int node = c - 6 + 1;
    if (c >= first + 6 && node < size.x) imageStore(u_glow, ivec2(node, row), GlowColour(near[0], far[0]));
  }
}
