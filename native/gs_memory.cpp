#include "native/gs_memory.h"

#include <algorithm>
#include <emmintrin.h>

namespace ps2host::gs {
namespace {

uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
void Store64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }
void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Eight pixels of a 32-bit group (kGroup): four pairs of consecutive words.
void StoreGroup32(uint8_t* g, const uint32_t* s) {
  for (uint32_t q = 0; q < 4; ++q) std::memcpy(g + 16 * q, s + 2 * q, 8);
}

// The same for 24-bit pixels: each word keeps its top byte.
void StoreGroup24(uint8_t* g, const uint32_t* s) {
  for (uint32_t q = 0; q < 4; ++q) {
    const uint64_t v = (uint64_t{s[2 * q + 1]} << 32 | s[2 * q]) & 0x00FFFFFF00FFFFFFull;
    Store64(g + 16 * q, (Load64(g + 16 * q) & 0xFF000000FF000000ull) | v);
  }
}

// The low halfwords of eight words, in order (sign-extended first so the saturating pack
// keeps them whole).
__m128i LowHalves(const uint32_t* s) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4));
  return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16), _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
}

// Sixteen pixels of a 16-bit group (kGroup16): the halfwords of pixels 0-7 and 8-15
// interleaved, 8 bytes at each of offsets 0, 16, 32 and 48.
void StoreGroup16(uint8_t* g, const uint32_t* s) {
  const __m128i a = LowHalves(s);
  const __m128i b = LowHalves(s + 8);
  const __m128i lo = _mm_unpacklo_epi16(a, b);
  const __m128i hi = _mm_unpackhi_epi16(a, b);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(g), lo);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(g + 16), _mm_unpackhi_epi64(lo, lo));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(g + 32), hi);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(g + 48), _mm_unpackhi_epi64(hi, hi));
}

// One pixel at page offset off (a nibble offset for PSMT4) of a page that lies wholly
// inside memory.
template <uint32_t kPsm>
void StoreInPage(uint8_t* page, uint32_t off, uint32_t v) {
  if constexpr (kPsm == kPsmCt32) {
    Store32(page + off, v);
  } else if constexpr (kPsm == kPsmCt24) {
    uint32_t w;
    std::memcpy(&w, page + off, 4);
    Store32(page + off, (w & 0xFF000000) | (v & 0xFFFFFF));
  } else if constexpr (kPsm == kPsmT8) {
    page[off] = static_cast<uint8_t>(v);
  } else {
    Memory::StorePixel(page + (kPsm == kPsmT4 ? off >> 1 : off), kPsm, off & 1, v);
  }
}

// PSMT4 pixels of one row, all in the same half of their bytes (kHigh: the high nibble).
template <bool kHigh>
void StoreNibbles(uint8_t* page, const uint16_t* offsets, const uint32_t* src, uint32_t n) {
  for (uint32_t k = 0; k < n; ++k) {
    uint8_t& b = page[offsets[k] >> 1];
    b = kHigh ? static_cast<uint8_t>((b & 0x0F) | src[k] << 4) : static_cast<uint8_t>((b & 0xF0) | (src[k] & 0xF));
  }
}

// One segment of a run that stays inside one page: pixel k goes to the page offset
// row[i + k] from base. Where the page lies wholly inside memory, pixels are stored
// through a pointer to it, the 32-, 24- and 16-bit formats a group at a time and PSMT4 a
// row's nibble half at a time where the table allows it; a page that runs past the end of
// memory wraps pixel by pixel. The result equals per-pixel stores.
template <uint32_t kPsm>
void StoreSegment(uint8_t* mem, uint32_t base, const PageTable& t, const uint16_t* row, uint32_t i,
                  uint32_t n, const uint32_t* src) {
  const uint16_t* offsets = row + i;
  if (base + kPageBytes > kMemoryBytes) {
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t off = offsets[k];
      if constexpr (kPsm == kPsmT4) {
        Memory::StorePixel(mem + ((base + (off >> 1)) & kAddressMask), kPsm, off & 1, src[k]);
      } else {
        Memory::StorePixel(mem + ((base + off) & kAddressMask), kPsm, 0, src[k]);
      }
    }
    return;
  }
  uint8_t* page = mem + base;
  uint32_t k = 0;
  constexpr bool kWords = kPsm == kPsmCt32 || kPsm == kPsmCt24;
  if constexpr (kWords || kPsm == kPsmCt16) {
    constexpr uint32_t kGroupPixels = kWords ? 8 : 16;
    if (kWords ? t.fast32 : t.fast16) {
      for (; k < n && (i + k) % kGroupPixels != 0; ++k) StoreInPage<kPsm>(page, offsets[k], src[k]);
      for (; k + kGroupPixels <= n; k += kGroupPixels) {
        uint8_t* g = page + offsets[k];
        if constexpr (kPsm == kPsmCt32) {
          StoreGroup32(g, src + k);
        } else if constexpr (kPsm == kPsmCt24) {
          StoreGroup24(g, src + k);
        } else {
          StoreGroup16(g, src + k);
        }
      }
    }
  } else if constexpr (kPsm == kPsmT4) {
    if (t.nibble_rows && n) {
      if (offsets[0] & 1) {
        StoreNibbles<true>(page, offsets, src, n);
      } else {
        StoreNibbles<false>(page, offsets, src, n);
      }
      return;
    }
  }
  for (; k < n; ++k) StoreInPage<kPsm>(page, offsets[k], src[k]);
}

// StoreRun<psm>: the formats that store alike share one body (32-bit colour and depth,
// 24-bit colour and depth, the four 16-bit layouts).
template <uint32_t kPsm>
void StoreRun(uint8_t* mem, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y, const PageTable& t,
              const uint32_t* src, uint32_t count) {
  const uint16_t* row = PageRow(t, y);
  ForEachPageRun(t, bp, bw, x, y, count, [&](uint32_t base, uint32_t i, uint32_t n, uint32_t done) {
    StoreSegment<kPsm>(mem, base, t, row, i, n, src + done);
  });
}

}  // namespace

void Memory::WriteRun(uint32_t bp, uint32_t bw, uint32_t x, uint32_t y, uint32_t psm,
                      const uint32_t* src, uint32_t count) {
  const PageTable* t = g_page_tables.by_psm[psm & 63];
  uint8_t* mem = bytes.data();
  if (!t || psm > kPsmZ16S) {
    for (uint32_t i = 0; i < count; ++i) Write(bp, bw, x + i, y, psm, src[i]);
    return;
  }
  switch (psm) {
    case kPsmCt32: case kPsmZ32: StoreRun<kPsmCt32>(mem, bp, bw, x, y, *t, src, count); break;
    case kPsmCt24: case kPsmZ24: StoreRun<kPsmCt24>(mem, bp, bw, x, y, *t, src, count); break;
    case kPsmCt16: case kPsmCt16S: case kPsmZ16: case kPsmZ16S:
      StoreRun<kPsmCt16>(mem, bp, bw, x, y, *t, src, count);
      break;
    case kPsmT8: StoreRun<kPsmT8>(mem, bp, bw, x, y, *t, src, count); break;
    case kPsmT4: StoreRun<kPsmT4>(mem, bp, bw, x, y, *t, src, count); break;
    case kPsmT8H: StoreRun<kPsmT8H>(mem, bp, bw, x, y, *t, src, count); break;
    case kPsmT4HL: StoreRun<kPsmT4HL>(mem, bp, bw, x, y, *t, src, count); break;
    case kPsmT4HH: StoreRun<kPsmT4HH>(mem, bp, bw, x, y, *t, src, count); break;
    default:
      for (uint32_t i = 0; i < count; ++i) Write(bp, bw, x + i, y, psm, src[i]);
      break;
  }
}

}  // namespace ps2host::gs
