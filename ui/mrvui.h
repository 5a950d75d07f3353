// The rebuilt game UI as the renderer host and the menu frame call it: binding the UI
// blocks of the mapping, the UI art messages, and the per-frame queries and draws.
#pragma once
#include <cstdint>

namespace ParallelGS {
class GSInterface;
}

namespace mrvui {

// Keeps the GS for live-memory reads of the art.
void ArtInit(ParallelGS::GSInterface* gs);
// Bind the UI state blocks, the game menu block and the pointer record of the mapping.
void Init(void* shm);
void MenuInit(void* shm);
void PointerInit(void* shm);
// A texture set (message type 8) and an image (message type 9).
void ArtTexset(uint32_t set, uint32_t count, const void* data, uint32_t bytes);
void ArtImageSet(uint32_t id, uint32_t width, uint32_t height, const void* rgba, uint32_t bytes);

// Per menu frame, given the game's vsync: snapshot the blocks and tell whether the dialog
// box, or anything of the battle HUD, is to be drawn this frame.
bool DialogActive(uint32_t vsync);
bool BattleActive(uint32_t vsync);

}  // namespace mrvui
