#version 450
#extension GL_GOOGLE_include_directive : require
// A skinned or lit vertex: skinned with its bone references from the palette (lit scenery
// has none), moved into camera space by the draw's transform and projected with its
// viewport vectors to the GS's screen, then into the target as the set-0 strips are.
#include "native_ubo.glsl"
#include "skin_ubo.glsl"
#include "skin_position.glsl"

#define NATIVE_VERTEX_STAGE
#include "native_varyings.glsl"
layout(location = 5) out vec3 v_normal;       // model space, for lighting per pixel
layout(location = 6) out vec3 v_view_normal;  // camera space, for environment maps
layout(location = 7) out vec4 v_material;     // times the clip w, as the colour

void main() {
  vec4 pos;
  vec3 n;
  Skin(s.counts.w, a_pos.xyz, a_normal.xyz, pos, n);
  vec3 c = (s.transform * pos).xyz;
  vec4 screen = Screen(c);
  float w = screen.w;
  gl_Position = TargetPosition(screen);

  n = length(n) > 0.0 ? normalize(n) : vec3(0.0, 1.0, 0.0);
  uint rgb = uint(max(a_attr.z, 0.0));
  vec4 material = vec4(float(rgb & 0xFFu), float((rgb >> 8) & 0xFFu), float((rgb >> 16) & 0xFFu), a_attr.w);
  v_material = material * w;
  v_normal = n;
  v_view_normal = mat3(s.transform) * n;
  v_uv = a_attr.xy;
  // Fog by camera depth, as many steps as the GS's fog coefficient has.
  float fog_range = s.shade_ints.y - s.shade_ints.x;
  float fog = fog_range > 0.0 ? floor(clamp((s.shade_ints.y - c.z) / fog_range, 0.0, 1.0) * 255.0 + 0.5) / 255.0 : 1.0;
  ScreenLinear(vec4(LitColour(material.rgb, n), a_attr.w), fog, w);

  // Motion: the pixel pipeline's (cur.xy / w - prev.xy / w) times the viewport scale and
  // the scale, that is the screen displacement since the previous frame.
  v_cur = MotionPoint(c);
  v_prev = v_cur;
  if ((s.mode.w & kFlagHistory) != 0) {
    vec4 prev_pos;
    vec3 prev_n;
    Skin(s.prev.x, a_prev.xyz, a_normal.xyz, prev_pos, prev_n);
    v_prev = MotionPoint((s.prev_transform * prev_pos).xyz);
  }
}
