// What the X server shows in a rectangle of the root window, as 0xRRGGBB words.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mrvtest {

struct ScreenImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // rows top to bottom; empty when the display cannot be read
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

ScreenImage GrabScreen(const std::string& display, int x, int y, int width, int height);

// The bounding box of every pixel that is not black (all 0 when every pixel is black).
struct LitRect {
  int x = 0, y = 0, w = 0, h = 0;
};
LitRect LitBox(const ScreenImage& s);

// The rectangle once the window's last present has reached the screen: after a short wait,
// grabs until two in a row agree (a loaded machine can delay a present by far more than the
// wait). Gives the last grab when the picture keeps changing for a few seconds.
ScreenImage GrabSettledScreen(const std::string& display, int x, int y, int width, int height);

// With MRV_TEST_GRABS naming a folder, the grab is written there as <name>.png to look at.
void KeepScreen(const ScreenImage& shot, const std::string& name);

}  // namespace mrvtest
