// Per-format page tables: the byte offset (nibble offset for PSMT4) of every pixel of one
// page, so that per-pixel addressing is one table read instead of the closed form.
// Built at compile time: usable from any thread and from any static initialiser.
#pragma once
#include <cstdint>

namespace ps2host::gs {

struct PageTable {
  uint32_t width;            // page width in pixels (64 or 128)
  uint32_t height;           // page height in rows (32, 64 or 128)
  bool half;                 // half-width page: pages per buffer row = bw >> 1 (PSMT8, PSMT4)
  const uint16_t* offsets;   // width * height entries, row-major
  bool fast32;               // 8-pixel groups of a row follow kGroup (32-bit group stores)
  bool fast16;               // 16-pixel groups of a row follow kGroup16 (16-bit group stores)
  bool nibble_rows;          // PSMT4: every pixel of a row is in the same half of its byte
  uint32_t width_shift;      // log2(width)
  uint32_t height_shift;     // log2(height)
};

struct PageTables {
  PageTable ct32;   // 0, 1, 27, 36, 44
  PageTable z32;    // 48, 49
  PageTable ct16;   // 2
  PageTable ct16s;  // 10
  PageTable z16;    // 50
  PageTable z16s;   // 58
  PageTable t8;     // 19
  PageTable t4;     // 20
  const PageTable* by_psm[64];  // indexed by psm & 63; null for ids without a table
};

extern const PageTables g_page_tables;

}  // namespace ps2host::gs
