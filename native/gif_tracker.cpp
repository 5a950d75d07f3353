#include "native/gif_tracker.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "native/mrvnative.h"
#include "native/texture_decode.h"
#include "native/ui_art_calls.h"

namespace mrvnative {
namespace {

namespace gif = ps2host::gif;
namespace gs = ps2host::gs;

constexpr uint32_t kRunPixels = 2048;
constexpr uint32_t kBandRows = 4;  // the rows of a PSMT8 or PSMT4 column, two of a 32-bit one
constexpr uint32_t kBandPixels = 2048;
constexpr uint32_t kBandRowBytes = kBandPixels * 3;
constexpr uint64_t kArtMarker = 0x4D52564D;  // "MRVM" read big-endian
constexpr uint64_t kFnvPrime = 0x100000001B3;
constexpr uint64_t kHashSeed = 0x14650FB0739D0383;

gs::Memory g_mem;
uint64_t g_reg[256];
gif::GifPath g_path[4];

// The host-to-local transfer being captured (one for all paths).
struct Xfer {
  bool active = false;
  uint32_t dbp = 0, dbw = 0, dpsm = 0;
  uint32_t dsax = 0, dsay = 0, rrw = 0, rrh = 0;
  uint32_t x = 0, y = 0;  // next pixel, relative to (dsax, dsay)
  uint64_t bits = 0;      // 24-bit unpack carry across qwords
  uint32_t nbits = 0;
  uint32_t run[kRunPixels];  // one pending row run
  uint32_t count = 0;
  uint32_t run_x = 0, run_y = 0;
  // PSMT8, PSMT4 and 24-bit rows up to 2048 wide gather as the transfer packs them, pixel x
  // of row run_y + r at byte (nibble, byte triple) x of band[r], x the destination column;
  // pending are the pixels from (run_x, run_y) up to (x, y). A band is stored once its rows
  // up to a multiple of 4 are in: whole columns at a time.
  bool packed = false;
  uint8_t band[kBandRows][kBandRowBytes];
  PageSpan pages{0, 0};  // the pages the transfer may touch
  bool unstamped = false;  // pixels written since its pages were last stamped
};
Xfer g_xfer;

uint32_t g_upload_gen = 0;
uint32_t g_page_gen[kMirrorPages];

struct ClutBuf {
  uint16_t entries[kClutEntries] = {};
  uint32_t cbp0 = 0xFFFFFFFF;
  uint32_t cbp1 = 0xFFFFFFFF;
  uint64_t hash = 1;
};
ClutBuf g_cbuf;

uint32_t Bits(uint64_t v, uint32_t lo, uint32_t n) {
  return static_cast<uint32_t>((v >> lo) & ((uint64_t{1} << n) - 1));
}

// --- transfers -----------------------------------------------------------------------

void StampTransferPages() {
  g_upload_gen += 1;
  const PageSpan span = g_xfer.pages;
  for (uint32_t i = 0; i < span.count; ++i) g_page_gen[(span.first + i) & (kMirrorPages - 1)] = g_upload_gen;
  g_xfer.unstamped = false;
}

// A transfer's pages take a new generation before anyone reads pixels written since they
// were last stamped, and when it ends: what was read in the middle of an image then never
// carries the generation of the whole image, so no cache keeps it as final.
void Settle() {
  if (g_xfer.unstamped) StampTransferPages();
}

void StartTransfer(uint64_t trxdir) {
  Settle();  // the transfer this one ends
  const uint64_t bitblt = g_reg[kRegBitbltbuf];
  const uint64_t pos = g_reg[kRegTrxpos];
  const uint64_t reg = g_reg[kRegTrxreg];
  Xfer& t = g_xfer;
  t.dbp = Bits(bitblt, 32, 14);
  t.dbw = Bits(bitblt, 48, 6);
  t.dpsm = Bits(bitblt, 56, 6);
  t.dsax = Bits(pos, 32, 11);
  t.dsay = Bits(pos, 48, 11);
  t.rrw = Bits(reg, 0, 12);
  t.rrh = Bits(reg, 32, 12);
  t.x = t.y = 0;
  t.run_x = t.run_y = 0;
  t.bits = 0;
  t.nbits = 0;
  if (t.rrw == 0 || t.rrh == 0 || (trxdir & 3) != 0) {
    // Local-to-host, local-to-local (not applied to the mirror) and deactivation.
    t.active = false;
    return;
  }
  t.active = true;
  t.packed = (t.dpsm == gs::kPsmT8 || t.dpsm == gs::kPsmT4 || t.dpsm == gs::kPsmCt24 || t.dpsm == gs::kPsmZ24) &&
             t.rrw <= kBandPixels;
  // Stamped before the pixels arrive: a reader never pairs new bytes with an old stamp.
  const uint32_t width = std::min<uint32_t>(2048, t.dsax + t.rrw);
  const uint32_t height = std::min<uint32_t>(2048, t.dsay + t.rrh);
  t.pages = PageRange(t.dbp, t.dbw, t.dpsm, width, height);
  StampTransferPages();
}

// Appends `total` pixels to the row run, unpack(first, n, out) giving pixels first ..
// first + n - 1 of the data; rows are written as they complete, and the capture ends with
// its last row (pixels after it are dropped).
template <class Unpack>
void AppendPixels(uint32_t total, Unpack unpack) {
  Xfer& t = g_xfer;
  uint32_t done = 0;
  while (done < total && t.active) {
    if (t.count == kRunPixels) XferFlush();
    if (t.count == 0) {
      t.run_x = t.x;
      t.run_y = t.y;
    }
    const uint32_t n = std::min({total - done, t.rrw - t.x, kRunPixels - t.count});
    unpack(done, n, t.run + t.count);
    t.count += n;
    t.x += n;
    done += n;
    if (t.x == t.rrw) {
      XferFlush();
      t.x = 0;
      if (++t.y == t.rrh) {
        t.active = false;
        Settle();
      }
    }
  }
}

// The same for the packed band: copy(first, n, row, x) puts pixels first .. first + n - 1 of
// the data at pixels x .. x + n - 1 of a band row.
template <class Copy>
void AppendPacked(uint32_t total, Copy copy) {
  Xfer& t = g_xfer;
  uint32_t done = 0;
  while (done < total && t.active) {
    const uint32_t x = (t.dsax + t.x) & 0x7FF;
    const uint32_t n = std::min({total - done, t.rrw - t.x, 2048 - x});
    copy(done, n, t.band[t.y - t.run_y], x);
    t.x += n;
    done += n;
    if (t.x == t.rrw) {
      t.x = 0;
      ++t.y;
      if (t.y == t.rrh || (t.dsay + t.y) % kBandRows == 0) XferFlush();
      if (t.y == t.rrh) {
        t.active = false;
        Settle();
      }
    }
  }
}

// Stores rows r .. r + rows - 1 of the band, pixels x .. x + count - 1 of each (transfer
// coordinates).
void StoreBandRows(uint32_t r, uint32_t rows, uint32_t x, uint32_t count) {
  const Xfer& t = g_xfer;
  const uint32_t dx = (t.dsax + x) & 0x7FF;
  const uint32_t dy = (t.dsay + t.run_y + r) & 0x7FF;
  // Transfer coordinates wrap at 2048: the part past the edge continues at x 0.
  const uint32_t first = std::min(count, 2048 - dx);
  g_mem.WritePackedRows(t.dbp, t.dbw, dx, dy, t.dpsm, t.band[r], kBandRowBytes, first, rows);
  if (first < count) g_mem.WritePackedRows(t.dbp, t.dbw, 0, dy, t.dpsm, t.band[r], kBandRowBytes, count - first, rows);
}

void FlushBand() {
  Xfer& t = g_xfer;
  const uint32_t rows = t.y - t.run_y;  // whole rows, the first from run_x
  const uint32_t from = rows ? 0 : t.run_x;
  if (rows == 0 && t.x == from) return;
  uint32_t r = 0;
  if (rows && t.run_x) {
    StoreBandRows(0, 1, t.run_x, t.rrw - t.run_x);
    r = 1;
  }
  if (r < rows) StoreBandRows(r, rows - r, 0, t.rrw);
  if (t.x > from) StoreBandRows(rows, 1, from, t.x - from);
  t.run_x = t.x;
  t.run_y = t.y;
  t.unstamped = true;
}

// Nibbles from .. from + n - 1 of src to to .. to + n - 1 of dst, low nibble first; the
// other nibble of a byte written in part is kept.
void CopyNibbles(uint8_t* dst, uint32_t to, const uint8_t* src, uint32_t from, uint32_t n) {
  const auto one = [&](uint32_t i) {
    const uint32_t v = (src[(from + i) >> 1] >> (4 * ((from + i) & 1))) & 0xF;
    uint8_t& b = dst[(to + i) >> 1];
    b = static_cast<uint8_t>((to + i) & 1 ? (b & 0x0F) | v << 4 : (b & 0xF0) | v);
  };
  uint32_t i = 0;
  if ((to ^ from) & 1) {  // a nibble apart: one at a time
    for (; i < n; ++i) one(i);
    return;
  }
  if ((to & 1) && n) one(i++);
  const uint32_t bytes = (n - i) / 2;
  std::memcpy(dst + ((to + i) >> 1), src + ((from + i) >> 1), bytes);
  for (i += 2 * bytes; i < n; ++i) one(i);
}

uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Sixteen bytes as sixteen words.
void WidenBytes(__m128i b, uint32_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo = _mm_unpacklo_epi8(b, zero);
  const __m128i hi = _mm_unpackhi_epi8(b, zero);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(lo, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(lo, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpacklo_epi16(hi, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm_unpackhi_epi16(hi, zero));
}

// Unpacks a run of transfer data (whole qwords) by the destination format: 32, 24, 16, 8
// or 4 bits a pixel, in order (4-bit pixels low nibble first); a 24-bit pixel may span the
// end of the run, its first bytes carried to the next.
void XferImage(const uint8_t* data, uint32_t qwords) {
  Xfer& t = g_xfer;
  if (!t.active || qwords == 0) return;
  const uint32_t bytes = qwords * gif::kQwordBytes;
  switch (t.dpsm) {
    case gs::kPsmCt32:
    case gs::kPsmZ32:
      AppendPixels(bytes / 4, [data](uint32_t first, uint32_t n, uint32_t* out) {
        std::memcpy(out, data + size_t{first} * 4, size_t{n} * 4);
      });
      break;
    case gs::kPsmCt24:
    case gs::kPsmZ24: {
      uint32_t at = 0;
      if (t.nbits != 0) {
        // The carried bytes and the first of these make one pixel.
        for (; t.nbits < 24; t.nbits += 8) t.bits |= uint64_t{data[at++]} << t.nbits;
        const uint32_t px = static_cast<uint32_t>(t.bits & 0xFFFFFF);
        t.bits = 0;
        t.nbits = 0;
        if (t.packed) {
          AppendPacked(1, [px](uint32_t, uint32_t, uint8_t* row, uint32_t x) { std::memcpy(row + 3 * x, &px, 3); });
        } else {
          AppendPixels(1, [px](uint32_t, uint32_t, uint32_t* out) { out[0] = px; });
        }
      }
      const uint8_t* p = data + at;
      const uint32_t pixels = (bytes - at) / 3;
      if (t.packed) {
        AppendPacked(pixels, [p](uint32_t first, uint32_t n, uint8_t* row, uint32_t x) {
          std::memcpy(row + 3 * x, p + size_t{first} * 3, size_t{n} * 3);
        });
      } else {
        AppendPixels(pixels, [p, pixels](uint32_t first, uint32_t n, uint32_t* out) {
          const uint8_t* q = p + size_t{first} * 3;
          // Reads of 8 bytes for two pixels and of 4 for one take bytes of the pixels after
          // them: only where those exist.
          const uint32_t after = pixels - first;  // pixels from q on
          uint32_t i = 0;
          for (; i + 2 <= n && i + 3 <= after; i += 2, q += 6) {
            const uint64_t v = Load64(q);
            const uint64_t pair = (v & 0xFFFFFF) | (v << 8 & 0x00FFFFFF00000000);
            std::memcpy(out + i, &pair, 8);
          }
          const uint32_t words = first + n < pixels ? n : n - 1;
          for (; i < words; ++i, q += 3) out[i] = Load32(q) & 0xFFFFFF;
          for (; i < n; ++i, q += 3) out[i] = q[0] | uint32_t{q[1]} << 8 | uint32_t{q[2]} << 16;
        });
      }
      for (at += (bytes - at) / 3 * 3; at < bytes; ++at, t.nbits += 8) t.bits |= uint64_t{data[at]} << t.nbits;
      break;
    }
    case gs::kPsmT8:
    case gs::kPsmT8H:
      if (t.packed) {
        AppendPacked(bytes, [data](uint32_t first, uint32_t n, uint8_t* row, uint32_t x) {
          std::memcpy(row + x, data + first, n);
        });
        break;
      }
      AppendPixels(bytes, [data](uint32_t first, uint32_t n, uint32_t* out) {
        const uint8_t* q = data + first;
        uint32_t i = 0;
        for (; i + 16 <= n; i += 16) WidenBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i)), out + i);
        for (; i < n; ++i) out[i] = q[i];
      });
      break;
    case gs::kPsmT4:
    case gs::kPsmT4HL:
    case gs::kPsmT4HH:
      if (t.packed) {
        AppendPacked(bytes * 2, [data](uint32_t first, uint32_t n, uint8_t* row, uint32_t x) {
          CopyNibbles(row, x, data, first, n);
        });
        break;
      }
      AppendPixels(bytes * 2, [data](uint32_t first, uint32_t n, uint32_t* out) {
        uint32_t i = 0;
        if (first & 1) out[i++] = data[first >> 1] >> 4;
        const __m128i low = _mm_set1_epi8(0x0F);
        for (; i + 32 <= n; i += 32) {
          const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + ((first + i) >> 1)));
          const __m128i lo = _mm_and_si128(b, low);
          const __m128i hi = _mm_and_si128(_mm_srli_epi16(b, 4), low);
          WidenBytes(_mm_unpacklo_epi8(lo, hi), out + i);
          WidenBytes(_mm_unpackhi_epi8(lo, hi), out + i + 16);
        }
        for (; i < n; ++i) {
          const uint32_t k = first + i;
          out[i] = (data[k >> 1] >> (4 * (k & 1))) & 0xF;
        }
      });
      break;
    default:  // the 16-bit formats
      AppendPixels(bytes / 2, [data](uint32_t first, uint32_t n, uint32_t* out) {
        const uint8_t* q = data + size_t{first} * 2;
        uint32_t i = 0;
        for (; i + 8 <= n; i += 8) {
          const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 2 * i));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi16(h, _mm_setzero_si128()));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), _mm_unpackhi_epi16(h, _mm_setzero_si128()));
        }
        for (; i < n; ++i) out[i] = q[2 * i] | uint32_t{q[2 * i + 1]} << 8;
      });
      break;
  }
}

// --- CLUT loads ----------------------------------------------------------------------

struct ClutSlot {
  uint64_t key = ~uint64_t{0};
  uint32_t gen = 0;
  uint32_t words[256];
};

// The GS's CLUT load on a TEX0 write (CSM1; CSM2 is not emulated).
void ClutLoad(uint64_t tex0) {
  static ClutSlot cache[64];
  static uint64_t last_key = ~uint64_t{0};
  static uint32_t last_gen = 0;
  static uint32_t last_base = 0;

  const uint32_t psm = Bits(tex0, 20, 6);
  const bool eight = psm == gs::kPsmT8 || psm == gs::kPsmT8H;
  if (!eight && psm != gs::kPsmT4 && psm != gs::kPsmT4HL && psm != gs::kPsmT4HH) return;
  const uint32_t cld = Bits(tex0, 61, 3);
  const uint32_t cbp = Bits(tex0, 37, 14);
  switch (cld) {
    case 1: break;
    case 2: g_cbuf.cbp0 = cbp; break;
    case 3: g_cbuf.cbp1 = cbp; break;
    case 4:
      if (cbp == g_cbuf.cbp0) return;
      g_cbuf.cbp0 = cbp;
      break;
    case 5:
      if (cbp == g_cbuf.cbp1) return;
      g_cbuf.cbp1 = cbp;
      break;
    default: return;  // 0, 6, 7: no load
  }
  const uint32_t cpsm = Bits(tex0, 51, 4);
  const bool clut16 = (cpsm & 0xE) != 0;
  const uint32_t count = eight ? 256 : 16;
  const uint32_t start = eight ? 0 : Bits(tex0, 56, clut16 ? 5 : 4) * 16;
  const uint64_t key = cbp | uint64_t{cpsm} << 14 | (eight ? uint64_t{1} << 20 : 0);
  Settle();
  const uint32_t gen = std::max(g_page_gen[(cbp >> 5) & (kMirrorPages - 1)],
                                g_page_gen[((cbp >> 5) + 1) & (kMirrorPages - 1)]);
  if (key == last_key && gen == last_gen && start == last_base && !g_xfer.active) return;
  last_key = key;
  last_gen = gen;
  last_base = start;

  ClutSlot& slot = cache[(key * 0x9E3779B97F4A7C15) >> 58];
  if (slot.key != key || slot.gen != gen || g_xfer.active) {
    ReadClutWords(g_mem.Data(), cbp, cpsm, count, slot.words);
    slot.key = key;
    slot.gen = gen;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t w = slot.words[i];
    if (clut16) {
      g_cbuf.entries[(start + i) & 511] = static_cast<uint16_t>(w);
    } else {
      g_cbuf.entries[(start + i) & 255] = static_cast<uint16_t>(w);
      g_cbuf.entries[256 + ((start + i) & 255)] = static_cast<uint16_t>(w >> 16);
    }
  }
  uint64_t h = kHashSeed;
  for (uint16_t e : g_cbuf.entries) h = (h ^ e) * kFnvPrime;
  g_cbuf.hash = h | 1;
}

// --- register writes -----------------------------------------------------------------

void AdWrite(uint32_t a, uint64_t v) {
  switch (a) {
    case kRegTex0:
    case kRegTex0 + 1:
      g_reg[a] = v;
      ClutLoad(v);
      return;
    case kRegTex2:
    case kRegTex2 + 1: {
      // TEX2 sets the CLUT fields of its context's TEX0 (PSM, CBP, CPSM, CSM, CSA, CLD).
      uint64_t& tex0 = g_reg[a - 0x10];
      tex0 = (v & 0xFFFFFFE003F00000) | (tex0 & 0x1FFC0FFFFF);
      g_reg[a] = v;
      ClutLoad(tex0);
      return;
    }
    case kRegPrivate:
      if ((v >> 32) == kArtMarker) {
        const uint32_t n = static_cast<uint32_t>(v & 0xFF);
        if ((v >> 9) & 1) {
          mrvui::ArtSnapshotTex(0x5B000000 + n, g_reg[kRegTex0], g_mem.Data());
        } else {
          mrvui::ArtSnapshot(n);
        }
        return;
      }
      g_reg[a] = v;
      return;
    default:
      g_reg[a] = v;
      if (a == kRegTrxdir) StartTransfer(v);
      return;
  }
}

// The tracker's side of the shared GIF parser.
struct Tracker {
  bool Tag(const gif::Tag& tag) {
    if (tag.pre && tag.flg == gif::kFlgPacked) g_reg[kRegPrim] = tag.prim;
    if (tag.flg >= gif::kFlgImage) return true;
    // Data of tags that write nothing the tracker follows is only counted.
    for (uint32_t i = 0; i < tag.nreg; ++i) {
      const uint32_t d = static_cast<uint32_t>(tag.regs >> (4 * i)) & 0xF;
      if (d == kRegPrim || d == kRegTex0 || d == kRegTex0 + 1 || d == kRegClamp || d == kRegClamp + 1) return true;
      if (d == gif::kDescAd && tag.flg == gif::kFlgPacked) return true;
    }
    return false;
  }
  void Packed(uint32_t d, uint64_t lo, uint64_t hi) {
    XferFlush();
    switch (d) {
      case gif::kDescPrim:
        g_reg[kRegPrim] = lo & 0x7FF;
        break;
      case kRegTex0:
      case kRegTex0 + 1:
        g_reg[d] = lo;
        ClutLoad(lo);
        break;
      case kRegClamp:
      case kRegClamp + 1:
        g_reg[d] = lo;
        break;
      case gif::kDescAd:
        AdWrite(static_cast<uint32_t>(hi & 0xFF), lo);
        break;
      default:
        break;
    }
  }
  void Reglist(uint32_t d, uint64_t v) {
    XferFlush();
    g_reg[d] = v;
    if (d == kRegTex0 || d == kRegTex0 + 1) ClutLoad(v);
  }
  void Image(const uint8_t* q, uint32_t n) { XferImage(q, n); }
};

}  // namespace

// --- pages ---------------------------------------------------------------------------

PageSpan PageRange(uint32_t bp, uint32_t bw, uint32_t psm, uint32_t width, uint32_t height) {
  uint32_t pw = 64, ph = 32;
  switch (psm) {
    case gs::kPsmCt16: case gs::kPsmCt16S: case gs::kPsmZ16: case gs::kPsmZ16S: ph = 64; break;
    case gs::kPsmT8: pw = 128; ph = 64; break;
    case gs::kPsmT4: pw = 128; ph = 128; break;
    default: break;
  }
  const uint64_t per_row = std::max<uint64_t>(1, (uint64_t{bw} * 64) / pw);
  // Columns past the buffer width land on the pages that follow the row's last page.
  const uint64_t row_pages = (uint64_t{width} + pw - 1) / pw;
  const uint64_t beyond = row_pages > per_row ? row_pages - per_row : 0;
  const uint64_t count = ((uint64_t{height} + ph - 1) / ph + 1) * per_row + 1 + beyond;
  return {bp >> 5, static_cast<uint32_t>(std::min<uint64_t>(count, kMirrorPages))};
}

PageSpan TexturePages(uint64_t tex0) {
  const uint32_t tbw = Bits(tex0, 14, 6);
  return PageRange(Bits(tex0, 0, 14), tbw ? tbw : 1, Bits(tex0, 20, 6), 1u << std::min(Bits(tex0, 26, 4), 10u),
                   1u << std::min(Bits(tex0, 30, 4), 10u));
}

uint64_t PageHash(uint32_t page) {
  static bool valid[kMirrorPages];
  static uint32_t at[kMirrorPages];
  static uint64_t hash[kMirrorPages];
  page &= kMirrorPages - 1;
  Settle();
  if (valid[page] && at[page] == g_page_gen[page]) return hash[page];
  uint64_t lane[4] = {0x14650FB0739D0383, 0x9E3779B97F4A7C15, 0xC2B2AE3D27D4EB4F, 0x165667B19E3779F9};
  const uint8_t* p = g_mem.Data() + size_t{page} * gs::kPageBytes;
  for (uint32_t k = 0; k < gs::kPageBytes / 8; k += 4) {
    for (uint32_t i = 0; i < 4; ++i) lane[i] = (lane[i] ^ gif::LoadU64(p + 8 * (k + i))) * kFnvPrime;
  }
  uint64_t h = 0;
  for (uint64_t l : lane) h = (h ^ (l + (h << 6) + (h >> 2))) * kFnvPrime;
  hash[page] = h;
  valid[page] = true;
  at[page] = g_page_gen[page];
  return h;
}

uint32_t MirrorGen() {
  Settle();
  return g_upload_gen;
}

const uint8_t* MirrorData() {
  XferFlush();
  return g_mem.Data();
}

uint32_t PageGen(uint32_t page) {
  Settle();
  return g_page_gen[page & (kMirrorPages - 1)];
}

uint32_t TextureGen(uint64_t tex0) {
  const PageSpan s = TexturePages(tex0);
  const uint32_t clut = Bits(tex0, 37, 14) >> 5;
  uint32_t g = std::max(PageGen(clut), PageGen(clut + 1));
  for (uint32_t i = 0; i < s.count; ++i) g = std::max(g, PageGen(s.first + i));
  return g;
}

uint32_t TextureGenMin(uint64_t tex0) {
  const PageSpan s = TexturePages(tex0);
  uint32_t g = 0xFFFFFFFF;
  for (uint32_t i = 0; i < s.count; ++i) g = std::min(g, PageGen(s.first + i));
  return g;
}

uint64_t TextureHash(uint64_t tex0) {
  const PageSpan s = TexturePages(tex0);
  uint64_t h = kHashSeed;
  for (uint32_t i = 0; i < s.count; ++i) h = (h ^ PageHash(s.first + i)) * kFnvPrime;
  return h;
}

uint64_t ClutHash() { return g_cbuf.hash; }

// --- parsing -------------------------------------------------------------------------

void GifQword(gif::PathState& path, const uint8_t* qword) {
  Tracker t;
  gif::Step(path, qword, t);
}

uint32_t ImageRun(gif::PathState& path, const uint8_t* qwords, uint32_t n) {
  if (!path.InImage() || path.left < n) return 0;
  path.left -= n;
  Tracker t;
  t.Image(qwords, n);
  return n;
}

gif::PathState& PathParse(uint32_t path) { return g_path[path & 3].st; }

void SeedPaths(const gif::GifPath* paths) { std::copy(paths, paths + 4, g_path); }

void Track(uint32_t path, const uint8_t* data, uint32_t bytes) {
  Tracker t;
  gif::WalkTransfer(g_path[path & 3], data, bytes, t);
  XferFlush();
}

void XferFlush() {
  Xfer& t = g_xfer;
  if (t.packed) {
    FlushBand();
    return;
  }
  if (t.count == 0) return;
  const uint32_t x = (t.dsax + t.run_x) & 0x7FF;
  const uint32_t y = (t.dsay + t.run_y) & 0x7FF;
  // Transfer coordinates wrap at 2048: the part past the edge continues at x 0.
  const uint32_t first = std::min(t.count, 2048 - x);
  g_mem.WriteRun(t.dbp, t.dbw, x, y, t.dpsm, t.run, first);
  if (first < t.count) g_mem.WriteRun(t.dbp, t.dbw, 0, y, t.dpsm, t.run + first, t.count - first);
  t.count = 0;
  t.unstamped = true;
}

bool XferActive() { return g_xfer.active; }

const gs::Memory& Mirror() { return g_mem; }

uint64_t Reg(uint32_t address) { return g_reg[address & 0xFF]; }

const uint16_t* ClutBuffer() { return g_cbuf.entries; }

void SeedMirror(const uint8_t* vram) {
  XferFlush();
  std::memcpy(g_mem.Data(), vram, kGsMemoryBytes);
  g_upload_gen += 1;
  std::fill(std::begin(g_page_gen), std::end(g_page_gen), g_upload_gen);
  g_xfer.unstamped = false;
}

}  // namespace mrvnative
