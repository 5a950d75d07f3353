// The run record of a texture set (message type 8, ArtTexset): the payload is `b` records of
// 20 bytes followed by the pixel words of every record, in record order, written as PSMCT32
// into the set's own copy of GS memory. Little-endian u32 fields.
#pragma once
#include <cstddef>
#include <cstdint>

struct GpuUiTexsetRecord {
  uint32_t bp;              // block pointer, 256-byte units
  uint32_t bw;              // buffer width, 64-pixel units
  uint32_t pixels_per_row;
  uint32_t rows;
  uint32_t words;           // pixel words of this record (rows x pixels per row at least)
};
static_assert(sizeof(GpuUiTexsetRecord) == 20);
static_assert(offsetof(GpuUiTexsetRecord, words) == 16);
