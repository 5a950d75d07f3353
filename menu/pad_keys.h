// What the pads mean to the menu, without any state: the menu key each pad button is sent
// as under the button labels in use, and the d-pad direction the left stick stands for.
#pragma once
#include <cstdint>

#include "menu/menu_input.h"

namespace mrvmenu {

// Pad bits are SDL gamepad button numbers.
constexpr uint32_t kPadBack = 1u << 4, kPadGuide = 1u << 5, kPadStart = 1u << 6;

// The pad bits the menu navigates with (faces, shoulders, d-pad), in SDL's order.
constexpr int kNavBits[] = {0, 1, 2, 3, 9, 10, 11, 12, 13, 14};

// The menu key of pad button `bit`; -1 for buttons the menu does not read. With the
// Nintendo labels the east button ("A" there) confirms and the south one cancels.
int PadKey(int bit, bool nintendo);

// The open/close combination: Back with Start, or Guide.
bool ComboHeld(uint32_t bits);

// The d-pad key (kPadDpadUp .. kPadDpadRight) the left stick stands for, -1 none. x and y
// are SDL's stick values (-32768 .. 32767, y down). A held direction stays while the stick
// stays beyond 0.35 of travel in it; a new one needs half travel and follows the larger
// axis, the vertical one when both are equal.
int StickDirection(int held, int x, int y);

// The pad bit of a d-pad key (kPadDpadUp .. kPadDpadRight), 0 for any other value.
uint32_t DpadBit(int key);

}  // namespace mrvmenu
