// The mouse pointer of the rebuilt game UI as the menu drives it: window events while the
// menu is closed (positions in window pixels), and one frame per vsync around the UI's
// drawing.
#pragma once

struct ImDrawList;

namespace mrvui {

void PointerMove(float x, float y);
// SDL buttons 1 to 5.
void PointerButton(int sdl_button, bool down);
void PointerWheel(float dy);
void PointerLeave();
void PointerFocusLost();
// Hidden until it moves again (a key or pad button was pressed).
void PointerHide();

void PointerBegin();
// x, y, w, h: the game picture; layout: the anchored layout is in use; block: the settings
// menu is open. True when a left click landed on the game menu's settings entry.
bool PointerEnd(ImDrawList* list, float x, float y, float w, float h, bool layout, bool block);
// The pointer is over something clickable.
bool PointerHot();
bool PointerVisible();

}  // namespace mrvui
