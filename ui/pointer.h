// The mouse as a way to play: window mouse events become the pointer state, the rebuilt
// UI's widgets register what lies where while they draw, and once per frame PointerEnd
// works out what is under the pointer and publishes it to the game in GpuUiPointer (the
// game answers in the record's second half). The native renderer asks for the pointer's
// game position and the outline ids, and hands back the object it picked. Positions are in
// window pixels. Main thread only. PointerInit is in ui/mrvui.h.
#pragma once
#include <imgui.h>

#include <cstdint>
#include <string>

namespace mrvui {

// --- events ------------------------------------------------------------------------------
void PointerMove(float x, float y);
// SDL buttons 1..5 (left, middle, right, first and second side button).
void PointerButton(int sdl_button, bool down);
void PointerWheel(float dy);
void PointerLeave();
void PointerFocusLost();
// Hides the pointer until it moves (a key or pad button was pressed).
void PointerHide();

// --- per frame, around the UI drawing ------------------------------------------------------
void PointerBegin();
// A panel: the pointer over it is over the UI.
void PointerBlock(ImVec2 a, ImVec2 b);
// An element the pointer can press (kind and value as GpuPointerHitKind says).
void PointerHit(ImVec2 a, ImVec2 b, int kind, int value);
// The settings entry: a left click on it opens the settings menu and never reaches the game.
void PointerSettings(ImVec2 a, ImVec2 b);
// The top at which the span a..b (moved up) is clear of the panels registered so far.
float PointerFreeAbove(ImVec2 a, ImVec2 b, float gap);
// Whether the element of that kind and value was under the pointer at the last PointerEnd;
// *pressed: the left button was held there.
bool PointerHovered(int kind, int value, bool* pressed);
// x, y, w, h: the game picture in the window; layout: map with the UI layout's anchors;
// block: the settings menu is open. True when a left click landed on the settings entry.
bool PointerEnd(ImDrawList* list, float x, float y, float w, float h, bool layout, bool block);

// --- queries -------------------------------------------------------------------------------
bool PointerHot();
uint32_t PointerSkip();
const std::string& PointerCaption();
bool PointerVisible();
// For the native renderer: the pointer in game units (true when it plays the game and is
// not over the UI), the outline ids and hoverable set the game asked for, the picked object.
bool PointerGame(int* x, int* y);
void PointerOutlineIds(int* selected, int* hovered);
void PointerHoverable(uint32_t set[8]);
void PointerSetPick(int id);

}  // namespace mrvui

namespace mrvui::test {

// Back to the start state, unbound; the pointer's clock reads now_s (seconds) from now on
// (a negative value: the steady clock again).
void PointerReset(double now_s);
void PointerClock(double now_s);

}  // namespace mrvui::test
