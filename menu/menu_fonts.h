// Font sizes of the shared atlas for a layout scale, pixel density and display height.
#pragma once
#include <imgui.h>

namespace mrvmenu {

struct FontSizes {
  float body, head, small;  // the menu's fonts, in framebuffer pixels
  float ui;                 // each of the rebuilt UI's four fonts
};

// scale: the layout scale (max(display height, 600) / 1080); dpi: framebuffer pixels per
// window unit; display_h: the display height in window units. Each size is kept between
// kMinFontPx and kMaxFontPx so that a degenerate or huge display never asks for an atlas
// no device can hold.
constexpr float kMinFontPx = 6.0f;
constexpr float kMaxFontPx = 256.0f;
FontSizes FontSizesFor(float scale, float dpi, float display_h);

// Clears the atlas and builds the seven fonts at these sizes (the menu's body, heading and
// small fonts, mrvui::g_ui_font): true when built. The texture is not uploaded.
bool BuildFontAtlas(ImFontAtlas* atlas, const FontSizes& sizes);

}  // namespace mrvmenu
