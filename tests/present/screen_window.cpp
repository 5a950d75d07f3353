#include "screen_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

namespace mrvtest {

namespace {

Window FindTitled(Display* dpy, Window parent, const std::string& title) {
  Window root = 0, up = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(dpy, parent, &root, &up, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(dpy, children[i], &name) && name) {
      if (title == name) found = children[i];
      XFree(name);
    }
    if (!found) found = FindTitled(dpy, children[i], title);
  }
  if (children) XFree(children);
  return found;
}

WindowBox Box(const std::string& display, const std::string& title, int width, int height) {
  WindowBox box;
  Display* dpy = XOpenDisplay(display.c_str());
  if (!dpy) return box;
  const Window win = FindTitled(dpy, DefaultRootWindow(dpy), title);
  if (win) {
    if (width > 0 && height > 0) {
      XResizeWindow(dpy, win, static_cast<unsigned>(width), static_cast<unsigned>(height));
      XSync(dpy, False);
    }
    XWindowAttributes attr;
    Window child = 0;
    if (XGetWindowAttributes(dpy, win, &attr) &&
        XTranslateCoordinates(dpy, win, DefaultRootWindow(dpy), 0, 0, &box.x, &box.y, &child)) {
      box.found = true;
      box.width = attr.width;
      box.height = attr.height;
    }
    XSizeHints hints;
    memset(&hints, 0, sizeof hints);
    long supplied = 0;
    if (XGetWMNormalHints(dpy, win, &hints, &supplied) && (hints.flags & PMinSize)) {
      box.min_width = hints.min_width;
      box.min_height = hints.min_height;
    }
  }
  XCloseDisplay(dpy);
  return box;
}

// Runs act on the window of that title; false when it is not there.
template <typename Act>
bool OnWindow(const std::string& display, const std::string& title, Act act) {
  Display* dpy = XOpenDisplay(display.c_str());
  if (!dpy) return false;
  const Window win = FindTitled(dpy, DefaultRootWindow(dpy), title);
  if (win) {
    act(dpy, win);
    XSync(dpy, False);
  }
  XCloseDisplay(dpy);
  return win != 0;
}

}  // namespace

WindowBox FindWindow(const std::string& display, const std::string& title) { return Box(display, title, 0, 0); }

WindowBox ResizeWindow(const std::string& display, const std::string& title, int width, int height) {
  return Box(display, title, width, height);
}

bool DestroyWindow(const std::string& display, const std::string& title) {
  return OnWindow(display, title, [](Display* dpy, Window win) { XDestroyWindow(dpy, win); });
}

bool KillWindowClient(const std::string& display, const std::string& title) {
  return OnWindow(display, title, [](Display* dpy, Window win) { XKillClient(dpy, win); });
}

}  // namespace mrvtest
