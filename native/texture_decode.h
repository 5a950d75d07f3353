// GS memory to RGBA8 on the CPU: textures in every pixel-storage format with the GS's
// alpha expansion, and displayed frame buffers with their depth buffers.
//
// Decoded pixels are little-endian RGBA8 (red in bits 0-7, alpha in bits 24-31) with the
// GS's alpha: 0x80 is opaque. Every read stays inside the 4 MiB image: addresses wrap and
// each read is no wider than the unit its format stores at that address.
#pragma once
#include <cstdint>
#include <vector>

namespace mrvnative {

constexpr uint32_t kGsMemoryBytes = 0x400000;

// A displayed buffer and its depth buffer.
struct Region {
  uint32_t fbp = 0;     // FRAME.FBP, in 8 KiB pages
  uint32_t fbw = 1;     // FRAME.FBW, 1 when 0
  uint32_t psm = 0;     // FRAME.PSM
  uint32_t zbp = 0;     // ZBUF.ZBP, in pages
  uint32_t zpsm = 0;    // ZBUF.PSM bits 0-3: the depth format id is 48 + zpsm
  uint32_t width = 0;   // min(fbw * 64, SCISSOR.SCAX1 + 1)
  uint32_t height = 0;  // SCISSOR.SCAY1 + 1
  float offx = 0;       // XYOFFSET.OFX / 16
  float offy = 0;       // XYOFFSET.OFY / 16
  float zscale = 0;     // 2^-32 for Z32, 2^-24 for Z24, 2^-16 otherwise
  uint32_t margin = 0;  // side margin in 1x pixels of a widened picture
};

// The texture tex0 describes, 1 << min(TW, 10) by 1 << min(TH, 10) pixels. clut is the
// emulated CLUT buffer (512 entries) or null: the palette is then read from memory at CBP.
std::vector<uint32_t> DecodeTexture(const uint8_t* memory, uint64_t tex0, uint64_t texa,
                                    uint32_t* width, uint32_t* height, const uint16_t* clut);

// count CLUT words (256 or 16) at cbp in the CSM1 arrangement, each the pixel value of
// cpsm (16-bit formats give their halfword).
void ReadClutWords(const uint8_t* memory, uint32_t cbp, uint32_t cpsm, uint32_t count,
                   uint32_t* words);

// The region's colour plane (RGBA8) followed by its depth plane (raw GS depth): out holds
// 2 * width * height words afterwards.
void DecodeGs(const uint8_t* memory, const Region& region, std::vector<uint32_t>& out);

// Rows [y0, y1) of a frame's colour (fbp in pages, width fbw, format psm), width pixels a
// row, into out (row y0 first), as DecodeGs gives them. False, with nothing written, for a
// format other than PSMCT32, 24, 16 and 16S.
bool DecodeFrameRows(const uint8_t* memory, uint32_t fbp, uint32_t fbw, uint32_t psm, uint32_t width, uint32_t y0,
                     uint32_t y1, uint32_t* out);
// The same for a depth buffer (zbp in pages, format zpsm & 15 | 0x30): false for a format
// other than Z32, Z24, Z16 and Z16S.
bool DecodeDepthRows(const uint8_t* memory, uint32_t zbp, uint32_t fbw, uint32_t zpsm, uint32_t width, uint32_t y0,
                     uint32_t y1, uint32_t* out);

// A 16-bit GS colour as RGBA8: each 5-bit channel shifted up by 3.
constexpr uint32_t Rgb555(uint32_t v) {
  return ((v & 0x1F) << 3) | (((v >> 5) & 0x1F) << 11) | (((v >> 10) & 0x1F) << 19);
}

}  // namespace mrvnative
