// A program's top-level window on a test's X server, found by its title: where it is, its
// size and the smallest size it asks the window manager to allow; and resized from outside,
// as a window manager (or a player, where one lets them) would.
#pragma once
#include <string>

namespace mrvtest {

constexpr const char* kGpuWindowTitle = "Morvane Ardent (mrv-gpu)";

struct WindowBox {
  bool found = false;
  int x = 0, y = 0, width = 0, height = 0;  // root-window pixels
  int min_width = 0, min_height = 0;        // 0 x 0: no minimum asked for
};

WindowBox FindWindow(const std::string& display, const std::string& title);
// Resizes the window (the server applies it at once when no window manager runs) and
// gives its box afterwards.
WindowBox ResizeWindow(const std::string& display, const std::string& title, int width, int height);
// What another client can do to the window: destroy it (as xdotool's windowclose does, no
// window manager's close), or have the server drop the connection of the program that made
// it (XKillClient, as xkill does). False when the window is not there.
bool DestroyWindow(const std::string& display, const std::string& title);
bool KillWindowClient(const std::string& display, const std::string& title);

}  // namespace mrvtest
