// The first-run setup screen's frame inside the menu (its state is setup.h).
#pragma once
#include "menu/mrvmenu.h"

namespace mrvmenu {

// One frame of the screen (its own ImGui frame), while SetupActive().
void SetupFrame(const Stats& stats);
// The screen's window and controls (inside the ImGui frame).
void LayoutSetup(float scale);

}  // namespace mrvmenu
