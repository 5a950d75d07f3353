// What the CRT filter's two glow programs share: their push constants and how the ring
// means become the stored glow, one node beyond each edge of the picture.
layout(set = 0, binding = 0) uniform sampler2D u_source;  // the picture raised to 1.1

layout(push_constant) uniform Glow {
  float source_lines;
  float source_width;
  float bloom;
  float halation;
  int runs;        // crt_glow_texels.comp: runs per row
  int run_texels;  // and nodes per run
} pc;

// Bloom from the near ring's mean squared, halation from the far one's, in linear light
// (the ring sums are of squared samples); stored as its square root, as the rows are.
vec4 GlowColour(vec3 near_sum, vec3 far_sum) {
  vec3 near = near_sum / 8.0;
  vec3 far = far_sum / 8.0;
  return vec4(sqrt(0.45 * pc.bloom * near * near + 0.35 * pc.halation * far), 1.0);
}
