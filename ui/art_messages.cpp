/*
 * Parses the two art messages. WriteTexset walks the record table at the payload's start while a
 * second cursor walks the pixel words after it, copying rows into GS memory. FoldWords and
 * ImageHash give a content hash of an image's pixels, two RGBA pixels per 64-bit word.
 */
#include "ui/art_messages.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace mrvui {
namespace {

// GS transfer coordinates are 11 bits.
constexpr uint32_t kMaxRunPixels = 2048;
constexpr uint32_t kMaxRecordRows = 2048;
// The 64-bit FNV prime; ImageHash seeds with the FNV offset basis, but the fold runs per 8-byte
// word rather than per byte.
constexpr uint64_t kHashPrime = 0x100000001B3;

}  // namespace

bool TexsetFits(uint32_t count, uint32_t bytes) { return uint64_t{count} * kTexsetRecordBytes <= bytes; }

void WriteTexset(SparseGsMemory& mem, uint32_t count, const uint8_t* data, uint32_t bytes) {
  if (!TexsetFits(count, bytes)) return;
  // at starts right after the table, so the first record's words follow the last record header.
  uint64_t at = uint64_t{count} * kTexsetRecordBytes;  // the current record's pixel words
  std::array<uint32_t, kMaxRunPixels> run;
  for (uint32_t i = 0; i < count; ++i) {
    GpuUiTexsetRecord r;
    std::memcpy(&r, data + uint64_t{i} * kTexsetRecordBytes, sizeof r);
    const uint64_t end = at + uint64_t{r.words} * 4;
    // Every later record is dropped too, because its words' position depends on this one's end.
    if (end > bytes) return;
    if (r.pixels_per_row > 0) {
      // Rows are capped so that no row reads past this record's own words; a record with zero
      // pixels per row writes nothing but still advances at.
      const uint64_t rows = std::min<uint64_t>({r.rows, r.words / r.pixels_per_row, kMaxRecordRows});
      const uint32_t n = std::min(r.pixels_per_row, kMaxRunPixels);
      for (uint64_t j = 0; j < rows; ++j) {
        // The source stride stays pixels_per_row even when the copy is clipped: with 3000 pixels
        // per row, 2048 are written per row and the stride is 12000 bytes.
        std::memcpy(run.data(), data + at + j * r.pixels_per_row * 4, size_t{n} * 4);
        mem.WriteCt32Row(r.bp, r.bw, static_cast<uint32_t>(j), run.data(), n);
      }
    }
    at = end;
  }
}

bool ImageFits(uint32_t width, uint32_t height, uint32_t bytes) {
  const uint64_t count = uint64_t{width} * height;
  return count > 0 && count * 4 <= bytes;
}

uint64_t FoldWords(uint64_t h, const uint8_t* p, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) {
    uint64_t w;
    std::memcpy(&w, p + i * 8, 8);
    h = (h ^ w) * kHashPrime;
  }
  return h;
}

uint64_t ImageHash(const uint8_t* rgba, uint32_t width, uint32_t height) {
  // Width and height are mixed into the seed, so equal bytes at a different size hash differently;
  // 3 x 1 folds one word and the third pixel is ignored.
  return FoldWords(((uint64_t{width} << 32) | height) ^ 0xCBF29CE484222325, rgba, uint64_t{width} * height / 2);
}

}  // namespace mrvui
