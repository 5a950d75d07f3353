/*
 * Builds, at compile time, a table for each of eight pixel formats that holds every pixel's offset
 * inside its page, taken from the closed-form SwizzleAddress. Each table is then checked against
 * the group and column layouts that the fast store paths rely on, and the results are stored as
 * its flags. MakeTables puts the tables together with an index from format id to table. The same
 * function fills both kCheck, whose static_asserts require every shortcut flag to hold, and the
 * exported g_page_tables.
 */
#include "native/gs_page_tables.h"

#include <initializer_list>

#include "native/gs_swizzle.h"

namespace ps2host::gs {
namespace {

// A fixed-size array wrapped in a struct so that a constexpr function can build it and return it
// by value.
template <uint32_t kWidth, uint32_t kHeight>
struct Offsets {
  uint16_t v[kWidth * kHeight];
};

// Every entry is the address of the pixel in a buffer at block 0 that is exactly one page
// wide, so it is the offset from the start of the pixel's page.
template <uint32_t kPsm, uint32_t kWidth, uint32_t kHeight, bool kHalf>
constexpr Offsets<kWidth, kHeight> Build() {
  Offsets<kWidth, kHeight> t{};
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      uint32_t nibble = 0;
      // Block 0 and a one-page-wide buffer make the address equal to the offset in the page; half
      // formats need bw 2 because their pages per row are bw >> 1.
      const uint32_t a = SwizzleAddress(0, kHalf ? 2 : 1, x, y, kPsm, &nibble);
      // PSMT4 entries count nibbles, so byte 5's high nibble is stored as 5 * 2 + 1 = 11; Address
      // later splits this back with off >> 1 and off & 1.
      t.v[y * kWidth + x] = static_cast<uint16_t>(kPsm == kPsmT4 ? a * 2 + nibble : a);
    }
  }
  return t;
}

constexpr auto kCt32 = Build<kPsmCt32, 64, 32, false>();
constexpr auto kZ32 = Build<kPsmZ32, 64, 32, false>();
constexpr auto kCt16 = Build<kPsmCt16, 64, 64, false>();
constexpr auto kCt16S = Build<kPsmCt16S, 64, 64, false>();
constexpr auto kZ16 = Build<kPsmZ16, 64, 64, false>();
constexpr auto kZ16S = Build<kPsmZ16S, 64, 64, false>();
constexpr auto kT8 = Build<kPsmT8, 128, 64, true>();
constexpr auto kT4 = Build<kPsmT4, 128, 128, true>();

constexpr bool GroupsMatch32(const uint16_t* t, uint32_t width, uint32_t height) {
  if (width % 8) return false;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t g = 0; g < width; g += 8) {
      const uint32_t f = t[y * width + g];
      // The first pixel of each group of 8 must have bits 0-2, 4 and 5 clear: offsets 0, 8, 64 and
      // 72 pass, 16 fails.
      if (f & 0x37) return false;
      for (uint32_t k = 0; k < 8; ++k) {
        if (t[y * width + g + k] != f + kGroup[k]) return false;
      }
    }
  }
  return true;
}

constexpr bool GroupsMatch16(const uint16_t* t, uint32_t width, uint32_t height) {
  if (width % 16) return false;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t g = 0; g < width; g += 16) {
      const uint32_t c = t[y * width + g];
      // Only group starts whose low six bits are 0 to 8 are accepted.
      if ((c & 0x3F) > 8) return false;
      for (uint32_t k = 0; k < 16; ++k) {
        if (t[y * width + g + k] != c + kGroup16[k]) return false;
      }
    }
  }
  return true;
}

// PSMT4: the pixels of a row all take the low or all the high nibble of their bytes (the
// other half belongs to a row two below or above).
constexpr bool NibbleRows(const uint16_t* t, uint32_t width, uint32_t height) {
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 1; x < width; ++x) {
      // The low bit of a PSMT4 entry is its nibble, so every pixel of the row must match the row's
      // first.
      if ((t[y * width + x] & 1) != (t[y * width] & 1)) return false;
    }
  }
  return true;
}

constexpr bool GroupsMatchPacked(const uint16_t* t, uint32_t width, uint32_t height, bool nibbles) {
  const uint32_t per_word = nibbles ? 4 : 2;
  if (width % (8 * per_word)) return false;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t g = 0; g < width; g += 8 * per_word) {
      const PackedGroup p = PackedGroupAt(t[y * width + g], nibbles);
      // The group's column must have bits 0x37 clear, and its shift must stay below one lane step
      // (8 bits for nibbles, 16 for bytes).
      if ((p.column & 0x37) != 0 || p.shift >= (nibbles ? 8u : 16u)) return false;
      for (uint32_t k = 0; k < 8; ++k) {
        for (uint32_t m = 0; m < per_word; ++m) {
          // Writing g for the kGroup term, a nibble group at column 64, shift 4 and m = 1 gives
          // bit 8 * (64 + g) + 12, which the entry must match as 128 + 2g + 3.
          const uint32_t bit = 8 * (p.column + kGroup[(k + p.rotate) & 7]) + p.shift + m * (nibbles ? 8 : 16);
          if (t[y * width + g + k + 8 * m] != (nibbles ? bit / 4 : bit / 8)) return false;
        }
      }
    }
  }
  return true;
}

// 32-bit formats: rows y and y + 1 (y even) of an aligned group of 8 fill one 64-byte
// column, y's group (kGroup) at its start and y + 1's 8 bytes on; needs GroupsMatch32.
constexpr bool ColumnsFill32(const uint16_t* t, uint32_t width, uint32_t height) {
  for (uint32_t y = 0; y < height; y += 2) {
    for (uint32_t g = 0; g < width; g += 8) {
      const uint32_t c = t[y * width + g];
      // Only the first pixel of each group is tested here; GroupsMatch32 covers the other seven.
      if (c % 64 != 0 || t[(y + 1) * width + g] != c + 8) return false;
    }
  }
  return true;
}

// See ColumnLanesAt; needs GroupsMatchPacked.
constexpr bool ColumnsFill(const uint16_t* t, uint32_t width, uint32_t height, bool nibbles) {
  // This is the pixel count of one packed group: 32 nibbles or 16 bytes.
  const uint32_t step = nibbles ? 32 : 16;
  for (uint32_t y = 0; y < height; y += 4) {
    uint32_t lanes = 0;
    for (uint32_t r = 0; r < 4; ++r) {
      const PackedGroup first = PackedGroupAt(t[(y + r) * width], nibbles);
      // Each row sets the bit of its lane. Rows in lanes 0, 2, 1 and 3 give 15, while two rows
      // sharing a lane leave a bit clear and fail the check at the end of the loop.
      lanes |= 1u << ((first.column & 8 ? 2 : 0) + (first.shift ? 1 : 0));
      for (uint32_t g = 0; g < width; g += step) {
        const PackedGroup p = PackedGroupAt(t[(y + r) * width + g], nibbles);
        const PackedGroup top = PackedGroupAt(t[y * width + g], nibbles);
        // Every group of the row must keep the lane and rotation of the row's first group, and
        // must share its column, ignoring bit 8, with row y's group at the same x.
        if ((p.column & 8) != (first.column & 8) || p.shift != first.shift || p.rotate != first.rotate ||
            (p.column & ~8u) != (top.column & ~8u)) {
          return false;
        }
      }
    }
    if (lanes != 15) return false;
  }
  return true;
}

constexpr uint32_t Log2(uint32_t v) {
  uint32_t s = 0;
  while ((1u << s) < v) ++s;
  return s;
}

constexpr PageTable Table(const uint16_t* offsets, uint32_t width, uint32_t height, bool half,
                          bool check32, bool check16, bool nibbles = false) {
  // The 16-bit tables never get fast_columns. fast_packed can only be set for half-width tables.
  return PageTable{width, height, half, offsets,
                   check32 && GroupsMatch32(offsets, width, height),
                   check16 && GroupsMatch16(offsets, width, height),
                   nibbles && NibbleRows(offsets, width, height),
                   half && GroupsMatchPacked(offsets, width, height, nibbles),
                   half ? GroupsMatchPacked(offsets, width, height, nibbles) &&
                              ColumnsFill(offsets, width, height, nibbles)
                        : check32 && GroupsMatch32(offsets, width, height) && ColumnsFill32(offsets, width, height),
                   Log2(width), Log2(height)};
}

constexpr PageTables MakeTables() {
  PageTables t{
      Table(kCt32.v, 64, 32, false, true, false),
      Table(kZ32.v, 64, 32, false, true, false),
      Table(kCt16.v, 64, 64, false, false, true),
      Table(kCt16S.v, 64, 64, false, false, true),
      Table(kZ16.v, 64, 64, false, false, true),
      Table(kZ16S.v, 64, 64, false, false, true),
      Table(kT8.v, 128, 64, true, false, false),
      Table(kT4.v, 128, 128, true, false, false, true),
      {}};
  // Ids left null make Address fall back to the closed form.
  for (auto& p : t.by_psm) p = nullptr;
  // The index points at the tables of the finished object, whose address is a constant.
  for (uint32_t psm : {kPsmCt32, kPsmCt24, kPsmT8H, kPsmT4HL, kPsmT4HH}) t.by_psm[psm] = &g_page_tables.ct32;
  t.by_psm[kPsmZ32] = t.by_psm[kPsmZ24] = &g_page_tables.z32;
  t.by_psm[kPsmCt16] = &g_page_tables.ct16;
  t.by_psm[kPsmCt16S] = &g_page_tables.ct16s;
  t.by_psm[kPsmZ16] = &g_page_tables.z16;
  t.by_psm[kPsmZ16S] = &g_page_tables.z16s;
  t.by_psm[kPsmT8] = &g_page_tables.t8;
  t.by_psm[kPsmT4] = &g_page_tables.t4;
  return t;
}

// With the GS's block and column tables every group shortcut holds.
constexpr PageTables kCheck = MakeTables();
// Compilation fails if any shortcut flag that the store paths depend on turns out false.
static_assert(kCheck.ct32.fast32 && kCheck.z32.fast32);
static_assert(kCheck.ct16.fast16 && kCheck.ct16s.fast16 && kCheck.z16.fast16 && kCheck.z16s.fast16);
static_assert(kCheck.t4.nibble_rows && kCheck.t8.fast_packed && kCheck.t4.fast_packed);
static_assert(kCheck.t8.fast_columns && kCheck.t4.fast_columns && kCheck.ct32.fast_columns && kCheck.z32.fast_columns);

}  // namespace

// constinit forces constant initialisation, so by_psm's pointers to this object's own members are
// set before any dynamic initialiser runs.
constinit const PageTables g_page_tables = MakeTables();

}  // namespace ps2host::gs
