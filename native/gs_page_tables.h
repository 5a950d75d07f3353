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
  bool fast_packed;          // PSMT8, PSMT4: aligned groups of a row follow PackedGroupAt
  bool fast_columns;         // the rows of a column fill it: four (ColumnLanesAt), 32-bit two
  uint32_t width_shift;      // log2(width)
  uint32_t height_shift;     // log2(height)
};

// PSMT8 and PSMT4 keep four rows of a column in one 32-bit group (kGroup): an aligned group
// of 16 PSMT8 or 32 PSMT4 pixels of a row fills one lane of its eight words, pixel k + 8m
// going to word (k + rotate) & 7 at bit shift + m * step (step 16 for PSMT8, 8 for
// PSMT4). All of it follows from the table entry of the group's first pixel.
struct PackedGroup {
  uint32_t column;  // byte offset of the 32-bit group in the page
  uint32_t rotate;  // 0 or 4
  uint32_t shift;   // bit of pixel 0 in its word
};
constexpr PackedGroup PackedGroupAt(uint32_t first, bool nibbles) {
  const uint32_t byte = nibbles ? first >> 1 : first;
  const uint32_t rotate = byte & 32 ? 4 : 0;
  return {(byte & ~3u) - rotate * 8, rotate, nibbles ? 4 * (first & 1) : 8 * (byte & 3)};
}

// The four rows of a PSMT8 or PSMT4 column (from a row that is a multiple of 4) together
// fill its 64 bytes: one row takes each of the four lanes of PackedGroupAt (the group at the
// column's start or 8 bytes on, the low or the high shift), every aligned group of a row in
// the same lane and rotation as the row's first.
struct ColumnLane {
  uint32_t row;     // 0-3 within the column
  uint32_t rotate;  // as PackedGroup
};
struct ColumnLanes {
  ColumnLane lane[4];  // by (column & 8 ? 2 : 0) + (shift ? 1 : 0)
};
constexpr ColumnLanes ColumnLanesAt(const uint16_t* const rows[4], bool nibbles) {
  ColumnLanes c{};
  for (uint32_t r = 0; r < 4; ++r) {
    const PackedGroup p = PackedGroupAt(rows[r][0], nibbles);
    c.lane[(p.column & 8 ? 2 : 0) + (p.shift ? 1 : 0)] = {r, p.rotate};
  }
  return c;
}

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
