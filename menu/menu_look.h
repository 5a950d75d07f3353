// The menu's look, shared by the menu, the setup screen, the overlay and the rebuilt game
// UI: the ImGui style, the palette, the full-window backdrop, framed panels with corner
// brackets, and the font atlas with the menu's three fonts and the rebuilt UI's four.
#pragma once
#include <imgui.h>

#include <cstdint>

namespace mrvmenu {

// Colours as ImGui's draw lists take them (red in the low byte, alpha in the top byte).
constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return r | g << 8 | b << 16 | a << 24;
}
// An alpha written k x alpha: the integer part of k times the caller's alpha (0 to 1).
inline uint32_t Alpha(float k, float alpha) { return static_cast<uint32_t>(k * alpha); }

constexpr uint32_t kAccent = Rgba(118, 214, 255, 255);
constexpr uint32_t kLightText = Rgba(232, 238, 252, 255);
constexpr uint32_t kMutedText = Rgba(150, 162, 205, 255);
constexpr uint32_t kHeadingGrey = Rgba(113, 145, 153, 255);
constexpr uint32_t kFaintLine = Rgba(150, 180, 235, 70);
constexpr uint32_t kWarnAmber = Rgba(244, 196, 98, 255);
constexpr uint32_t kDisabledText = Rgba(100, 106, 140, 255);

// A colour mixed toward the game's screen fade colour `fade` by min(its alpha / 128, 1);
// the colour's own alpha stays.
uint32_t FadeColour(uint32_t colour, uint32_t fade);

// The unscaled menu style; the live style is this scaled by the frame's layout scale.
extern ImGuiStyle g_base;
// The heading and small fonts of the atlas (null until FontsUp); ImGui's default font is
// the body font.
extern ImFont* g_head;
extern ImFont* g_small;
// scale x dpi the atlas was last built for (0 before the first build).
extern float g_font_scale;

// Fills g_base: ImGui's dark preset with the menu's sizes and colours.
void BuildStyle();

// Rebuilds the atlas for the layout scale and the display's pixel density, uploads it and
// sets g_font_scale. Sizes are kept within what the device can hold as one texture. False
// when no atlas could be uploaded (nothing of the menu can then be drawn).
bool FontsUp(float scale, float dpi);

// The dimmed, gridded backdrop behind the open menu and the setup screen.
void Backdrop(ImDrawList* list, ImVec2 size, float scale, float alpha);
// A framed panel: gradient, optional grid, double outline and corner brackets.
void Panel(ImDrawList* list, ImVec2 min, ImVec2 max, float scale, float alpha, bool grid);
// Two lines at each corner of min-max, each `length` long along its edge.
void DrawBrackets(ImDrawList* list, ImVec2 min, ImVec2 max, uint32_t colour, float length,
                  float thickness);

}  // namespace mrvmenu
