/*
 * Reads PNGs through stb_image, always expanded to four channels, into Png's packed pixels, and
 * writes them through the platform PNG writer after making the parent folders.
 */
#include "png_file.h"

#include <cstring>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image.h>
#pragma GCC diagnostic pop

#include "platform/os/atomic_file.h"
#include "platform/os/png_write.h"

namespace mrvtest {

bool ReadPng(const std::string& path, Png* out) {
  int w = 0, h = 0, channels = 0;
  // Asking for 4 channels makes stb_image return RGBA whatever the file holds; channels receives
  // the file's own count and is not used.
  stbi_uc* rgba = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (!rgba) return false;
  out->width = w;
  out->height = h;
  out->pixels.resize(static_cast<size_t>(w) * h);
  // Copies the R, G, B, A bytes of each pixel straight into one uint32_t, so red lands in the low
  // byte on a little-endian host.
  std::memcpy(out->pixels.data(), rgba, out->pixels.size() * 4);
  stbi_image_free(rgba);
  return true;
}

bool WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels) {
  mrvos::MakeParentFolders(path);
  // Negative sizes and a short pixel vector are refused; e.g. 3 x 2 needs at least 6 pixels, and
  // the row stride, 12 bytes, is computed in 64 bits.
  return width >= 0 && height >= 0 && pixels.size() >= static_cast<size_t>(width) * height &&
         mrvos::WritePng(path, width, height, 4, pixels.data(), uint64_t{static_cast<uint32_t>(width)} * 4);
}

}  // namespace mrvtest
