// PNG files the programs write (shots, screenshots), read back for checks; and small PNG
// fixtures the tests write themselves (icon sets, art overrides).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mrvtest {

struct Png {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // RGBA8, red in the low byte, row-major

  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// False when the file is missing or not a PNG.
bool ReadPng(const std::string& path, Png* out);
// Writes a PNG (folders leading to it are made); false when it cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels);

}  // namespace mrvtest
