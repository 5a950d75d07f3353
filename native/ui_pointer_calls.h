// The mouse pointer of the rebuilt UI, as the live composite asks it for the outlines and
// hands it the object picked under the pointer. ui_pointer_off.cpp stands in until the
// pointer is built.
#pragma once
#include <cstdint>

namespace mrvui {

// The pointer's position over the game picture in 1x game pixels; false when it is not
// over the game (or over the UI).
bool PointerGame(int* x, int* y);
// The object ids the game asks to outline (0: none).
void PointerOutlineIds(int* selected, int* hovered);
// The 256-bit set of object ids that may be hovered (bit n = id n).
void PointerHoverable(uint32_t set[8]);
// The object id read back under the pointer, a vsync or more late.
void PointerSetPick(int id);

}  // namespace mrvui
