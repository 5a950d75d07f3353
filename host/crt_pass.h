// The CRT filter pass. What depends on the source picture alone is worked out once per
// source picture by compute passes at the source's size: each beam row's signal (the soft
// horizontal taps, interlaced lines averaged, in linear light) and the glow. The final
// pass, a full-viewport triangle, draws the beams, the mask and the glass from them; the
// features a look switches off are compiled out of its pipeline.
#pragma once
#include "host/crt_look.h"
#include "host/picture_placement.h"
#include "platform/vulkan/command_buffer.h"
#include "platform/vulkan/device.h"

namespace mrvhost {

// The passes' images, kept while the source's size stays the same.
struct CrtWork {
  Vulkan::ImageHandle rows;         // per beam row, a node every quarter texel
  Vulkan::ImageHandle glow_source;  // the picture raised to 1.1
  Vulkan::ImageHandle glow;         // the glow at the source pixels' centres
};

// The final pass's program from the embedded shaders: combined image samplers at set 0
// bindings 0 (the picture), 1 (rows) and 2 (glow) for the fragment stage and the 52-byte
// push constants. Null when the device refuses it.
Vulkan::Program* CreateCrtProgram(Vulkan::Device& device);

// Outside a render pass: the rows and the glow of `source` (in SHADER_READ_ONLY_OPTIMAL and
// visible to compute shaders) for these parameters, made visible to the final pass. The
// source's size in scan-out units comes from push.source_lines and push.source_width.
// False when an image or a program cannot be had (the pass is then not drawn).
bool PrepareCrtPass(Vulkan::CommandBuffer& cmd, CrtWork& work, const Vulkan::ImageView& source,
                    const CrtPushConstants& push);

// Inside a render pass, after PrepareCrtPass with the same parameters: draws `source` with
// the CRT look into `viewport`. The push constants' output size is taken from the viewport.
void DrawCrtPass(Vulkan::CommandBuffer& cmd, Vulkan::Program* program,
                 const Vulkan::ImageView& source, const CrtWork& work, const Rect& viewport,
                 CrtPushConstants push);

}  // namespace mrvhost
