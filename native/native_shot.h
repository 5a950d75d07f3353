// What the diagnostic shots are made of, for their tests: an offline render read back, the
// composite rebuilt on the CPU by the live rule, and the PNG writer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "native/texture_decode.h"

namespace mrvnative {

// A replay of the records read back: the target's size, colour (RGBA8) and depth (0 where
// nothing was drawn).
struct ShotRender {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> colour;
  std::vector<float> depth;
};

// The composite of the render rs at scale s over the region's GS planes (colour, depth and
// ownership, width x height each), as the live composite makes it; r1 is the 1x render.
// *covered counts the samples with native depth, *takes those that show the native colour.
std::vector<uint32_t> ReferenceComposite(const ShotRender& rs, const ShotRender& r1, const std::vector<uint32_t>& gs,
                                         const Region& region, int s, bool owner, int thr, uint64_t* covered,
                                         uint64_t* takes);

// An image of iw x ih pixels box-averaged over s x s blocks, from column x0 of the 1x
// pixels, w x h of them; blocks are clipped to the image (none left: opaque black).
std::vector<uint32_t> BoxDown(const std::vector<uint32_t>& img, uint32_t iw, uint32_t ih, uint32_t s, uint32_t x0,
                              uint32_t w, uint32_t h);

// An 8-bit RGB PNG of RGBA8 pixels (alpha dropped); false, logged, when it cannot be written.
bool WritePng(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels);

}  // namespace mrvnative
