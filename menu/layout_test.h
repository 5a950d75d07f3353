// Test hook of the menu's and the setup screen's layout: each control and text they place
// (the panel, the title, every tab, footer button and line of the key hint, the setup
// screen's buttons and status lines) is described to an observer, so that a test can hold
// the layout against the display at any size.
#pragma once
#include <string>

namespace mrvmenu::test {

struct Placed {
  std::string what;  // "panel", "title", "subtitle", "tab", "button", "hint", "headline", "detail",
                     // "description" (the panel), "description text" (as drawn)
  std::string text;  // the text drawn (a button's label)
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // where it was drawn (window pixels)
};

using PlacedObserver = void (*)(const Placed& placed);
// Null stops the reports.
void SetPlacedObserver(PlacedObserver observer);

}  // namespace mrvmenu::test
