// The widget kit of the rebuilt game UI: panels and row backgrounds, outlined text, small
// capitals, centring on the capital height, and pad-button glyphs (prompt icons when the
// player has an icon set, else drawn). Everything draws into the ImGui draw list it is
// given, on the main thread inside the menu frame; s is window pixels per game unit
// (normally LayoutK) and a the element's opacity.
#pragma once
#include <imgui.h>

#include <algorithm>
#include <cstdint>

namespace mrvui {

// Colours are ImGui words (0xAABBGGRR). An alpha "x a" is a byte alpha times the opacity,
// truncated and kept to 0..255; c01 clamps an opacity to 0..1.
constexpr float C01(float v) { return std::clamp(v, 0.0f, 1.0f); }
constexpr uint32_t AlphaByte(float v) { return v <= 0 ? 0u : v >= 255 ? 255u : static_cast<uint32_t>(v); }
constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }
// rgb (0xBBGGRR) with an alpha byte.
constexpr uint32_t WithAlpha(uint32_t rgb, uint32_t a) { return (rgb & 0xFFFFFF) | a << 24; }

// A PS2 colour (0x80 = full intensity) as an ImGui colour: red, green and blue doubled,
// the alpha doubled and scaled by a; each kept to 255.
constexpr uint32_t Ps2(uint32_t c, float a) {
  const auto twice = [](uint32_t v) { return v >= 128 ? 255u : 2 * v; };
  return Rgba(twice(c & 0xFF), twice((c >> 8) & 0xFF), twice((c >> 16) & 0xFF), AlphaByte(twice(c >> 24) * a));
}

// Colours the rebuilt UI shares (0xBBGGRR).
constexpr uint32_t kMainText = Rgba(232, 238, 252, 0);
constexpr uint32_t kGuideText = Rgba(236, 240, 232, 0);
constexpr uint32_t kSecondaryText = Rgba(150, 162, 205, 0);
constexpr uint32_t kDimText = Rgba(100, 106, 140, 0);
constexpr uint32_t kFrameLine = Rgba(150, 180, 235, 0);
constexpr uint32_t kCyan = Rgba(118, 214, 255, 0);
constexpr uint32_t kWarning = Rgba(244, 196, 98, 0);

// Face buttons of the glyphs: 0 south, 1 east, 2 west, 3 north (the prompt kinds).
constexpr int kButtonSouth = 0, kButtonEast = 1, kButtonWest = 2, kButtonNorth = 3;
// Corner brackets of a panel.
constexpr int kCornerTopLeft = 1, kCornerTopRight = 2, kCornerBottomLeft = 4, kCornerBottomRight = 8;
constexpr int kAllCorners = 15;

// A panel: a dark gradient with hatching, a gloss band, a border and corner brackets; a
// non-zero tint is laid over it. Panels above opacity 0.2 block the pointer.
void Panel(ImDrawList* list, ImVec2 min, ImVec2 max, float s, float a, bool accent, uint32_t tint, int corners);
// The background of a list row that is selected, hovered or pressed (nothing otherwise), in
// colour (its alpha scales every alpha).
void RowState(ImDrawList* list, ImVec2 min, ImVec2 max, float s, float a, bool selected, bool hovered, bool pressed,
              uint32_t colour);
// A soft drop shadow under a rectangle.
void Shadow(ImDrawList* list, ImVec2 min, ImVec2 max, float s, float a, float rounding);
// Text with a drop shadow and a dark outline (HaloText is the same).
void OutlineText(ImDrawList* list, ImFont* font, float size, ImVec2 pos, uint32_t colour, const char* text, float a);
void HaloText(ImDrawList* list, ImFont* font, float size, ImVec2 pos, uint32_t colour, const char* text, float a);
// Small capitals: letters after a word's first drawn upper-case at 0.78 of size, on the same
// baseline. Returns the advance; with draw false it only measures.
float SmallCaps(ImDrawList* list, ImFont* font, float size, ImVec2 pos, uint32_t colour, const char* text, float a,
                bool draw);
// The top y for text of that size whose capital H is centred on y.
float CapCentreY(ImFont* font, float size, float y);
// Button prompts follow the prompt family: a pad's icon or drawn glyph, or for the keyboard
// a key tag naming the player's key (PromptTag).
// A face-button glyph of radius r centred at (x, y); button is taken modulo 4.
void Glyph(ImDrawList* list, ImFont* font, float x, float y, float r, int button, bool dim);
// The width that glyph takes: 2r, or its key tag's width (at most 3r).
float GlyphWidth(ImFont* font, float r, int button);
// A shoulder button (side 0 left, 1 right) h high, its left edge at x, centred on y.
// Returns its width, which ShoulderWidth gives without drawing.
float ShoulderGlyph(ImDrawList* list, ImFont* font, float x, float y, float h, int side);
float ShoulderWidth(ImFont* font, float h, int side);
// A framed text key h high, its left edge at x, centred on y. Returns its width.
float KeyTag(ImDrawList* list, ImFont* font, float x, float y, float h, const char* text, float a);

}  // namespace mrvui
