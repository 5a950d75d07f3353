// The layout scale of the menu, the setup screen and the overlay for a display size (in
// window units): their lengths and fonts are written for a display 1080 high and
// multiplied by it.
#pragma once

namespace mrvmenu {

// The height's scale (never below that of 600 lines, so that text stays legible), lowered
// where the display is too narrow or too short for the whole layout at that scale: then
// every part of it shrinks alike and keeps its place.
float LayoutScale(float width, float height);

}  // namespace mrvmenu
