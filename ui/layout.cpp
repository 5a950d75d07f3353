#include "ui/layout.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "config/mrvcfg.h"

namespace mrvui {
namespace {

constexpr uint32_t kPollCalls = 30;
constexpr float kWidePictureMargin = 86;  // game units the native widescreen picture adds per side
constexpr float kWideLayoutMargin = 72;   // game units the wide layout adds per side

float g_k = 1, g_kx = 1;
float g_gy = 0, g_gh = 0;
float g_ux0 = 0, g_ux1 = 0;
uint32_t g_tick = 0;
std::string g_mode;
bool g_wide_picture = false;

// The ImGui display's width; the picture's right edge when there is no ImGui frame.
float DisplayWidth(float x, float w) {
  if (ImGui::GetCurrentContext()) return ImGui::GetIO().DisplaySize.x;
  return x + w;
}

}  // namespace

void LayoutBegin(float x, float y, float w, float h) {
  g_gh = h;
  g_gy = y;
  g_k = h / kGameHeight;
  g_kx = g_k * kGameHeight / kGameWidth * 4.0f / 3.0f;
  g_ux0 = x + (w - kGameWidth * g_kx) / 2;
  g_ux1 = g_ux0 + kGameWidth * g_kx;
  if (g_tick % kPollCalls == 0) {
    g_mode = mrvcfg::Get("display.ui_layout");
    g_wide_picture = mrvcfg::GetBool("display.widescreen") && mrvcfg::GetBool("renderer.native");
  }
  ++g_tick;
  const float display = DisplayWidth(x, w);
  if (g_wide_picture) {
    g_ux0 = std::max(g_ux0 - kWidePictureMargin * g_kx, 0.0f);
    g_ux1 = std::min(g_ux1 + kWidePictureMargin * g_kx, display);
  } else if (g_mode == "wide") {
    const float margin = std::max(0.02f * display, 8.0f);
    g_ux0 = std::max(g_ux0 - kWideLayoutMargin * g_kx, margin);
    g_ux1 = std::min(g_ux1 + kWideLayoutMargin * g_kx, display - margin);
  }
}

ImVec2 Map(float gx, float gy, int anchor) {
  const float y = gy * g_k + g_gy;
  if (anchor == kAnchorSplit) anchor = gx < kGameWidth / 2 ? kAnchorLeft : kAnchorRight;
  switch (anchor) {
    case kAnchorLeft: return {gx * g_kx + g_ux0, y};
    case kAnchorRight: return {g_ux1 - (kGameWidth - gx) * g_kx, y};
    default: return {(gx - kGameWidth / 2) * g_kx + (g_ux0 + g_ux1) / 2, y};
  }
}

ImVec2 Unmap(ImVec2 p, int anchor) {
  // Both scales are 0 for a picture without height: there is no game point to give.
  if (g_k <= 0 || g_kx <= 0) return {0, 0};
  const float y = (p.y - g_gy) / g_k;
  switch (anchor) {
    case kAnchorCentre: return {(p.x - (g_ux0 + g_ux1) / 2) / g_kx + kGameWidth / 2, y};
    case kAnchorRight: return {kGameWidth - (g_ux1 - p.x) / g_kx, y};
    default: return {(p.x - g_ux0) / g_kx, y};
  }
}

int AnchorFor(float x0, float x1) {
  // A piece spanning almost the whole width is split. Whatever else touches the left edge
  // (x0 <= 8) is narrower than 440, so its centre lies below 228 and the thirds never
  // anchor it right; one reaching the right edge as well (x1 >= 504) is split already.
  if (x1 - x0 >= 440) return kAnchorSplit;
  const float c = (x0 + x1) / 2;
  constexpr float kThird = 170.66667f, kTwoThirds = 341.33334f;
  if (c < kThird) return kAnchorLeft;
  if (c > kTwoThirds) return kAnchorRight;
  return kAnchorCentre;
}

float LayoutKx() { return g_kx; }
float LayoutK() { return g_k; }
ImVec4 LayoutArea() { return {g_ux0, g_gy, g_ux1, g_gy + g_gh}; }

}  // namespace mrvui
