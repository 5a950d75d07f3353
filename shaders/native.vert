#version 450
#extension GL_GOOGLE_include_directive : require
// A native batch vertex through the batch matrix to the GS's screen, then into the target:
// GS primitive coordinate p lands at scale * (p - offset + 0.5), so the target's pixel
// centres sample the GS's own pixel positions at 1x and divide each GS pixel evenly above.
#include "native_ubo.glsl"
#define NATIVE_VERTEX_STAGE
#include "native_varyings.glsl"

layout(location = 0) in vec4 a_pos;    // xyz
layout(location = 1) in vec4 a_attr;   // s, t, RGB as a 24-bit integer, alpha (0x80 = 1.0)
layout(location = 2) in float a_fog;   // fog coefficient, 1 = no fog
layout(location = 3) in vec3 a_prev;   // the previous frame's position

void main() {
  vec4 clip = u.matrix * vec4(a_pos.xyz, 1.0);
  // screen = clip.xy / w * vec0 + vec1, kept multiplied by w so clipping stays linear.
  vec2 pixel_w = clip.xy * u.vec[0].xy + (u.vec[1].xy - u.region.xy + 0.5) * clip.w;
  gl_Position.xy = pixel_w * u.region.zw * 2.0 - clip.w;
  // Depth as the GS keeps it (greater is nearer), clamped per vertex as the GS's Z is.
  gl_Position.z = clamp(clip.z * u.zscale.x, 0.0, max(clip.w, 0.0));
  gl_Position.w = clip.w;

  uint rgb = uint(max(a_attr.z, 0.0));
  ScreenLinear(vec4(float(rgb & 0xFFu), float((rgb >> 8) & 0xFFu), float((rgb >> 16) & 0xFFu), a_attr.w), a_fog, clip.w);
  v_uv = a_attr.xy;
  v_cur = clip;
  // Worked out whether or not it is used, so that the choice is a select and not a branch:
  // lavapipe specialises a shader to the uniform values its branches test and would compile
  // this one again at every draw, each with its own block.
  vec4 prev = u.prev_mvp * vec4(a_prev, 1.0);
  v_prev = u.motion.z != 0.0 ? prev : clip;
}
