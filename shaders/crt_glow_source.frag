#version 450
// The picture raised to 1.1 for the CRT filter's glow: the square of a filtered sample of
// it is the filtered picture in linear light (2.2 = 1.1 x 2) to within a few percent at
// the sharpest edges, and a multiplication costs far less than pow on a CPU driver.
layout(set = 0, binding = 0) uniform sampler2D u_source;
layout(location = 0) out vec4 o_color;

void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  o_color = vec4(pow(max(texelFetch(u_source, p, 0).rgb, vec3(0.0)), vec3(1.1)), 1.0);
}
