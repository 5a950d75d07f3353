// The first-run setup screen's frame inside the menu (its state is setup.h).
#pragma once
#include "menu/mrvmenu.h"

namespace mrvmenu {

// One frame of the screen (its own ImGui frame), while SetupActive().
void SetupFrame(const Stats& stats);

}  // namespace mrvmenu
