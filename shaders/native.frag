#version 450
#extension GL_GOOGLE_include_directive : require
// A set-0 strip's pixel: the GS's pixel pipeline on the interpolated vertex values.
#include "native_ubo.glsl"
#include "native_varyings.glsl"
#include "gs_pixel.glsl"

void main() { GsPixel(ScreenColour(), v_uv, ScreenFog(), v_cur, v_prev); }
