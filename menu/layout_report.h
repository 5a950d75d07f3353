// The menu's side of the layout test hook (layout_test.h): the layout reports what it
// placed; nothing happens without an observer.
#pragma once
#include <imgui.h>

namespace mrvmenu {

void ReportPlaced(const char* what, const char* text, ImVec2 min, ImVec2 max);

}  // namespace mrvmenu
