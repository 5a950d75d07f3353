// UI art: the game's own 2D art as textures of the menu renderer, for the rebuilt UI's draw
// lists. Art comes from texture sets and images the game sends, from snapshots of GS memory
// the game asks for, and from the game's live GS memory; PNG files in the user's art folder
// override named pieces. Main thread only (inside the menu frame), except the upscales.
//
// The host's calls (ArtInit, ArtTexset, ArtImageSet) are in ui/mrvui.h, the GIF tracker's
// (ArtSnapshot, ArtSnapshotTex) in native/ui_art_calls.h.
#pragma once
#include <imgui.h>

#include <cstdint>

namespace mrvui {

// Set ids: texture sets are any id the game picks but these; snapshots of the whole art area
// are kSnapshotSets + n, of one texture kSnapshotTexSets + n, n below kSnapshotNumbers (the
// marker's low byte); set 0 is the live GS memory.
constexpr uint32_t kLiveSet = 0;
constexpr uint32_t kSnapshotSets = 0x5A000000;
constexpr uint32_t kSnapshotTexSets = 0x5B000000;
constexpr uint32_t kSnapshotNumbers = 256;

// Texture id of a game texture (0 when there is none); *width, *height: its decoded size.
uint64_t ArtTexture(uint64_t tex0, uint64_t texa, uint32_t* width, uint32_t* height, uint32_t set);
// Draws texels (u, v, w, h) of a game texture into the screen rectangle p_min..p_max.
// colour is a PS2 vertex colour (0x80 = full); the draw alpha is also scaled by alpha and,
// with dim, by 3/4.
void ArtSprite(ImDrawList* list, uint64_t tex0, uint64_t texa, float u, float v, float w, float h, ImVec2 p_min,
               ImVec2 p_max, uint32_t colour, float alpha, bool dim, uint32_t set);
// Texture id of an image the game sent (upscaled 4x), 0 while there is none yet.
uint64_t ArtImage(uint32_t id);
// Texture id of the override PNG of that name, 0 when there is none; *width, *height its
// size (0 without one).
uint64_t ArtOverride(const char* name, uint32_t* width, uint32_t* height);
// Once per UI frame, before the UI is drawn: finished upscales are uploaded.
void ArtFrame();

}  // namespace mrvui

namespace mrvui::test {

// Back to the start state: no sets, images, cache entries or overrides (running upscales are
// dropped).
void ArtReset();
// The 4 MiB memory of a set, null when the set does not exist.
const uint8_t* ArtSetMemory(uint32_t set);
// Image and snapshot upscales not yet collected by ArtFrame.
int ArtUpscalesPending();
// Textures decoded since the last ArtFrame.
uint32_t ArtDecodes();
// Bytes each cache holds as its budget counts them, and the budgets (for the sets: what they
// can hold at most).
struct ArtHeld {
  uint64_t sets, texture_snapshots, textures, images, image_sources;
};
ArtHeld ArtHeldBytes();
ArtHeld ArtBudgets();
// The same rules at a smaller scale: every byte budget and pixel limit of what the game can
// make the art hold and read divided by 2^shift (0: as mrv-gpu runs), then ArtReset. What an
// input must send to reach the budgets shrinks with them.
void ArtScaleLimits(uint32_t shift);

}  // namespace mrvui::test
