// The dialog box redrawn from the dialog snapshot: panel, the speaker's name plate, up to
// three lines of rich text and the bobbing next-page triangle.
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "ui/anim.h"
#include "ui/game_text.h"
#include "ui/layout.h"
#include "ui/rich_text.h"
#include "ui/ui_fonts.h"
#include "ui/mrvui.h"
#include "ui/ui_state.h"
#include "ui/widgets.h"

namespace mrvui {
namespace {

constexpr uint64_t kDialogKey = 0xD1A1000000000000;
constexpr float kLowestEdge = 442;  // the panel's bottom never goes below this game y

// The game waits for the player to page on.
bool Waiting(int32_t state) { return state == 8 || state == 11 || state == 17; }

}  // namespace

void DialogDraw(ImDrawList* list, ImFont* font, float x, float y, float w, float h, double t) {
  const GpuUiDialog& d = DialogSnapshot();
  LayoutBegin(x, y, w, h);
  const float k = h / kGameHeight, e = w / kGameWidth;
  // Box coordinates as floats: the panel's game-space corners stay finite for any i32.
  const float bx = static_cast<float>(d.x), by = static_cast<float>(d.y);
  const float bw = static_cast<float>(d.w), bh = static_cast<float>(d.h);
  ImVec2 p0 = Map(bx - 16, by + 24, kAnchorCentre);
  ImVec2 p1 = Map(bx + bw + 4, std::min(by + bh + 34, kLowestEdge), kAnchorCentre);
  AnimState& state = Anim(kDialogKey, 0, 10 * k);
  const float a = FadeIn(state);
  const ImVec2 offset = Spring(state, 0, 0);
  p0.y += offset.y;
  p1.y += offset.y;

  const bool speaker = d.speaker[0] != 0;
  Panel(list, p0, p1, k, a, false, 0, speaker ? kAllCorners & ~kCornerTopLeft : kAllCorners);
  list->AddRect(ImVec2(p0.x + 2 * k, p0.y + 2 * k), ImVec2(p1.x - 2 * k, p1.y - 2 * k),
                WithAlpha(kFrameLine, AlphaByte(36 * a)), 0, 0, 1);

  if (speaker) {
    const std::string name = Decode(d.speaker);
    const float ns = 16 * k;
    const float tw = font->CalcTextSizeA(ns, FLT_MAX, 0, name.c_str()).x;
    const float px = p0.x + 12 * k, base = p0.y + k;
    const ImVec2 plate0(px, base - ns - 7 * k), plate1(px + tw + 20 * k, base);
    const uint32_t pa = AlphaByte(245 * a);
    list->AddRectFilledMultiColor(plate0, plate1, Rgba(48, 50, 112, pa), Rgba(34, 36, 90, pa), Rgba(24, 24, 64, pa),
                                  Rgba(30, 30, 80, pa));
    list->AddRect(plate0, plate1, WithAlpha(kFrameLine, AlphaByte(150 * a)), 0, 0, k);
    list->AddLine(ImVec2(px, base), ImVec2(p1.x - 12 * k, base), WithAlpha(kCyan, AlphaByte(C01(0.55f * a) * 255)), 1);
    list->AddRectFilled(ImVec2(px, base - 1.5f * k), ImVec2(px + 28 * k, base + 0.5f * k),
                        WithAlpha(kCyan, AlphaByte(C01(a) * 255)));
    HaloText(list, font, ns, ImVec2(px + 10 * k, base - ns - 4 * k), WithAlpha(kMainText, 255), name.c_str(), a);
  }

  ImFont* line_font = g_ui_font[kUiBold] ? g_ui_font[kUiBold] : font;
  const float size = 25.5f * k * 0.92f;
  const uint32_t lines = std::min<uint32_t>(d.line_count, kGpuUiDialogLines);
  for (uint32_t i = 0; i < lines; ++i) {
    const std::string text = Decode(d.lines[i]);
    if (text.empty()) continue;
    // Line i always sits on row i: one line is drawn a row above the centre.
    const float centre = (p0.y + p1.y) / 2 + 25 * k * (static_cast<float>(i) - 1);
    RichText(list, line_font, size, p0.x + 22 * e, CapCentreY(line_font, size, centre), WithAlpha(kMainText, 255),
             text.c_str(), a);
  }

  if (Waiting(d.state)) {
    const float dd = 7 * k;
    const float cy = p1.y - 18 * k + 2.5f * k * static_cast<float>(std::sin(5 * t));
    const float cx = p1.x - 26 * e;
    list->AddTriangleFilled(ImVec2(cx - dd, cy - 0.6f * dd), ImVec2(cx + dd, cy - 0.6f * dd), ImVec2(cx, cy + 0.6f * dd),
                            WithAlpha(kCyan, 255));
  }
}

}  // namespace mrvui
