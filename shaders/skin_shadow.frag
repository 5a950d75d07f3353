#version 450
#extension GL_GOOGLE_include_directive : require
// A character's pixel in the shadow map, for draws whose alpha test can drop pixels: only
// the alpha test runs (the map keeps depth alone).
#include "native_ubo.glsl"
#include "gs_texture.glsl"
#include "native_varyings.glsl"

void main() {
  vec4 colour = TexturedColour(floor(ScreenColour() + 0.001), v_uv);
  if (AlphaDrops(colour.a)) discard;
}
