// libFuzzer target: the art messages' parsers on arbitrary payloads. The first byte picks
// the message (even: a texture set, odd: an image), the next four its argument b (record
// count, or width and height); the rest is the payload, in a buffer of its exact size so
// AddressSanitizer sees any read past it. Every texture set lands in one 4 MiB memory.
#include <cstdint>
#include <cstring>
#include <vector>

#include "ui/art_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static mrvui::SparseGsMemory mem;
  if (size < 5) return 0;
  uint32_t b;
  std::memcpy(&b, data + 1, 4);
  const std::vector<uint8_t> payload(data + 5, data + size);
  const uint32_t bytes = static_cast<uint32_t>(payload.size());
  if (data[0] & 1) {
    const uint32_t width = b & 0xFFFF, height = b >> 16;
    if (mrvui::ImageFits(width, height, bytes)) {
      volatile uint64_t h = mrvui::ImageHash(payload.data(), width, height);
      (void)h;
    }
  } else {
    // Record counts beyond what the payload can hold are the common hostile case; small
    // ones reach the records.
    const uint32_t count = data[0] & 2 ? b : b & 7;
    mrvui::WriteTexset(mem, count, payload.data(), bytes);
  }
  return 0;
}
