// The GS's pixel pipeline for a native draw (gs_texture.glsl's steps, then fog), writing
// the blend coefficient as output alpha, the motion and the object id. Shared by the
// fragment stages of the set-0 and the skinned draws (after native_ubo.glsl).
#include "gs_texture.glsl"

layout(location = 0) out vec4 o_colour;
layout(location = 1) out vec2 o_motion;
layout(location = 2) out float o_id;

// The pixel of a vertex colour (0..255), texture coordinates and fog coefficient (1 no
// fog), moved from prev to cur (each multiplied by its w) since the previous frame.
void GsPixel(vec4 colour, vec2 uv, float fog, vec4 cur, vec4 prev) {
  int fn = u.tex_fn.x;
  vec4 c = TexturedColour(floor(colour + 0.001), uv);
  if ((fn & 16) != 0) {
    float f = clamp(floor(fog * 255.0 + 0.001), 0.0, 255.0);
    c.rgb = floor((f * c.rgb + (255.0 - f) * u.fogcol.rgb) / 256.0);
  }
  if (AlphaDrops(c.a)) discard;
  float coefficient = u.tex_fn.w == 2 ? u.fix.x : c.a;
  o_colour = vec4(c.rgb / 255.0, coefficient / 128.0);
  o_motion = cur.w > 0.0 && prev.w > 0.0 ? (cur.xy / cur.w - prev.xy / prev.w) * u.motion.xy : vec2(0.0);
  o_id = u.object.x;
}
