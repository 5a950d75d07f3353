#version 450
// The CRT filter's beam rows of an interlaced picture with one texel per source pixel, each
// the mean of a field line's two frame lines.
#extension GL_GOOGLE_include_directive : require
const bool kFieldLines = true;
#include "crt_rows_texels.glsl"
