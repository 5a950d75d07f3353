// A byte-exact image of the GS's 4 MiB local memory with the GS's addressing for every
// pixel-storage format: a pixel lands at the same byte (and nibble) as on the PS2, so data
// written in one format reads back in another.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "native/gs_page_tables.h"
#include "native/gs_psm.h"
#include "native/gs_swizzle.h"

namespace ps2host::gs {

// The offsets in page table t of the pixels of row y (one entry per column of the page).
inline const uint16_t* PageRow(const PageTable& t, uint32_t y) {
  return t.offsets + ((y & (t.height - 1)) << t.width_shift);
}

// Splits count pixels of row y from x (not wrapping at 2048) into the runs that stay in one
// page, in order: fn(base, i, n, done) for each, base the run's page address (masked to
// memory; the page may run past its end), i the column of its first pixel in the page, n
// its pixels and done the pixels before it.
template <class Fn>
void ForEachPageRun(const PageTable& t, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y, uint32_t count, Fn fn) {
  const uint32_t wb = t.half ? bw >> 1 : bw;
  const uint32_t page_row = (y >> t.height_shift) * (wb ? wb : 1);
  for (uint32_t done = 0; done < count;) {
    const uint32_t px = x + done;
    const uint32_t i = px & (t.width - 1);
    const uint32_t n = std::min(count - done, t.width - i);
    fn(((page_row + (px >> t.width_shift)) * 32 + bp) * 256 & kAddressMask, i, n, done);
    done += n;
  }
}

class Memory {
 public:
  Memory() : bytes(kMemoryBytes, 0) {}

  // Closed-form address; the reference the page tables are built from.
  static uint32_t AddressReference(uint32_t bp, uint32_t bw, uint32_t x, uint32_t y,
                                   uint32_t psm, uint32_t* nibble) {
    return SwizzleAddress(bp, bw, x, y, psm, nibble);
  }

  // Address through the page table of psm & 63 (the reference for ids without one).
  static uint32_t Address(uint32_t bp, uint32_t bw, uint32_t x, uint32_t y, uint32_t psm,
                          uint32_t* nibble) {
    const PageTable* t = g_page_tables.by_psm[psm & 63];
    if (!t) return AddressReference(bp, bw, x, y, psm, nibble);
    const uint32_t off =
        t->offsets[((y & (t->height - 1)) << t->width_shift) + (x & (t->width - 1))];
    const uint32_t wb = t->half ? bw >> 1 : bw;
    const uint32_t page = (x >> t->width_shift) + (y >> t->height_shift) * (wb ? wb : 1);
    if (psm == kPsmT4) {
      *nibble = off & 1;
      return ((page * 32 + bp) * 256 + (off >> 1)) & kAddressMask;
    }
    *nibble = 0;
    return ((page * 32 + bp) * 256 + off) & kAddressMask;
  }

  // The pixel as an unsigned number of the format's width; 0 for an unknown id.
  uint32_t Read(uint32_t bp, uint32_t bw, uint32_t x, uint32_t y, uint32_t psm) const {
    uint32_t nibble = 0;
    const uint32_t a = Address(bp, bw, x, y, psm, &nibble);
    const uint8_t* p = bytes.data() + a;
    switch (psm) {
      case kPsmCt32: case kPsmZ32: return Load32(p);
      case kPsmCt24: case kPsmZ24: return Load32(p) & 0xFFFFFF;
      case kPsmCt16: case kPsmCt16S: case kPsmZ16: case kPsmZ16S: return Load16(p);
      case kPsmT8: return p[0];
      case kPsmT4: return nibble ? p[0] >> 4 : p[0] & 0xF;
      case kPsmT8H: return p[3];
      case kPsmT4HL: return p[3] & 0xF;
      case kPsmT4HH: return p[3] >> 4;
      default: return 0;
    }
  }

  // Stores the low bits of value; the other bits of a shared word or byte are kept.
  void Write(uint32_t bp, uint32_t bw, uint32_t x, uint32_t y, uint32_t psm, uint32_t value) {
    uint32_t nibble = 0;
    const uint32_t a = Address(bp, bw, x, y, psm, &nibble);
    StorePixel(bytes.data() + a, psm, nibble, value);
  }

  // Stores count pixels of row y from x on, src[i] to pixel x + i. x does not wrap at 2048.
  void WriteRun(uint32_t bp, uint32_t bw, uint32_t x, uint32_t y, uint32_t psm,
                const uint32_t* src, uint32_t count);

  // Stores PSMT8, PSMT4 or 24-bit pixels (psm; other ids store nothing) packed as a
  // transfer packs them, a byte a pixel, two a byte low nibble first or three bytes a pixel:
  // `rows` rows of count pixels from (x, y) on, row r's pixel x + i at byte (nibble, byte
  // triple) x + i of src + r * stride. Neither x nor the rows wrap at 2048. The rows of a
  // column (four, two for 24-bit) from a multiple of their count are stored a whole column
  // at a time, the 8- and 4-bit ones without reading back what they cover.
  void WritePackedRows(uint32_t bp, uint32_t bw, uint32_t x, uint32_t y, uint32_t psm, const uint8_t* src,
                       uint32_t stride, uint32_t count, uint32_t rows);

  uint8_t* Data() { return bytes.data(); }
  const uint8_t* Data() const { return bytes.data(); }

  // Exactly kMemoryBytes; every access of this class stays inside it (addresses are masked
  // and aligned to the unit they access).
  std::vector<uint8_t> bytes;

  static uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  static uint32_t Load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }

  // The per-format store of one pixel at its byte (nibble for PSMT4).
  static void StorePixel(uint8_t* p, uint32_t psm, uint32_t nibble, uint32_t value) {
    switch (psm) {
      case kPsmCt32: case kPsmZ32:
        std::memcpy(p, &value, 4);
        break;
      case kPsmCt24: case kPsmZ24:
        p[0] = static_cast<uint8_t>(value);
        p[1] = static_cast<uint8_t>(value >> 8);
        p[2] = static_cast<uint8_t>(value >> 16);
        break;
      case kPsmCt16: case kPsmCt16S: case kPsmZ16: case kPsmZ16S: {
        const uint16_t h = static_cast<uint16_t>(value);
        std::memcpy(p, &h, 2);
        break;
      }
      case kPsmT8:
        p[0] = static_cast<uint8_t>(value);
        break;
      case kPsmT4:
        p[0] = nibble ? static_cast<uint8_t>((p[0] & 0x0F) | (value << 4))
                      : static_cast<uint8_t>((p[0] & 0xF0) | (value & 0xF));
        break;
      case kPsmT8H:
        p[3] = static_cast<uint8_t>(value);
        break;
      case kPsmT4HL:
        p[3] = static_cast<uint8_t>((p[3] & 0xF0) | (value & 0xF));
        break;
      case kPsmT4HH:
        p[3] = static_cast<uint8_t>((p[3] & 0x0F) | (value << 4));
        break;
      default:
        break;
    }
  }
};

}  // namespace ps2host::gs
