#include "ui/png_read.h"

#include <cstring>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace mrvui {

bool ReadPng(const std::string& path, std::vector<uint32_t>* pixels, uint32_t* width, uint32_t* height) {
  int w = 0, h = 0, channels = 0;
  stbi_uc* rgba = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (!rgba) return false;
  pixels->resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  std::memcpy(pixels->data(), rgba, pixels->size() * 4);
  stbi_image_free(rgba);
  *width = static_cast<uint32_t>(w);
  *height = static_cast<uint32_t>(h);
  return true;
}

}  // namespace mrvui
