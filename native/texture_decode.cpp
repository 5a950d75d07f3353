#include "native/texture_decode.h"

#include <algorithm>

#include "native/gif_tracker.h"
#include "native/gs_memory.h"
#include "native/gs_row_address.h"
#include "native/mrvnative.h"

namespace mrvnative {
namespace {

namespace gs = ps2host::gs;
using gs::Memory;

constexpr uint32_t kNoRule = 0xFF00FF80;  // formats a texture cannot be decoded from

uint32_t Bits(uint64_t v, uint32_t lo, uint32_t n) {
  return static_cast<uint32_t>((v >> lo) & ((uint64_t{1} << n) - 1));
}

struct Texa {
  uint32_t ta0, ta1;
  bool aem;
  explicit Texa(uint64_t texa) : ta0(Bits(texa, 0, 8)), ta1(Bits(texa, 32, 8)), aem((texa >> 15) & 1) {}

  uint32_t Expand24(uint32_t rgb) const {
    rgb &= 0xFFFFFF;
    return aem && rgb == 0 ? 0 : rgb | ta0 << 24;
  }
  uint32_t Expand16(uint32_t v) const {
    if (v & 0x8000) return Rgb555(v) | ta1 << 24;
    return v != 0 || !aem ? Rgb555(v) | ta0 << 24 : 0;
  }
};

// The 256-entry palette of an indexed texture, as RGBA8.
void BuildPalette(const uint8_t* memory, uint64_t tex0, const Texa& texa, const uint16_t* clut,
                  uint32_t* palette) {
  const uint32_t psm = Bits(tex0, 20, 6);
  const bool eight = psm == gs::kPsmT8 || psm == gs::kPsmT8H;
  const uint32_t cpsm = Bits(tex0, 51, 4);
  const bool clut16 = (cpsm & 0xE) != 0;
  const uint32_t count = eight ? 256 : 16;
  uint32_t raw[256];
  if (clut) {
    const uint32_t start = eight ? 0 : Bits(tex0, 56, clut16 ? 5 : 4) * 16;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t e = start + i;
      raw[i] = clut16 ? clut[e & 511] : uint32_t{clut[256 + (e & 255)]} << 16 | clut[e & 255];
    }
  } else {
    ReadClutWords(memory, Bits(tex0, 37, 14), cpsm, count, raw);
  }
  for (uint32_t i = 0; i < count; ++i) {
    switch (cpsm) {
      case gs::kPsmCt32: palette[i] = raw[i]; break;
      case gs::kPsmCt24: palette[i] = texa.Expand24(raw[i]); break;
      default: palette[i] = texa.Expand16(raw[i]); break;
    }
  }
}

// Rows [y0, y1) of a buffer w pixels wide (into out, row y0 first), read through the page
// table t of its format (kNibbles for PSMT4, whose offsets count nibbles): texel(p, nibble)
// gives the pixel whose byte is at p. A page wholly inside memory is read through a pointer
// to it; one that runs past the end wraps pixel by pixel.
template <bool kNibbles, class Texel>
void DecodeRows(const uint8_t* memory, const gs::PageTable& t, uint32_t tbp, uint32_t tbw, uint32_t w, uint32_t y0,
                uint32_t y1, uint32_t* out, Texel texel) {
  constexpr uint32_t kShift = kNibbles ? 1 : 0;
  for (uint32_t y = y0; y < y1; ++y) {
    const uint16_t* row = gs::PageRow(t, y);
    uint32_t* out_row = out + size_t{y - y0} * w;
    gs::ForEachPageRun(t, tbp, tbw, 0, y, w, [&](uint32_t base, uint32_t i, uint32_t n, uint32_t done) {
      const uint16_t* offsets = row + i;
      uint32_t* o = out_row + done;
      if (base + gs::kPageBytes > gs::kMemoryBytes) {
        for (uint32_t k = 0; k < n; ++k) {
          o[k] = texel(memory + ((base + (offsets[k] >> kShift)) & gs::kAddressMask), offsets[k] & kShift);
        }
        return;
      }
      const uint8_t* page = memory + base;
      if (kNibbles && t.nibble_rows) {
        const uint32_t nibble = offsets[0] & 1;  // the same for the whole run
#pragma GCC unroll 4
        for (uint32_t k = 0; k < n; ++k) o[k] = texel(page + (offsets[k] >> 1), nibble);
        return;
      }
#pragma GCC unroll 4
      for (uint32_t k = 0; k < n; ++k) o[k] = texel(page + (offsets[k] >> kShift), offsets[k] & kShift);
    });
  }
}

// The word at byte address a, its bytes past the end of memory taken from its start.
uint32_t WrappedWord(const uint8_t* memory, uint32_t a) {
  uint32_t v = 0;
  for (uint32_t k = 0; k < 4; ++k) v |= uint32_t{memory[(a + k) & gs::kAddressMask]} << (8 * k);
  return v;
}

// Fills rows [y0, y1) of a decoded frame: the colour plane at out, the depth plane at
// out + width * height. Pixel by pixel, for any formats.
void DecodeGsRowsByPixel(const uint8_t* memory, const Region& r, uint32_t* out, uint32_t y0, uint32_t y1) {
  const RowAddress colour(r.psm, r.fbp, r.fbw);
  const RowAddress depth(48 + (r.zpsm & 15), r.zbp, r.fbw);
  const bool colour16 = r.psm == gs::kPsmCt16 || r.psm == gs::kPsmCt16S;
  uint32_t* zout = out + size_t{r.width} * r.height;
  for (uint32_t y = y0; y < y1; ++y) {
    uint32_t* c = out + size_t{y} * r.width;
    uint32_t* z = zout + size_t{y} * r.width;
    for (uint32_t x = 0; x < r.width; ++x) {
      const uint32_t a = colour(x, y);
      if (colour16) {
        const uint32_t v = Memory::Load16(memory + a);
        c[x] = Rgb555(v) | (v & 0x8000 ? 0x80000000 : 0);
      } else if (r.psm == gs::kPsmCt24) {
        c[x] = (Memory::Load32(memory + a) & 0xFFFFFF) | 0x80000000;
      } else if (a <= gs::kMemoryBytes - 4) {
        c[x] = Memory::Load32(memory + a);
      } else {
        c[x] = WrappedWord(memory, a);  // an 8-, 4- or 16-bit address at the end of memory
      }
      const uint8_t* q = memory + depth(x, y);
      if ((r.zpsm & 7) == 2) {
        z[x] = Memory::Load16(q);
      } else if (r.zpsm == 1) {
        z[x] = Memory::Load16(q) | uint32_t{q[2]} << 16;
      } else {
        z[x] = Memory::Load32(q);
      }
    }
  }
}

// The same rows, a page's run of a row at a time where the frame's and the depth buffer's
// formats allow (as they always do but for a frame in a texture format).
void DecodeGsRows(const uint8_t* memory, const Region& r, uint32_t* out, uint32_t y0, uint32_t y1) {
  if (DecodeFrameRows(memory, r.fbp, r.fbw, r.psm, r.width, y0, y1, out + size_t{y0} * r.width) &&
      DecodeDepthRows(memory, r.zbp, r.fbw, r.zpsm, r.width, y0, y1, out + size_t{r.width} * (r.height + y0))) {
    return;
  }
  DecodeGsRowsByPixel(memory, r, out, y0, y1);
}

}  // namespace

bool DecodeFrameRows(const uint8_t* memory, uint32_t fbp, uint32_t fbw, uint32_t psm, uint32_t width, uint32_t y0,
                     uint32_t y1, uint32_t* out) {
  const gs::PageTable* table = gs::g_page_tables.by_psm[psm & 63];
  if (!table || (psm != gs::kPsmCt32 && psm != gs::kPsmCt24 && psm != gs::kPsmCt16 && psm != gs::kPsmCt16S)) {
    return false;
  }
  auto rows = [&](auto texel) {  // fbp in pages of 32 blocks
    DecodeRows<false>(memory, *table, fbp * 32, fbw, width, y0, y1, out, texel);
  };
  if (psm == gs::kPsmCt16 || psm == gs::kPsmCt16S) {
    rows([](const uint8_t* p, uint32_t) {
      const uint32_t v = Memory::Load16(p);
      return Rgb555(v) | (v & 0x8000 ? 0x80000000 : 0);
    });
  } else if (psm == gs::kPsmCt24) {
    rows([](const uint8_t* p, uint32_t) { return (Memory::Load32(p) & 0xFFFFFF) | 0x80000000; });
  } else {
    rows([](const uint8_t* p, uint32_t) { return Memory::Load32(p); });
  }
  return true;
}

bool DecodeDepthRows(const uint8_t* memory, uint32_t zbp, uint32_t fbw, uint32_t zpsm, uint32_t width, uint32_t y0,
                     uint32_t y1, uint32_t* out) {
  const gs::PageTable* table = gs::g_page_tables.by_psm[48 + (zpsm & 15)];
  if (!table || (zpsm != 0 && zpsm != 1 && zpsm != 2 && zpsm != 10)) return false;
  auto rows = [&](auto texel) { DecodeRows<false>(memory, *table, zbp * 32, fbw, width, y0, y1, out, texel); };
  if ((zpsm & 7) == 2) {
    rows([](const uint8_t* p, uint32_t) { return uint32_t{Memory::Load16(p)}; });
  } else if (zpsm == 1) {
    rows([](const uint8_t* p, uint32_t) { return Memory::Load16(p) | uint32_t{p[2]} << 16; });
  } else {
    rows([](const uint8_t* p, uint32_t) { return Memory::Load32(p); });
  }
  return true;
}

void ReadClutWords(const uint8_t* memory, uint32_t cbp, uint32_t cpsm, uint32_t count, uint32_t* words) {
  // A 16-bit entry is read as a halfword: its address may be the last two bytes of memory.
  const bool half = (cpsm & 0xE) != 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t x, y;
    if (count == 256) {
      const uint32_t j = (i & 0xE7) | ((i & 0x08) << 1) | ((i & 0x10) >> 1);  // bits 3 and 4 swapped
      x = j & 15;
      y = j >> 4;
    } else {
      x = i & 7;
      y = i >> 3;
    }
    uint32_t nibble = 0;
    const uint8_t* p = memory + Memory::Address(cbp, 1, x, y, cpsm, &nibble);
    words[i] = half ? Memory::Load16(p) : Memory::Load32(p);
  }
}

std::vector<uint32_t> DecodeTexture(const uint8_t* memory, uint64_t tex0, uint64_t texa_reg,
                                    uint32_t* width, uint32_t* height, const uint16_t* clut) {
  const uint32_t w = 1u << std::min(Bits(tex0, 26, 4), 10u);
  const uint32_t h = 1u << std::min(Bits(tex0, 30, 4), 10u);
  *width = w;
  *height = h;
  std::vector<uint32_t> out(size_t{w} * h);
  const uint32_t tbp = Bits(tex0, 0, 14);
  const uint32_t tbw = Bits(tex0, 14, 6) ? Bits(tex0, 14, 6) : 1;
  const uint32_t psm = Bits(tex0, 20, 6);
  const Texa texa(texa_reg);
  uint32_t palette[256] = {};
  const bool indexed = psm == gs::kPsmT8 || psm == gs::kPsmT4 || psm == gs::kPsmT8H || psm == gs::kPsmT4HL ||
                       psm == gs::kPsmT4HH;
  if (indexed) BuildPalette(memory, tex0, texa, clut, palette);
  const gs::PageTable* table = gs::g_page_tables.by_psm[psm];
  const auto decode = [&](auto texel) { DecodeRows<false>(memory, *table, tbp, tbw, w, 0, h, out.data(), texel); };
  const auto index = [&palette](uint32_t i) { return palette[i]; };
  switch (psm) {
    case gs::kPsmCt32: decode([](const uint8_t* p, uint32_t) { return Memory::Load32(p); }); break;
    case gs::kPsmCt24: decode([&texa](const uint8_t* p, uint32_t) { return texa.Expand24(Memory::Load32(p)); }); break;
    case gs::kPsmCt16:
    case gs::kPsmCt16S: decode([&texa](const uint8_t* p, uint32_t) { return texa.Expand16(Memory::Load16(p)); }); break;
    case gs::kPsmT8: decode([&](const uint8_t* p, uint32_t) { return index(p[0]); }); break;
    case gs::kPsmT4:
      DecodeRows<true>(memory, *table, tbp, tbw, w, 0, h, out.data(),
                       [&](const uint8_t* p, uint32_t nibble) { return index((p[0] >> 4 * nibble) & 0xF); });
      break;
    case gs::kPsmT8H: decode([&](const uint8_t* p, uint32_t) { return index(p[3]); }); break;
    case gs::kPsmT4HL: decode([&](const uint8_t* p, uint32_t) { return index(p[3] & 0xF); }); break;
    case gs::kPsmT4HH: decode([&](const uint8_t* p, uint32_t) { return index(p[3] >> 4); }); break;
    default: std::fill(out.begin(), out.end(), kNoRule); break;
  }
  return out;
}

std::vector<uint32_t> DecodeMirrorTexture(uint64_t tex0, uint64_t texa, uint32_t* width, uint32_t* height) {
  XferFlush();
  return DecodeTexture(Mirror().Data(), tex0, texa, width, height, ClutBuffer());
}

void DecodeGs(const uint8_t* memory, const Region& region, std::vector<uint32_t>& out) {
  out.resize(size_t{2} * region.width * region.height);
  uint32_t* planes = out.data();
  ParallelRows(region.height, [&](uint32_t y0, uint32_t y1) { DecodeGsRows(memory, region, planes, y0, y1); });
}

std::vector<uint32_t> DecodeVramTexture(const uint8_t* memory, uint64_t tex0, uint64_t texa, uint32_t* width,
                                        uint32_t* height) {
  return DecodeTexture(memory, tex0, texa, width, height, nullptr);
}

}  // namespace mrvnative
