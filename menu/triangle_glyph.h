// U+25B3 (WHITE UP-POINTING TRIANGLE), the PlayStation triangle of the key tags, for fonts
// that have none: drawn into the font atlas as an outline as tall as the face's capitals,
// with the stroke of its stems, standing on the baseline with the face's side bearings.
#pragma once
#include <imgui.h>

#include <cstddef>

namespace mrvmenu {

constexpr ImWchar kTriangleCodepoint = 0x25B3;

struct TriangleGlyph {
  int rect = -1;         // the atlas' custom rectangle, -1 when the face draws its own
  ImFont* font = nullptr;
  float cap = 0;         // height of the capitals, in pixels
  float stroke = 0;      // width of the stems, in pixels
};

// Before the atlas is built: reserves the glyph for `font`, added from the TrueType data
// `ttf` at `px` pixels, unless the face has its own.
TriangleGlyph ReserveTriangle(ImFontAtlas* atlas, ImFont* font, const unsigned char* ttf, size_t size, float px);
// After the atlas is built (before its texture is read): draws the glyph into the alpha
// texture and stands it on the font's baseline.
void DrawTriangle(ImFontAtlas* atlas, const TriangleGlyph& glyph);

}  // namespace mrvmenu
