// Builds GIF packets for the native renderer's tests: tags, A+D writes, transfers.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "native/gif_parser.h"

namespace nativetest {

namespace gif = ps2host::gif;

struct Packet {
  std::vector<uint8_t> bytes;

  Packet& Q(uint64_t lo, uint64_t hi) {
    const size_t at = bytes.size();
    bytes.resize(at + 16);
    std::memcpy(bytes.data() + at, &lo, 8);
    std::memcpy(bytes.data() + at + 8, &hi, 8);
    return *this;
  }
  Packet& Tag(uint32_t nloop, uint32_t flg, uint32_t nreg, uint64_t regs, bool pre = false, uint32_t prim = 0) {
    return Q(gif::TagLo(nloop, false, flg, nreg, pre, prim), regs);
  }
  // A PACKED tag of one A+D write per loop, then the writes.
  Packet& Ad(std::initializer_list<std::pair<uint32_t, uint64_t>> writes) {
    Tag(static_cast<uint32_t>(writes.size()), gif::kFlgPacked, 1, gif::kDescAd);
    for (const auto& [reg, value] : writes) Q(value, reg);
    return *this;
  }
  // IMAGE data, padded with zeros to whole qwords; a tag for every 32767 qwords (NLOOP's
  // largest value).
  Packet& Image(const void* data, size_t size) {
    const size_t qwords = (size + 15) / 16;
    const auto* src = static_cast<const uint8_t*>(data);
    for (size_t done = 0; done < qwords;) {
      const size_t n = std::min<size_t>(qwords - done, 0x7FFF);
      Tag(static_cast<uint32_t>(n), gif::kFlgImage, 0, 0);
      const size_t at = bytes.size();
      bytes.resize(at + n * 16, 0);
      const size_t from = done * 16;
      std::memcpy(bytes.data() + at, src + from, std::min(size - from, n * 16));
      done += n;
    }
    return *this;
  }
  // The register set-up of a host-to-local transfer (BITBLTBUF, TRXPOS, TRXREG, TRXDIR).
  Packet& Transfer(uint32_t dbp, uint32_t dbw, uint32_t dpsm, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                   uint32_t xdir = 0) {
    return Ad({{0x50, uint64_t{dbp} << 32 | uint64_t{dbw} << 48 | uint64_t{dpsm} << 56},
               {0x51, uint64_t{x} << 32 | uint64_t{y} << 48},
               {0x52, uint64_t{w} | uint64_t{h} << 32},
               {0x53, xdir}});
  }
};

// TEX0 from its fields.
constexpr uint64_t Tex0(uint32_t tbp, uint32_t tbw, uint32_t psm, uint32_t tw, uint32_t th, uint32_t cbp = 0,
                        uint32_t cpsm = 0, uint32_t csa = 0, uint32_t cld = 0) {
  return uint64_t{tbp} | uint64_t{tbw} << 14 | uint64_t{psm} << 20 | uint64_t{tw} << 26 | uint64_t{th} << 30 |
         uint64_t{cbp} << 37 | uint64_t{cpsm} << 51 | uint64_t{csa} << 56 | uint64_t{cld} << 61;
}

// Packs pixel values of a format the way a transfer carries them.
inline std::vector<uint8_t> PackPixels(uint32_t psm, const std::vector<uint32_t>& px) {
  std::vector<uint8_t> out;
  switch (psm) {
    case 0: case 48:
      for (uint32_t v : px) for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
      break;
    case 1: case 49:
      for (uint32_t v : px) for (int k = 0; k < 3; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
      break;
    case 19: case 27:
      for (uint32_t v : px) out.push_back(static_cast<uint8_t>(v));
      break;
    case 20: case 36: case 44:
      for (size_t i = 0; i < px.size(); i += 2) {
        const uint32_t hi = i + 1 < px.size() ? px[i + 1] : 0;
        out.push_back(static_cast<uint8_t>((px[i] & 0xF) | (hi & 0xF) << 4));
      }
      break;
    default:
      for (uint32_t v : px) for (int k = 0; k < 2; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
      break;
  }
  return out;
}

// The bits a transfer carries per pixel of a format.
constexpr uint32_t PixelMask(uint32_t psm) {
  switch (psm) {
    case 0: case 48: return 0xFFFFFFFF;
    case 1: case 49: return 0xFFFFFF;
    case 19: case 27: return 0xFF;
    case 20: case 36: case 44: return 0xF;
    default: return 0xFFFF;
  }
}

// A whole transfer of w x h pixels: set-up and image data.
inline Packet Upload(uint32_t dbp, uint32_t dbw, uint32_t psm, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                     const std::vector<uint32_t>& px) {
  Packet p;
  p.Transfer(dbp, dbw, psm, x, y, w, h);
  const std::vector<uint8_t> data = PackPixels(psm, px);
  p.Image(data.data(), data.size());
  return p;
}

// Deterministic pseudo-random words.
struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15 + 1) {}
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<uint32_t>(s >> 11);
  }
};

}  // namespace nativetest
