// Gamepads do not reach the menu until their navigation is built.
#include "menu/pad_nav.h"

namespace mrvmenu {

void PadFrame() {}

}  // namespace mrvmenu
