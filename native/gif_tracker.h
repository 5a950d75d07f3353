// The GIF tracker: follows the game's GIF traffic into a 4 MiB mirror of GS local memory
// (host-to-local transfers), a shadow of the registers the native capture reads, and an
// emulated CLUT buffer. Every 8 KiB page carries the generation of the last transfer that
// may have touched it, and a content hash on demand, so that consumers tell cheaply
// whether a texture changed. Main thread only.
//
// The public entry points (Track, Gif, MirrorGen, MirrorData, PageGen, TextureGen,
// TextureGenMin, TextureHash, ClutHash) are declared in native/mrvnative.h; this header
// holds what the rest of the native renderer uses.
#pragma once
#include <cstdint>

#include "native/gif_parser.h"
#include "native/gs_memory.h"

namespace mrvnative {

constexpr uint32_t kMirrorPages = 512;
constexpr uint32_t kClutEntries = 512;

// GS register addresses the tracker and the capture read from the shadow.
constexpr uint32_t kRegPrim = 0x00;
constexpr uint32_t kRegTex0 = 0x06;    // + context
constexpr uint32_t kRegClamp = 0x08;   // + context
constexpr uint32_t kRegTex1 = 0x14;    // + context
constexpr uint32_t kRegTex2 = 0x16;    // + context
constexpr uint32_t kRegXyoffset = 0x18;
constexpr uint32_t kRegPrmodecont = 0x1A;
constexpr uint32_t kRegPrmode = 0x1B;
constexpr uint32_t kRegTexa = 0x3B;
constexpr uint32_t kRegFogcol = 0x3D;
constexpr uint32_t kRegPrivate = 0x3F;  // unused by the GS: carries the art snapshot marker
constexpr uint32_t kRegScissor = 0x40;
constexpr uint32_t kRegAlpha = 0x42;
constexpr uint32_t kRegTest = 0x47;
constexpr uint32_t kRegFrame = 0x4C;
constexpr uint32_t kRegZbuf = 0x4E;
constexpr uint32_t kRegBitbltbuf = 0x50;
constexpr uint32_t kRegTrxpos = 0x51;
constexpr uint32_t kRegTrxreg = 0x52;
constexpr uint32_t kRegTrxdir = 0x53;

// The pages a buffer's pixels [0, width) x [0, height) may touch: pages (first + i) & 511
// for i < count. One page row and one page more than the rectangle needs, for a start
// that is not page-aligned; columns past the buffer width are covered too.
struct PageSpan {
  uint32_t first;
  uint32_t count;
};
PageSpan PageRange(uint32_t bp, uint32_t bw, uint32_t psm, uint32_t width, uint32_t height);
// The pages of the texture that tex0 describes.
PageSpan TexturePages(uint64_t tex0);

// One qword of a path, as the effect walker hands it over (tag or data).
void GifQword(ps2host::gif::PathState& path, const uint8_t* qword);
// A run of n IMAGE qwords of a path: taken whole (returns n) or not at all (returns 0).
uint32_t ImageRun(ps2host::gif::PathState& path, const uint8_t* qwords, uint32_t n);
ps2host::gif::PathState& PathParse(uint32_t path);
// Replaces the four paths' state (a tracker that starts following a stream in the middle
// takes the GS's); Track joins the bytes held to the path's next packet, as the GS does.
void SeedPaths(const ps2host::gif::GifPath* paths);

// Writes the pending row run of the current transfer into the mirror.
void XferFlush();
bool XferActive();

// The mirror without flushing the pending run (MirrorData flushes).
const ps2host::gs::Memory& Mirror();
// Content hash of one 8 KiB page, cached per page generation.
uint64_t PageHash(uint32_t page);
uint64_t Reg(uint32_t address);
// The emulated CLUT buffer: 512 entries, a 32-bit entry i as its low half at i and its
// high half at 256 + i.
const uint16_t* ClutBuffer();

// Replaces the mirror by a copy of GS memory and stamps every page with a new generation.
void SeedMirror(const uint8_t* vram);

}  // namespace mrvnative
