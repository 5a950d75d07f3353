// Decoded game text in which the game's pad-button symbols (U+00D7 south, U+25CB east,
// U+25A1 west, U+25B3 north) become button glyphs. The dialog lines and the game menus
// draw their text with it.
#pragma once
#include <imgui.h>

#include <cstddef>
#include <cstdint>

namespace mrvui {

// Draws UTF-8 text with its top at y from x, the runs between buttons as halo text;
// returns the width drawn.
float RichText(ImDrawList* list, ImFont* font, float size, float x, float y, uint32_t colour, const char* text,
               float a);
// The width RichText would draw: the runs' widths and, per button, its glyph's width and
// 0.16 size (size in all for a round glyph).
float RichTextWidth(ImFont* font, float size, const char* text);

// The first button token at or after pos: its start, *len its length in bytes and *button
// its glyph; without one *len is 0 and the text's end is returned.
size_t NextButton(const char* text, size_t pos, size_t* len, int* button);

}  // namespace mrvui
