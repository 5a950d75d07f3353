// Addresses of the pixels of one GS buffer: the format's row slices of mrvgs::Tab looked up
// once for the buffer, so that a walk over a frame costs a table read per pixel.
#pragma once
#include <cstdint>

#include "native/gs_memory.h"
#include "native/gs_tab.h"

namespace mrvnative {

// Byte address of pixel (x, y) of a buffer at page bp with width bw (in 64-pixel units) in
// format psm, within the GS's memory.
struct RowAddress {
  const uint32_t* tab;
  uint32_t rows, bp, bw, psm;
  RowAddress(uint32_t psm_, uint32_t bp_, uint32_t bw_)
      : tab(mrvgs::Tab(psm_)), rows(psm_ < 64 ? tab[0] : 0), bp(bp_), bw(bw_), psm(psm_) {}
  uint32_t operator()(uint32_t x, uint32_t y) const {
    if (rows && bw) {
      return ((bp + bw * (y / rows) + (x >> 6)) * ps2host::gs::kPageBytes + tab[1 + (y % rows) * 64 + (x & 63)]) &
             ps2host::gs::kAddressMask;
    }
    uint32_t nibble = 0;
    return ps2host::gs::Memory::Address(bp * 32, bw, x, y, psm, &nibble);
  }
};

}  // namespace mrvnative
