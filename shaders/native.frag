#version 450
#extension GL_GOOGLE_include_directive : require
// A set-0 strip's pixel: the GS's pixel pipeline on the interpolated vertex values.
#include "native_ubo.glsl"
#include "gs_pixel.glsl"

layout(location = 0) noperspective in vec4 v_colour;
layout(location = 1) in vec2 v_uv;
layout(location = 2) noperspective in float v_fog;
layout(location = 3) in vec4 v_cur;
layout(location = 4) in vec4 v_prev;

void main() { GsPixel(v_colour, v_uv, v_fog, v_cur, v_prev); }
