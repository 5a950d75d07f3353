// The art messages as the game writes them: texture sets (message type 8, count run
// records of 20 bytes followed by the pixel words of all records) and RGBA images (type 9).
// Every size and count is checked in 64 bits against the payload before use.
#pragma once
#include <cstdint>

#include "ui/gpu_ui_art.h"
#include "ui/sparse_gs_memory.h"

namespace mrvui {

constexpr uint32_t kTexsetRecordBytes = sizeof(GpuUiTexsetRecord);

// Whether a payload of bytes can hold count records.
bool TexsetFits(uint32_t count, uint32_t bytes);
// Writes the records' rows into mem as PSMCT32, in record order. A record whose words run
// past the payload ends the message; rows are taken from the record's own words only and
// clipped to the GS's 2048 x 2048 coordinates.
void WriteTexset(SparseGsMemory& mem, uint32_t count, const uint8_t* data, uint32_t bytes);

// FNV-style fold of n little-endian u64 words into h, the hash the art uses for content.
uint64_t FoldWords(uint64_t h, const uint8_t* p, uint64_t n);

// Whether an image message of width x height carries all its pixels.
bool ImageFits(uint32_t width, uint32_t height, uint32_t bytes);
// The change hash of an image's pixels (an odd last pixel does not count).
uint64_t ImageHash(const uint8_t* rgba, uint32_t width, uint32_t height);

}  // namespace mrvui
