// The mouse pointer is not built yet: its record is not bound, mouse events go nowhere and
// it is never shown.
#include "ui/mrvui.h"
#include "ui/pointer.h"

namespace mrvui {

void PointerInit(void*) {}
void PointerMove(float, float) {}
void PointerButton(int, bool) {}
void PointerWheel(float) {}
void PointerLeave() {}
void PointerFocusLost() {}
void PointerHide() {}
void PointerBegin() {}
bool PointerEnd(ImDrawList*, float, float, float, float, bool, bool) { return false; }
bool PointerHot() { return false; }
bool PointerVisible() { return false; }

}  // namespace mrvui
