#include "native/gs_memory.h"

#include <algorithm>
#include <emmintrin.h>
#include <utility>

namespace ps2host::gs {
namespace {

void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Eight pixels of a 32-bit group (kGroup): four pairs of consecutive words.
void StoreGroup32(uint8_t* g, const uint32_t* s) {
  for (uint32_t q = 0; q < 4; ++q) std::memcpy(g + 16 * q, s + 2 * q, 8);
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

// The low bytes of sixteen words, in order.
__m128i LowBytes(const uint32_t* s) {
  const __m128i mask = _mm_set1_epi32(0xFF);
  const __m128i a = _mm_packs_epi32(_mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), mask),
                                    _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4)), mask));
  const __m128i b = _mm_packs_epi32(_mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8)), mask),
                                    _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 12)), mask));
  return _mm_packus_epi16(a, b);
}

// Merges the eight words w0 (words 0-3) and w1 (4-7) into the 32-bit group at g, rotated by
// `rotate` words, keeping the bits outside mask.
void MergeGroup(uint8_t* g, __m128i w0, __m128i w1, uint32_t rotate, __m128i mask) {
  if (rotate) std::swap(w0, w1);
  const __m128i words[4] = {w0, _mm_unpackhi_epi64(w0, w0), w1, _mm_unpackhi_epi64(w1, w1)};
  for (uint32_t q = 0; q < 4; ++q) {
    __m128i* at = reinterpret_cast<__m128i*>(g + 16 * q);
    const __m128i old = _mm_loadl_epi64(at);
    _mm_storel_epi64(at, _mm_or_si128(_mm_andnot_si128(mask, old), words[q]));
  }
}

// Eight 24-bit pixels of a group (kGroup) given a word a pixel: each word keeps its top byte.
void StoreGroup24(uint8_t* g, const uint32_t* s) {
  const __m128i low = _mm_set1_epi32(0xFFFFFF);
  MergeGroup(g, _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), low),
             _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4)), low), 0, low);
}

// Sixteen PSMT8 or 32 PSMT4 pixels of a row in its lane's order: pixel k + 8m moved to
// ((k + rotate) & 7) + 8m.
template <bool kNibbles>
__m128i LaneRow(const uint8_t* p, uint32_t rotate) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  if (!rotate) return v;
  if constexpr (kNibbles) {
    return _mm_or_si128(_mm_srli_epi32(v, 16), _mm_slli_epi32(v, 16));  // eight pixels a word
  } else {
    return _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1));  // eight pixels two words
  }
}

// The eight words (w0: 0-3, w1: 4-7) of a 32-bit group whose lanes at the low and the high
// shift hold the rows lo and hi, each in its lane's order.
template <bool kNibbles>
void GroupWords(__m128i lo, __m128i hi, __m128i* w0, __m128i* w1) {
  if constexpr (kNibbles) {
    // Pixel k of both rows in one byte, lo's in the low nibble: even pixels, odd pixels.
    const __m128i low = _mm_set1_epi8(0x0F);
    const __m128i high = _mm_set1_epi8(static_cast<char>(0xF0));
    const __m128i even = _mm_or_si128(_mm_and_si128(lo, low), _mm_and_si128(_mm_slli_epi16(hi, 4), high));
    const __m128i odd = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(lo, 4), low), _mm_and_si128(hi, high));
    const __m128i p0 = _mm_unpacklo_epi8(even, odd);  // pixels 0-15
    const __m128i p1 = _mm_unpackhi_epi8(even, odd);  // pixels 16-31
    // Word j: pixels j, j + 8, j + 16 and j + 24.
    const __m128i a = _mm_unpacklo_epi8(p0, _mm_unpackhi_epi64(p0, p0));
    const __m128i b = _mm_unpacklo_epi8(p1, _mm_unpackhi_epi64(p1, p1));
    *w0 = _mm_unpacklo_epi16(a, b);
    *w1 = _mm_unpackhi_epi16(a, b);
  } else {
    // Word j: pixel j of lo, of hi, then pixel j + 8 of lo, of hi.
    const __m128i a = _mm_unpacklo_epi8(lo, hi);
    const __m128i b = _mm_unpackhi_epi8(lo, hi);
    *w0 = _mm_unpacklo_epi16(a, b);
    *w1 = _mm_unpackhi_epi16(a, b);
  }
}

// Four 24-bit pixels, two in the low six bytes of each 64-bit half, as four words.
__m128i Widen24(__m128i pairs) {
  const __m128i first = _mm_set1_epi64x(0xFFFFFF);
  const __m128i second = _mm_set1_epi64x(0x00FFFFFF00000000);
  return _mm_or_si128(_mm_and_si128(pairs, first), _mm_and_si128(_mm_slli_epi64(pairs, 8), second));
}

// Eight 24-bit pixels (24 bytes at p, none read past them) as words 0-3 and 4-7.
void Words24(const uint8_t* p, __m128i* w0, __m128i* w1) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));      // bytes 0-15
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));  // bytes 8-23
  *w0 = Widen24(_mm_unpacklo_epi64(a, _mm_srli_si128(a, 6)));
  *w1 = Widen24(_mm_unpacklo_epi64(_mm_srli_si128(b, 4), _mm_srli_si128(b, 10)));
}

// An aligned group of a packed row (16 PSMT8, 32 PSMT4 or 8 24-bit pixels from px) into the
// group at page offset `first` (the table entry of its first pixel), keeping the bits of the
// other rows that share its words.
template <uint32_t kPsm>
void StorePackedGroup(uint8_t* page, uint32_t first, const uint8_t* row, uint32_t px) {
  __m128i w0, w1;
  if constexpr (kPsm == kPsmCt24) {
    Words24(row + 3 * px, &w0, &w1);
    MergeGroup(page + first, w0, w1, 0, _mm_set1_epi32(0xFFFFFF));
  } else {
    constexpr bool kNibbles = kPsm == kPsmT4;
    const PackedGroup p = PackedGroupAt(first, kNibbles);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + (kNibbles ? px >> 1 : px)));
    const __m128i zero = _mm_setzero_si128();
    GroupWords<kNibbles>(p.shift ? zero : v, p.shift ? v : zero, &w0, &w1);
    const __m128i mask = _mm_set1_epi32(kNibbles ? 0x0F0F0F0F : 0x00FF00FF);
    MergeGroup(page + p.column, w0, w1, p.rotate, _mm_sll_epi32(mask, _mm_cvtsi32_si128(static_cast<int>(p.shift))));
  }
}

// An aligned group of PSMT8 (16) or PSMT4 (32) pixels of a row given a word a pixel: packed
// as a transfer packs them (two PSMT4 pixels a byte, the first in the low nibble), then
// stored as such.
template <bool kNibbles>
void StoreGroupPacked(uint8_t* page, uint32_t first, const uint32_t* s) {
  __m128i packed = LowBytes(s);
  if constexpr (kNibbles) {
    const auto pairs = [](__m128i b) {
      const __m128i t = _mm_and_si128(b, _mm_set1_epi8(0x0F));
      return _mm_and_si128(_mm_or_si128(t, _mm_srli_epi16(t, 4)), _mm_set1_epi16(0x00FF));
    };
    packed = _mm_packus_epi16(pairs(packed), pairs(LowBytes(s + 16)));
  }
  uint8_t row[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(row), packed);
  StorePackedGroup<kNibbles ? kPsmT4 : kPsmT8>(page, first, row, 0);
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

// One segment of a run that stays inside one page: pixel k goes to the page offset
// row[i + k] from base. Where the page lies wholly inside memory, pixels are stored
// through a pointer to it, the 32-, 24-, 16-, 8- and 4-bit formats a group at a time where
// the table allows it; a page that runs past the end of memory wraps pixel by pixel. The
// result equals per-pixel stores.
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
  } else if constexpr (kPsm == kPsmT8 || kPsm == kPsmT4) {
    constexpr uint32_t kGroupPixels = kPsm == kPsmT8 ? 16 : 32;
    if (t.fast_packed) {
      for (; k < n && (i + k) % kGroupPixels != 0; ++k) StoreInPage<kPsm>(page, offsets[k], src[k]);
      for (; k + kGroupPixels <= n; k += kGroupPixels) StoreGroupPacked<kPsm == kPsmT4>(page, offsets[k], src + k);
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

// Pixel x of a packed row: PSMT8, PSMT4 or 24-bit (kPsmCt24 for both 24-bit formats).
template <uint32_t kPsm>
uint32_t PackedPixel(const uint8_t* row, uint32_t x) {
  if constexpr (kPsm == kPsmT4) {
    return (row[x >> 1] >> (4 * (x & 1))) & 0xF;
  } else if constexpr (kPsm == kPsmCt24) {
    const uint8_t* p = row + 3 * x;
    return p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
  } else {
    return row[x];
  }
}

// Of a packed format (PSMT8, PSMT4 or kPsmCt24 for both 24-bit ones): the pixels of a row
// in one aligned group, and the rows that fill a column together.
template <uint32_t kPsm>
constexpr uint32_t kPackedGroupPixels = kPsm == kPsmCt24 ? 8 : kPsm == kPsmT4 ? 32 : 16;
template <uint32_t kPsm>
constexpr uint32_t kColumnRows = kPsm == kPsmCt24 ? 2 : 4;

// Pixels x .. x + count - 1 of a packed row: whole groups straight from the packed bytes
// where the table allows it, the rest a pixel a word through StoreSegment.
template <uint32_t kPsm>
void StorePackedRow(Memory& m, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y, const PageTable& t,
                    const uint8_t* row, uint32_t count) {
  constexpr uint32_t kWide = kPackedGroupPixels<kPsm>;
  const bool groups = kPsm == kPsmCt24 ? t.fast32 : t.fast_packed;
  const uint16_t* offsets = PageRow(t, y);
  ForEachPageRun(t, bp, bw, x, y, count, [&](uint32_t base, uint32_t i, uint32_t n, uint32_t done) {
    const auto words = [&](uint32_t k, uint32_t end) {
      uint32_t px[128];  // a page row at most
      for (uint32_t j = k; j < end; ++j) px[j - k] = PackedPixel<kPsm>(row, x + done + j);
      StoreSegment<kPsm>(m.Data(), base, t, offsets, i + k, end - k, px);
    };
    uint32_t k = 0;
    if (groups && base + kPageBytes <= kMemoryBytes) {
      k = std::min(n, (kWide - i % kWide) % kWide);
      words(0, k);
      for (; k + kWide <= n; k += kWide) {
        StorePackedGroup<kPsm>(m.Data() + base, offsets[i + k], row, x + done + k);
      }
    }
    words(k, n);
  });
}

// The rows of a band in the order their column stores take them: PSMT8 and PSMT4 by lane
// (ColumnLanes), 24-bit the even row then the odd.
struct BandRows {
  const uint8_t* row[4];
  uint32_t rotate[4];
};

// One whole column from the rows' bytes at `at`, four 16-byte stores: the group at the
// column's start takes the low half of each, the other the high (24-bit: the even row's
// group and the odd row's, each word keeping its top byte).
template <uint32_t kPsm>
void StoreColumn(uint8_t* column, const BandRows& l, uint32_t at) {
  __m128i a0, a1, b0, b1;
  if constexpr (kPsm == kPsmCt24) {
    Words24(l.row[0] + at, &a0, &a1);
    Words24(l.row[1] + at, &b0, &b1);
  } else {
    constexpr bool kNibbles = kPsm == kPsmT4;
    GroupWords<kNibbles>(LaneRow<kNibbles>(l.row[0] + at, l.rotate[0]), LaneRow<kNibbles>(l.row[1] + at, l.rotate[1]),
                         &a0, &a1);
    GroupWords<kNibbles>(LaneRow<kNibbles>(l.row[2] + at, l.rotate[2]), LaneRow<kNibbles>(l.row[3] + at, l.rotate[3]),
                         &b0, &b1);
  }
  __m128i* out = reinterpret_cast<__m128i*>(column);
  const auto store = [out](uint32_t q, __m128i v) {
    if constexpr (kPsm == kPsmCt24) {
      const __m128i top = _mm_set1_epi32(static_cast<int>(0xFF000000));
      v = _mm_or_si128(_mm_and_si128(_mm_loadu_si128(out + q), top), v);
    }
    _mm_storeu_si128(out + q, v);
  };
  store(0, _mm_unpacklo_epi64(a0, b0));
  store(1, _mm_unpackhi_epi64(a0, b0));
  store(2, _mm_unpacklo_epi64(a1, b1));
  store(3, _mm_unpackhi_epi64(a1, b1));
}

// The rows of a column from y, a multiple of their count: the partial columns at either end
// row by row, the whole ones between a column at a time (row by row too on a page that runs
// past the end of memory).
template <uint32_t kPsm>
void StorePackedColumns(Memory& m, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y, const PageTable& t,
                        const uint8_t* src, uint32_t stride, uint32_t count) {
  constexpr bool kWords = kPsm == kPsmCt24;
  constexpr uint32_t kRows = kColumnRows<kPsm>;
  constexpr uint32_t kWide = kPackedGroupPixels<kPsm>;
  const uint32_t end_x = x + count;
  const uint32_t begin = std::min(end_x, (x + kWide - 1) & ~(kWide - 1));
  const uint32_t end = std::max(begin, end_x & ~(kWide - 1));
  for (uint32_t r = 0; r < kRows && (begin > x || end_x > end); ++r) {
    StorePackedRow<kPsm>(m, bp, bw, x, y + r, t, src + r * stride, begin - x);
    StorePackedRow<kPsm>(m, bp, bw, end, y + r, t, src + r * stride, end_x - end);
  }
  const uint16_t* top = PageRow(t, y);
  BandRows l{};
  if constexpr (kWords) {
    l.row[0] = src;
    l.row[1] = src + stride;
  } else {
    const uint16_t* rows[4] = {top, PageRow(t, y + 1), PageRow(t, y + 2), PageRow(t, y + 3)};
    const ColumnLanes lanes = ColumnLanesAt(rows, kPsm == kPsmT4);
    for (uint32_t k = 0; k < 4; ++k) {
      l.row[k] = src + lanes.lane[k].row * stride;
      l.rotate[k] = lanes.lane[k].rotate;
    }
  }
  ForEachPageRun(t, bp, bw, begin, y, end - begin, [&](uint32_t base, uint32_t i, uint32_t n, uint32_t done) {
    if (base + kPageBytes > kMemoryBytes) {
      for (uint32_t r = 0; r < kRows; ++r) {
        StorePackedRow<kPsm>(m, bp, bw, begin + done, y + r, t, src + r * stride, n);
      }
      return;
    }
    uint8_t* page = m.Data() + base;
    for (uint32_t k = 0; k < n; k += kWide) {
      const uint32_t px = begin + done + k;
      if constexpr (kWords) {
        StoreColumn<kPsm>(page + top[i + k], l, 3 * px);
      } else {
        constexpr bool kNibbles = kPsm == kPsmT4;
        StoreColumn<kPsm>(page + (PackedGroupAt(top[i + k], kNibbles).column & ~8u), l, kNibbles ? px >> 1 : px);
      }
    }
  });
}

template <uint32_t kPsm>
void StorePackedRows(Memory& m, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y, const PageTable& t,
                     const uint8_t* src, uint32_t stride, uint32_t count, uint32_t rows) {
  constexpr uint32_t kRows = kColumnRows<kPsm>;
  for (uint32_t r = 0; r < rows;) {
    if (t.fast_columns && (y + r) % kRows == 0 && rows - r >= kRows) {
      StorePackedColumns<kPsm>(m, bp, bw, x, y + r, t, src + r * stride, stride, count);
      r += kRows;
    } else {
      StorePackedRow<kPsm>(m, bp, bw, x, y + r, t, src + r * stride, count);
      r += 1;
    }
  }
}

}  // namespace

void Memory::WritePackedRows(uint32_t bp, uint32_t bw, uint32_t x, uint32_t y, uint32_t psm, const uint8_t* src,
                             uint32_t stride, uint32_t count, uint32_t rows) {
  const PageTable* t = g_page_tables.by_psm[psm & 63];
  switch (psm) {
    case kPsmT8: StorePackedRows<kPsmT8>(*this, bp, bw, x, y, *t, src, stride, count, rows); break;
    case kPsmT4: StorePackedRows<kPsmT4>(*this, bp, bw, x, y, *t, src, stride, count, rows); break;
    case kPsmCt24: case kPsmZ24:
      StorePackedRows<kPsmCt24>(*this, bp, bw, x, y, *t, src, stride, count, rows);
      break;
    default:
      break;
  }
}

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
