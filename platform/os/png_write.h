// PNG files of 8-bit pixels: the one place the encoder is compiled.
#pragma once
#include <cstdint>
#include <string>

namespace mrvos {

// Writes `height` rows of `width` pixels of `channels` bytes (3 RGB, 4 RGBA), each row starting
// `row_bytes` after the one before. False when the sizes cannot be encoded or the file could not
// be written.
bool WritePng(const std::string& path, uint32_t width, uint32_t height, int channels, const void* pixels,
              uint64_t row_bytes);

}  // namespace mrvos
