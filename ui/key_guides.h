// The game's key-guide windows redrawn from a key-guide snapshot: button glyphs (clickable
// with the mouse), panels fitted to their words, texts, numbers, labels, sprites, lines and
// textured quads. Tables 1 to 3 are drawn by KgDraw; the battle HUD draws table 0 itself
// with the same tables of accents, glyph buttons and pad bits.
#pragma once
#include <imgui.h>

#include <cstdint>

#include "ui/draw_fill.h"
#include "ui/gpu_ui_blocks.h"

namespace mrvui {

// Panel accents by index (clamped to 0..2): blue, pink, green.
extern const uint32_t kAccent[3];
// Key-guide buttons 1..4 (square, triangle, cross, circle): their glyph button and PS2 pad bit.
extern const int kPos[4];
extern const int kBtnMask[4];

// The animation key of key-guide table t.
constexpr uint64_t KeyGuideKey(int table) { return 0x4B47000000000000 + (static_cast<uint64_t>(table) << 32); }

// Draws a key-guide table snapshot (x, y, w, h: the game picture). The snapshot is not changed.
// With a fill budget, rows are drawn only while it lasts (the rows left are counted in it).
void KgDraw(ImDrawList* list, ImFont* font, float x, float y, float w, float h, const GpuUiKeyGuide& table,
            uint64_t key, FillBudget* fill = nullptr);

// What the key-guide tables 1 to 3 of one frame may fill together: kGuideFill times the UI
// area (every row may cover the whole window).
constexpr int kGuideFill = 8;

}  // namespace mrvui
