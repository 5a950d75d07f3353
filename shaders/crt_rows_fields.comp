#version 450
// The CRT filter's beam rows for an interlaced picture, each the mean of a field line's two
// frame lines.
#extension GL_GOOGLE_include_directive : require
const bool kFieldLines = true;
#include "crt_rows.glsl"
