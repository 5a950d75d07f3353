#version 450
// The CRT filter's beam rows, one frame line each.
#extension GL_GOOGLE_include_directive : require
const bool kFieldLines = false;
#include "crt_rows.glsl"
