#include "screen_image.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "png_file.h"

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

LitRect LitBox(const ScreenImage& s) {
  int x0 = s.width, y0 = s.height, x1 = -1, y1 = -1;
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      if (!s.At(x, y)) continue;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
  }
  return x1 < 0 ? LitRect{} : LitRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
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

void KeepScreen(const ScreenImage& shot, const std::string& name) {
  const char* out = getenv("MRV_TEST_GRABS");
  if (!out || shot.pixels.empty()) return;
  std::vector<uint32_t> rgba(shot.pixels.size());
  for (size_t i = 0; i < rgba.size(); ++i) {
    const uint32_t p = shot.pixels[i];
    rgba[i] = 0xFF000000u | (p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16;
  }
  WritePng(std::string(out) + "/" + name + ".png", shot.width, shot.height, rgba);
}

}  // namespace mrvtest
