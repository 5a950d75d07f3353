// The CRT filter's beam rows, once per source picture: for every beam row (a field line when
// interlaced, the mean of its two frame lines) the signal's colour at nodes a quarter
// texel apart, each the Gaussian of the signal's softness over seven taps half a source
// pixel apart, in linear light. Nodes one tap apart share six of their seven taps, so an
// invocation walks a run of them with the taps in registers. The rows hold square roots:
// the final pass wants both, and 8 bits of a square root keep dark colours apart.
// Included by crt_rows.comp and crt_rows_fields.comp, which set kFieldLines: a CPU driver
// runs both sides of a branch on a push constant.
#include "crt_gamma.glsl"
layout(local_size_x = 32) in;
layout(set = 0, binding = 0) uniform sampler2D u_source;
layout(set = 0, binding = 1, rgba8) uniform writeonly image2D u_rows;

layout(push_constant) uniform Rows {
  float beam_lines;  // beam rows over the picture's height
  float half_line;   // half a frame line when interlaced, else 0
  float step;        // a node in texture units
  float softness;
  int tap_nodes;     // nodes between taps (half a source pixel)
} pc;

const int kRun = 32;  // nodes sharing taps per invocation

vec3 Sample(vec2 uv) { return Linear(texture(u_source, uv).rgb); }

vec3 Tap(int node, float v) {
  float u = float(node) * pc.step;
  if (!kFieldLines) return Sample(vec2(u, v));  // one frame line per beam row
  return 0.5 * (Sample(vec2(u, v - pc.half_line)) + Sample(vec2(u, v + pc.half_line)));
}

void main() {
  int width = imageSize(u_rows).x;
  int run = int(gl_GlobalInvocationID.x);
  // Runs of nodes sharing their taps, one per remainder of the tap spacing, take turns.
  int first = (run / pc.tap_nodes) * pc.tap_nodes * kRun + run % pc.tap_nodes;
  if (first >= width) return;
  int row = int(gl_GlobalInvocationID.y);  // row 0 is the beam row above the picture
  float v = (float(row - 1) + 0.5) / pc.beam_lines;

  float s = max(pc.softness, 0.05);
  float w[4];
  for (int k = 0; k < 4; ++k) w[k] = exp(-0.25 * float(k * k) / (2.0 * s * s));
  float norm = 1.0 / (w[0] + 2.0 * (w[1] + w[2] + w[3]));

  vec3 taps[7];
  for (int k = 0; k < 6; ++k) taps[k] = Tap(first + pc.tap_nodes * (k - 3), v);
  for (int i = 0; i < kRun; ++i) {
    int node = first + pc.tap_nodes * i;
    taps[6] = Tap(node + 3 * pc.tap_nodes, v);
    vec3 sum = w[0] * taps[3] + w[1] * (taps[2] + taps[4]) + w[2] * (taps[1] + taps[5]) +
               w[3] * (taps[0] + taps[6]);
    if (node < width) imageStore(u_rows, ivec2(node, row), vec4(sqrt(sum * norm), 1.0));
    for (int k = 0; k < 6; ++k) taps[k] = taps[k + 1];
  }
}
