// The game's writes of the UI state blocks that the rebuilt UI reads: as the game does it,
// the sequence word odd while the block's bytes change.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ui/gpu_ui_blocks.h"

namespace mrvgame {

class GameSession;

// Writes bytes [4, bytes) of block (its words after the sequence word) at offset of the
// mapping at base, under the sequence word there.
void WriteUiBlock(uint8_t* base, uint64_t offset, const void* block, size_t bytes);
void WriteUiBlock(GameSession& game, uint64_t offset, const void* block, size_t bytes);
// A key-guide table: its header and its rows in use.
void WriteKeyGuide(uint8_t* base, int table, const GpuUiKeyGuide& guide);
void WriteKeyGuide(GameSession& game, int table, const GpuUiKeyGuide& guide);

}  // namespace mrvgame
