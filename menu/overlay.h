// The performance overlay inside the menu's frame: a frame-time sample per frame, and its
// drawing when overlay.mode is not off.
#pragma once

namespace mrvmenu {

void OverlaySample();
void OverlayDraw(float scale);

}  // namespace mrvmenu
