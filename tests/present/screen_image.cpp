#include "screen_image.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

namespace mrvtest {

ScreenImage GrabScreen(const std::string& display, int x, int y, int width, int height) {
  ScreenImage out;
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return out;
  XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (img) {
    out.width = width;
    out.height = height;
    out.pixels.resize(static_cast<size_t>(width) * height);
    for (int row = 0; row < height; ++row) {
      for (int col = 0; col < width; ++col) {
        out.pixels[static_cast<size_t>(row) * width + col] =
            static_cast<uint32_t>(XGetPixel(img, col, row)) & 0xFFFFFF;
      }
    }
    XDestroyImage(img);
  }
  XCloseDisplay(d);
  return out;
}

ScreenImage GrabSettledScreen(const std::string& display, int x, int y, int width, int height) {
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ScreenImage last = GrabScreen(display, x, y, width, height);
  for (int i = 0; i < 40; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(75));
    ScreenImage now = GrabScreen(display, x, y, width, height);
    const bool settled = !now.pixels.empty() && now.pixels == last.pixels;
    last = std::move(now);
    if (settled) break;
  }
  return last;
}

}  // namespace mrvtest
