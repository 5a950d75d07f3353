// mrvnative, the native renderer: it follows the GIF traffic into a mirror of GS memory,
// captures the game's native draw batches with their GS context and decoded textures, and
// redraws the displayed frame buffer's batches at an internal scale over the exact GS
// picture. Everything runs on the main thread, except the row workers of ParallelRows.
#pragma once
#include <cstdint>
#include <type_traits>
#include <vector>

#include "native/native_records.h"
#include "native/texture_decode.h"
#include "platform/os/log.h"
#include "platform/vulkan/image.h"

namespace Vulkan {
class Device;
}
namespace ParallelGS {
class GSInterface;
}

namespace mrvnative {

// --- switch and settings ---------------------------------------------------------------

// Keeps the device, reads the scale and, when renderer.native is on, sets up the resources
// and turns the renderer on. Returns the set-up result (false when off).
bool Init(Vulkan::Device* device);
// Re-reads renderer.native and renderer.native_scale after a settings change and switches
// the renderer on (seeding the mirror from the GS) or off.
void Apply(ParallelGS::GSInterface& gs);
bool On();
// The internal scale, 1 to 8.
int Scale();

// --- GIF traffic and the GS memory mirror -------------------------------------------------

// One GIF packet while the renderer is on: tracked, and forwarded to the main GS.
void Gif(uint32_t path, const uint8_t* data, uint32_t bytes, ParallelGS::GSInterface& gs);
// One GIF packet that the caller sends to the GS itself: only tracked.
void Track(uint32_t path, const uint8_t* data, uint32_t bytes);
// Generation of the last host-to-local transfer.
uint32_t MirrorGen();
// The 4 MiB mirror, with the pending transfer written; valid for the process lifetime.
const uint8_t* MirrorData();
// Generation last stamped on a page (page & 511).
uint32_t PageGen(uint32_t page);
// Largest generation over a texture's pages and its two CLUT pages; smallest over its pages.
uint32_t TextureGen(uint64_t tex0);
uint32_t TextureGenMin(uint64_t tex0);
// A hash over the content of the texture's pages.
uint64_t TextureHash(uint64_t tex0);
// Hash of the emulated CLUT buffer.
uint64_t ClutHash();

// --- decode ------------------------------------------------------------------------------

// A texture from the mirror, with the emulated CLUT buffer as its palette.
std::vector<uint32_t> DecodeMirrorTexture(uint64_t tex0, uint64_t texa, uint32_t* width, uint32_t* height);
// A texture from a 4 MiB GS memory image, the palette read from memory at CBP.
std::vector<uint32_t> DecodeVramTexture(const uint8_t* memory, uint64_t tex0, uint64_t texa, uint32_t* width,
                                        uint32_t* height);

using RowFunction = void (*)(void* ctx, uint32_t first, uint32_t end);
void ParallelRowsCall(uint32_t rows, RowFunction fn, void* ctx);
// Runs f(first, end) over disjoint runs covering rows 0 .. rows - 1: fewer than 64 rows in one
// call on the caller, else runs of a sixteenth of the rows that the caller and three pool
// threads take one after another. A call from inside a row function runs on its caller. f
// must only write its own rows.
template <class F>
void ParallelRows(uint32_t rows, F&& f) {
  using Fn = std::remove_reference_t<F>;
  ParallelRowsCall(
      rows, [](void* ctx, uint32_t first, uint32_t end) { (*static_cast<Fn*>(ctx))(first, end); },
      const_cast<void*>(static_cast<const void*>(&f)));
}

// --- native batches ----------------------------------------------------------------------

// One NativeBatch message (kind, its argument, the payload).
void Batch(uint32_t kind, uint32_t count, const uint8_t* data, uint32_t bytes);
// The records of the frame buffer the GS displays, and its FBP.
std::vector<const Stored*> DisplayList(ParallelGS::GSInterface& gs, uint32_t* fbp);
// The FBP of the frame buffer the GS displays.
uint32_t DisplayedFbp(ParallelGS::GSInterface& gs);

// --- per vsync ---------------------------------------------------------------------------

// The native frame: effect replay and skinned-character bookkeeping, the live composite.
void Vsync(uint32_t vsync, ParallelGS::GSInterface& gs, bool live);
// The live composite (an empty handle when there is none) with its 1x width and height and
// its side margin in 1x pixels; any pointer may be null.
const Vulkan::ImageHandle* LiveImage(uint32_t* width, uint32_t* height, uint32_t* margin);

// One line "[native] " + text to standard error.
constexpr const char* kLogPrefix = "[native] ";
void Log(const char* fmt, ...) MRV_PRINTF(1, 2);

}  // namespace mrvnative
