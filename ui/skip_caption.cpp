// Two overlays from the game's answer in the pointer record: the "Hold to skip" prompt
// while a cutscene can be skipped (filling while the skip is held, and pressed with the
// mouse like the pad button), and the caption naming what lies under the pointer.
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <string>

#include "ui/game_menu.h"
#include "ui/gpu_ui_pointer.h"
#include "ui/layout.h"
#include "ui/mrvui.h"
#include "ui/pointer.h"
#include "ui/prompts.h"
#include "ui/ui_fonts.h"
#include "ui/widgets.h"

namespace mrvui {
namespace {

// The skip word: progress of the hold in bits 0-7, offered in bit 8, emphasised in bit 9.
constexpr uint32_t kProgress = 0xFF, kOffered = 0x100, kEmphasised = 0x200;
constexpr float kFadeSeconds = 0.2f;

float g_skip_vis = 0;  // the prompt's opacity, 0 while hidden

ImFont* Bold(ImFont* fallback) { return g_ui_font[kUiBold] ? g_ui_font[kUiBold] : fallback; }

}  // namespace

bool SkipActive() {
  const bool offered = PointerSkip() & kOffered;
  if (!offered) g_skip_vis = 0;
  return offered;
}

void SkipDraw(ImDrawList* list, ImFont* font, float x, float y, float w, float h) {
  const uint32_t skip = PointerSkip();
  // Half seen while only offered, fully while held or emphasised.
  const float target = skip & (kProgress | kEmphasised) ? 1.0f : 0.5f;
  const float step = ImGui::GetIO().DeltaTime / kFadeSeconds;
  g_skip_vis = g_skip_vis < target ? std::min(g_skip_vis + step, target) : std::max(g_skip_vis - step, target);
  if (g_skip_vis <= 0) return;
  const float vis = g_skip_vis;

  LayoutBegin(x, y, w, h);
  const float k = LayoutK(), kx = LayoutKx();
  ImVec2 a = Map(380, 414, kAnchorRight), b = Map(500, 436, kAnchorRight);
  // Above any panel in the way, keeping its height.
  const float top = PointerFreeAbove(a, b, 6 * k);
  b.y += top - a.y;
  a.y = top;

  Panel(list, a, b, k, vis, false, 0, 0);
  PointerHit(a, b, kHitSkip, 0);
  bool pressed = false;
  const bool hovered = PointerHovered(kHitSkip, 0, &pressed);
  const float progress = static_cast<float>(skip & kProgress) / 255;
  const uint32_t accent = WithAlpha(kCyan, 255);
  if (pressed && progress == 0) {
    RowState(list, a, b, k, vis, false, hovered, true, accent);
  } else if (pressed) {
    RowState(list, a, b, k, vis, false, true, false, accent);
  } else {
    RowState(list, a, b, k, vis, false, hovered || progress > 0, false, accent);
  }
  if (progress > 0) {
    const float right = a.x + (b.x - a.x) * progress;
    list->AddRectFilled(a, ImVec2(right, b.y), WithAlpha(kCyan, AlphaByte(0.3f * vis * 255)));
    list->AddRectFilled(ImVec2(a.x, b.y - 2 * k), ImVec2(right, b.y), WithAlpha(kCyan, AlphaByte(vis * 255)));
  }

  ImFont* bold = Bold(font);
  const float ix = a.x + 10 * kx, cy = (a.y + b.y) / 2;
  float width;
  if (PromptIcon(kPromptNorth)) {
    PromptDraw(list, kPromptNorth, ImVec2(ix + 10 * k, cy), 20 * k, vis);
    width = 20 * k;
  } else {
    width = KeyTag(list, bold, ix, cy, 14 * k, PromptTag(kPromptNorth).c_str(), vis);
  }
  const float size = 14 * k;
  HaloText(list, bold, size, ImVec2(ix + width + 8 * kx, cy - size / 2), WithAlpha(kMainText, 255), "Hold to skip",
           vis);
}

void CaptionDraw(ImDrawList* list, ImFont* font, float x, float y, float w, float h) {
  const std::string& caption = PointerCaption();
  if (caption.empty()) return;
  LayoutBegin(x, y, w, h);
  const float size = 17 * LayoutK();
  ImFont* bold = Bold(font);
  const float cx = Map(256, 0, kAnchorCentre).x;
  float line_y = Map(256, 14, kAnchorCentre).y;
  for (size_t start = 0;;) {
    const size_t end = std::min(caption.find('\n', start), caption.size());
    const std::string line = caption.substr(start, end - start);
    if (!line.empty()) {
      const ImVec2 at(cx - bold->CalcTextSizeA(size, FLT_MAX, 0, line.c_str()).x / 2, line_y);
      // Twice over: a denser halo on a busy scene.
      HaloText(list, bold, size, at, WithAlpha(kMainText, 255), line.c_str(), 1);
      HaloText(list, bold, size, at, WithAlpha(kMainText, 255), line.c_str(), 1);
    }
    line_y += 1.3f * size;
    if (end == caption.size()) break;
    start = end + 1;
  }
}

}  // namespace mrvui

namespace mrvui::test {

float SkipOpacity() { return g_skip_vis; }
void SkipReset() { g_skip_vis = 0; }

}  // namespace mrvui::test
