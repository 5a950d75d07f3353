// The overlay draws nothing until it is built.
#include "menu/overlay.h"

namespace mrvmenu {

void OverlaySample() {}
void OverlayDraw(float) {}

}  // namespace mrvmenu
