#version 450
// The CRT filter's beam rows of a picture with one texel per source pixel, one frame line each.
#extension GL_GOOGLE_include_directive : require
const bool kFieldLines = false;
#include "crt_rows_texels.glsl"
