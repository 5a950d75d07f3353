// Upscaling of the game's art by an integer factor: Catmull-Rom resampling (a = -0.5)
// followed by an unsharp step on the colour channels, so small pictures stay crisp at
// window resolution. Pure function: it runs on the art's worker threads.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

namespace mrvui {

// (width x factor) x (height x factor) RGBA8 pixels (red in the low byte) from width x height
// ones. With opaque the alpha channel is 255 throughout. When stop is given and becomes true,
// the work ends early and the result is empty.
std::vector<uint32_t> Upscale(const uint32_t* rgba, uint32_t width, uint32_t height, uint32_t factor,
                              bool opaque, const std::atomic<bool>* stop = nullptr);

}  // namespace mrvui
