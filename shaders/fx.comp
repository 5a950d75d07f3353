#version 450
#extension GL_GOOGLE_include_directive : require
// The effect replay for GPUs: 64 invocations a workgroup.
#define kLaneRows 8
#include "fx_replay.glsl"
