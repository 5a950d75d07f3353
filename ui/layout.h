// Game UI space (512 x 448 game units, the PS2 frame) to window pixels and back. Each UI
// draw starts with LayoutBegin on the game picture's rectangle; positions then map with an
// anchor, so edge-anchored UI follows the window's edges when the picture is shown wider
// than 4:3 or the wide layout is chosen. The vertical mapping always follows the picture.
#pragma once
#include <imgui.h>

namespace mrvui {

constexpr float kGameWidth = 512.0f;
constexpr float kGameHeight = 448.0f;

// Anchors: the distance to the UI area's left edge, its centre or its right edge is kept;
// split is left for game x below 256 and right from 256 on.
constexpr int kAnchorLeft = -1;
constexpr int kAnchorCentre = 0;
constexpr int kAnchorRight = 1;
constexpr int kAnchorSplit = 2;

// The game picture's rectangle in window pixels. Re-reads the layout settings every 30th call.
void LayoutBegin(float x, float y, float w, float h);
ImVec2 Map(float gx, float gy, int anchor = kAnchorCentre);
// The game point of a window point; (0, 0) while the picture has no size.
ImVec2 Unmap(ImVec2 p, int anchor = kAnchorCentre);
// The anchor for a piece of UI spanning game x from x0 to x1.
int AnchorFor(float x0, float x1);
// Window pixels per game unit: horizontally (of a 4:3 picture of this height), vertically.
float LayoutKx();
float LayoutK();
// The UI area in window pixels: left, top, right, bottom.
ImVec4 LayoutArea();

}  // namespace mrvui
