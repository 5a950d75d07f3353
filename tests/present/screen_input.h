// Mouse input for a window under a test's X server, sent through the server as a player's
// own would arrive (XTest), so the program under test gets ordinary window events.
#pragma once
#include <string>

namespace mrvtest {

// Moves the pointer to root-window pixel (x, y); false when the display cannot be opened or
// has no XTest.
bool PointScreen(const std::string& display, int x, int y);
// The same, then a click of `button` (1 left).
bool ClickScreen(const std::string& display, int x, int y, int button = 1);

}  // namespace mrvtest
