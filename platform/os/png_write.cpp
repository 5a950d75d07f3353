#include "platform/os/png_write.h"

#include <climits>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace mrvos {

bool WritePng(const std::string& path, uint32_t width, uint32_t height, int channels, const void* pixels,
              uint64_t row_bytes) {
  // The encoder takes ints; a row shorter than its pixels would read past them.
  if (!pixels || width == 0 || height == 0 || channels < 1 || channels > 4) return false;
  if (width > INT_MAX || height > INT_MAX || row_bytes > INT_MAX) return false;
  if (row_bytes < uint64_t{width} * static_cast<uint32_t>(channels)) return false;
  return stbi_write_png(path.c_str(), static_cast<int>(width), static_cast<int>(height), channels, pixels,
                        static_cast<int>(row_bytes)) != 0;
}

}  // namespace mrvos
