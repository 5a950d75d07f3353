// Gamepads in the menu: every connected pad drives the menu and the setup screen, and
// button combinations open and close the menu. Once per menu frame.
#pragma once

namespace mrvmenu {

void PadFrame();

}  // namespace mrvmenu
