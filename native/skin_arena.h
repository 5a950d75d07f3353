// The GPU memory of the skinned draws: the arena (vertices, indices and uniform blocks,
// written through a staging copy) and the palette ring. Positions and palette ids are
// 64-bit counters that only grow; the buffer offset of an arena position is the position
// modulo 2^28, the slot of a palette id its low 14 bits.
#pragma once
#include <cstddef>
#include <cstdint>

namespace mrvskin {

// Where the palette ring and the arena are mapped for writing (null: nothing is written).
void MapRings(uint8_t* palettes, uint8_t* arena);

// --- palettes ----------------------------------------------------------------------------

// The id of the newest palette (0 before the first).
uint64_t PaletteCounter();
// A palette message (kGpuSkinPaletteBytes): the next id, written into its slot unless a
// replay pass still in flight may read the palette the slot holds.
void Palette(const uint8_t* data);
// A draw of palette id may be bound: a palette arrived with that id, its slot still holds
// it and fewer than kPaletteLive palettes came after it.
bool PaletteLive(uint64_t id);
// Index of the slot's first vec4 in the palette buffer.
inline uint32_t PaletteBase(uint64_t id) { return static_cast<uint32_t>(id & 0x3FFF) * 230; }

// --- arena -------------------------------------------------------------------------------

// Where a block of bytes goes at or after position head: aligned up to align, or at the
// start of the next 2^28 window when it would end beyond the current one.
uint64_t Place(uint64_t head, uint64_t bytes, uint64_t align);
struct Placement {
  uint64_t vertices, indices, uniform;
};
// Reserves a draw's vertices, indices and uniform block at the head and advances it; false
// (the head stays) when the space still holds arena data a replay pass in flight reads.
bool Reserve(uint64_t vertex_bytes, uint64_t index_bytes, Placement* out);
uint64_t ArenaHead();
// Arena data at position was not overwritten since it was staged.
bool ArenaLive(uint64_t position);
// Where to write bytes that go to the arena at position; reaches the arena at the next
// FlushStage (Begin). Valid until the next Stage call.
uint8_t* Stage(uint64_t position, uint64_t bytes);
// Copies the staged bytes into the arena and empties the staging copy.
void FlushStage();
// Bytes waiting in the staging copy, and the number of spans they form.
uint64_t StagedBytes();
size_t StagedSpans();

// --- passes in flight ----------------------------------------------------------------------

// A replay pass starts (Begin) / binds palette id (and its previous id) for reading / binds
// the arena data from position on.
void PassBegin();
void PassReads(uint64_t id);
void PassReadsArena(uint64_t position);
// A vsync (the number its message carries, for the log): passes begun kVsyncsInFlight of
// the renderer's vsyncs ago, whatever numbers those carried, are done on the GPU.
void PassVsync(uint32_t vsync);

}  // namespace mrvskin
