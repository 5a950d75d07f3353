#version 450
#extension GL_GOOGLE_include_directive : require
// The effect replay for software drivers, which run a workgroup's invocations eight lanes at
// a time and each eight the whole program: one row of 8 invocations a workgroup sets up
// each primitive once per tile, not eight times.
#define kLaneRows 1
#include "fx_replay.glsl"
