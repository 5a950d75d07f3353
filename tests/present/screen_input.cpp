#include "screen_input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace mrvtest {

namespace {

// Moves the pointer and, with a button (not 0), clicks it.
bool Fake(const std::string& display, int x, int y, int button) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  int event, error, major, minor;
  const bool ok = XTestQueryExtension(d, &event, &error, &major, &minor);
  if (ok) {
    XTestFakeMotionEvent(d, 0, x, y, CurrentTime);
    if (button) {
      XTestFakeButtonEvent(d, static_cast<unsigned>(button), True, CurrentTime);
      XTestFakeButtonEvent(d, static_cast<unsigned>(button), False, CurrentTime);
    }
    XSync(d, False);
  }
  XCloseDisplay(d);
  return ok;
}

}  // namespace

bool PointScreen(const std::string& display, int x, int y) { return Fake(display, x, y, 0); }

bool ClickScreen(const std::string& display, int x, int y, int button) { return Fake(display, x, y, button); }

}  // namespace mrvtest
