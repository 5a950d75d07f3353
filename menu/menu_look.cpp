/*
 * Builds the menu's ImGui style and draws its shared decoration: the full-display backdrop, framed
 * panels and corner brackets. BuildStyle fills g_base once, unscaled; Backdrop, Panel and
 * DrawBrackets write straight into a caller's draw list, and Panel calls DrawBrackets for its
 * corners. Every Rgba alpha is multiplied by the caller's alpha through Alpha, so one fade value
 * dims a whole panel or backdrop at once.
 */
#include <algorithm>
#include <cmath>

#include "menu/menu_look.h"

namespace mrvmenu {

// Unscaled; the live style is derived from it for each layout scale.
ImGuiStyle g_base;

namespace {

// Converts 0-255 channels to the 0-1 floats that ImGui style colours use.
ImVec4 Colour(int r, int g, int b, int a) {
  return ImVec4(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                static_cast<float>(b) / 255.0f, static_cast<float>(a) / 255.0f);
}

// The top two corners take `top` and the bottom two take `bottom`.
void VerticalGradient(ImDrawList* list, ImVec2 min, ImVec2 max, uint32_t top, uint32_t bottom) {
  list->AddRectFilledMultiColor(min, max, top, top, bottom, bottom);
}

}  // namespace

uint32_t FadeColour(uint32_t colour, uint32_t fade) {
  // Mix weight: the fade colour's alpha over 128, capped at 1. For example, a fade alpha of 64
  // gives 0.5, so a red of 200 fading toward 0 becomes 100.
  const float f = std::min(static_cast<float>(fade >> 24) / 128.0f, 1.0f);
  uint32_t out = colour & 0xFF000000u;
  // Shifts 0, 8 and 16 cover red, green and blue. Alpha was copied above, and each result is
  // truncated toward zero.
  for (int shift = 0; shift < 24; shift += 8) {
    const float from = static_cast<float>((colour >> shift) & 0xFF);
    const float to = static_cast<float>((fade >> shift) & 0xFF);
    out |= static_cast<uint32_t>(from * (1.0f - f) + to * f) << shift;
  }
  return out;
}

void BuildStyle() {
  ImGuiStyle s;
  ImGui::StyleColorsDark(&s);
  s.WindowPadding = ImVec2(28, 20);
  s.WindowRounding = 0;
  s.WindowBorderSize = 0;
  s.ChildRounding = 0;
  s.ChildBorderSize = 0;
  s.PopupRounding = 0;
  s.PopupBorderSize = 1;
  s.FramePadding = ImVec2(12, 6);
  s.FrameRounding = 0;
  s.ItemSpacing = ImVec2(12, 10);
  s.ScrollbarSize = 10;
  s.ScrollbarRounding = 0;
  s.GrabRounding = 0;
  ImVec4* c = s.Colors;
  c[ImGuiCol_Text] = Colour(232, 238, 252, 255);
  c[ImGuiCol_TextDisabled] = Colour(150, 162, 205, 255);
  // Window backgrounds are transparent because Panel draws the frame and fill itself.
  c[ImGuiCol_WindowBg] = c[ImGuiCol_ChildBg] = c[ImGuiCol_ScrollbarBg] = Colour(0, 0, 0, 0);
  c[ImGuiCol_PopupBg] = Colour(16, 15, 44, 245);
  c[ImGuiCol_Border] = c[ImGuiCol_ScrollbarGrab] = Colour(150, 180, 235, 70);
  c[ImGuiCol_FrameBg] = Colour(10, 10, 34, 160);
  c[ImGuiCol_ScrollbarGrabHovered] = Colour(118, 214, 255, 140);
  c[ImGuiCol_ScrollbarGrabActive] = c[ImGuiCol_PlotLines] = c[ImGuiCol_NavHighlight] =
      Colour(118, 214, 255, 255);
  c[ImGuiCol_Button] = Colour(30, 32, 80, 200);
  c[ImGuiCol_ButtonHovered] = Colour(60, 76, 150, 220);
  c[ImGuiCol_ButtonActive] = Colour(80, 110, 190, 255);
  c[ImGuiCol_ModalWindowDimBg] = Colour(4, 4, 16, 120);
  // Stored unscaled; nothing is scaled here.
  g_base = s;
}

void Backdrop(ImDrawList* list, ImVec2 size, float scale, float alpha) {
  const ImVec2 origin(0, 0);
  list->AddRectFilled(origin, size, Rgba(4, 5, 22, Alpha(120, alpha)));
  VerticalGradient(list, origin, size, Rgba(30, 30, 90, Alpha(60, alpha)),
                   Rgba(0, 0, 10, Alpha(90, alpha)));
  // Grid step in pixels. Lines are skipped when the rounded step is below one pixel.
  const float g = std::round(48.0f * scale);
  const uint32_t grid = Rgba(110, 130, 220, Alpha(22, alpha));
  if (g >= 1.0f) {
    // The grid is centred on the window's centre.
    for (float x = std::fmod(size.x / 2, g); x < size.x; x += g) {
      list->AddLine(ImVec2(x, 0), ImVec2(x, size.y), grid, 1.0f);
    }
    for (float y = std::fmod(size.y / 2, g); y < size.y; y += g) {
      list->AddLine(ImVec2(0, y), ImVec2(size.x, y), grid, 1.0f);
    }
  }
  const uint32_t scan = Rgba(0, 0, 0, Alpha(28, alpha));
  // Dark scan lines every 4 pixels at any scale.
  for (float y = 0; y < size.y; y += 4.0f) list->AddLine(ImVec2(0, y), ImVec2(size.x, y), scan, 1.0f);
}

void Panel(ImDrawList* list, ImVec2 min, ImVec2 max, float scale, float alpha, bool grid) {
  VerticalGradient(list, min, max, Rgba(26, 25, 66, Alpha(232, alpha)),
                   Rgba(14, 13, 40, Alpha(240, alpha)));
  const float g = std::round(24.0f * scale);
  if (grid && g >= 1.0f) {
    const uint32_t line = Rgba(110, 120, 200, Alpha(26, alpha));
    // Grid lines start one step in from the panel's edge, so none lands on the outline.
    for (float x = min.x + g; x < max.x; x += g) list->AddLine(ImVec2(x, min.y), ImVec2(x, max.y), line, 1.0f);
    for (float y = min.y + g; y < max.y; y += g) list->AddLine(ImVec2(min.x, y), ImVec2(max.x, y), line, 1.0f);
  }
  list->AddRect(min, max, Rgba(150, 180, 235, Alpha(150, alpha)), 0.0f, 0, 1.0f);
  // A second, fainter outline 3s inside the first.
  const float inset = 3.0f * scale;
  list->AddRect(ImVec2(min.x + inset, min.y + inset), ImVec2(max.x - inset, max.y - inset),
                Rgba(150, 180, 235, Alpha(40, alpha)), 0.0f, 0, 1.0f);
  // Brackets sit 4s outside the panel, which is why the menu widens its clip rect.
  const float grow = 4.0f * scale;
  DrawBrackets(list, ImVec2(min.x - grow, min.y - grow), ImVec2(max.x + grow, max.y + grow),
               Rgba(150, 180, 235, Alpha(255, alpha)), 22.0f * scale, 2.0f * scale);
}

void DrawBrackets(ImDrawList* list, ImVec2 min, ImVec2 max, uint32_t colour, float length,
                  float thickness) {
  // Each corner gets one horizontal and one vertical line of `length`, both pointing inward from
  // the corner.
  list->AddLine(min, ImVec2(min.x + length, min.y), colour, thickness);
  list->AddLine(min, ImVec2(min.x, min.y + length), colour, thickness);
  list->AddLine(ImVec2(max.x, min.y), ImVec2(max.x - length, min.y), colour, thickness);
  list->AddLine(ImVec2(max.x, min.y), ImVec2(max.x, min.y + length), colour, thickness);
  list->AddLine(ImVec2(min.x, max.y), ImVec2(min.x + length, max.y), colour, thickness);
  list->AddLine(ImVec2(min.x, max.y), ImVec2(min.x, max.y - length), colour, thickness);
  list->AddLine(max, ImVec2(max.x - length, max.y), colour, thickness);
  list->AddLine(max, ImVec2(max.x, max.y - length), colour, thickness);
}

}  // namespace mrvmenu
