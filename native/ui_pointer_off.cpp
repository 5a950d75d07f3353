// The mouse pointer is not built yet: it is never over the game, asks for no outlines and
// drops the picked id.
#include "native/ui_pointer_calls.h"

namespace mrvui {

bool PointerGame(int* x, int* y) {
  *x = *y = -1;
  return false;
}

void PointerOutlineIds(int* selected, int* hovered) { *selected = *hovered = 0; }

void PointerHoverable(uint32_t set[8]) {
  for (int i = 0; i < 8; ++i) set[i] = 0;
}

void PointerSetPick(int) {}

}  // namespace mrvui
