#include "menu/layout_scale.h"

#include <algorithm>

namespace mrvmenu {

namespace {

// What the layouts need at scale 1. Across: the menu with its description panel wide
// enough for the longest word of a description (a path of about 300) beside the rows, which
// also holds the tab bar, the footer's buttons and the setup screen's; with 6 % to spare,
// as font sizes are rounded to whole pixels. Down: the setup screen, and the menu with three
// rows between its tab bar and its footer.
constexpr float kFitWidth = 1070.0f;
constexpr float kFitHeight = 500.0f;

}  // namespace

float LayoutScale(float width, float height) {
  const float by_height = std::max(height, 600.0f) / 1080.0f;
  return std::min({by_height, width / kFitWidth, height / kFitHeight});
}

}  // namespace mrvmenu
