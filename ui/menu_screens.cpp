// Screens of the port in place of the game's: the title screen menu over the game's title
// picture, the pause screen, and on the game's options screen a hint that opens the port's
// settings. All three are pressed with the mouse through the pointer's hit list.
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "menu/menu_render.h"
#include "ui/anim.h"
#include "ui/art.h"
#include "ui/game_menu.h"
#include "ui/gpu_ui_pointer.h"
#include "ui/layout.h"
#include "ui/pointer.h"
#include "ui/prompts.h"
#include "ui/ui_fonts.h"
#include "ui/widgets.h"

namespace mrvui {
namespace {

const char* const kItem[5] = {"New Game", "Continue", "Install to HDD", "Uninstall from HDD", "Settings"};
constexpr int kSettingsEntry = 4;  // the title entry of the settings
constexpr uint32_t kTitleImage = 1;
constexpr uint64_t kPauseKey = 0x4D4E504100000000;
// PS2 pad bits the pause rows press.
constexpr int kPadStart = 0x800, kPadTriangle = 0x10;

// Title particles: x, y in game units, speed in units per second, phase.
struct Particle {
  float x, y, speed, phase;
};
constexpr int kParticles = 160;

uint32_t At(uint32_t rgb, float opacity) { return WithAlpha(rgb, AlphaByte(C01(opacity) * 255)); }

float Width(ImFont* font, float size, const char* text) { return font->CalcTextSizeA(size, FLT_MAX, 0, text).x; }

// Text of size drawn with its left edge at x, centred on y.
void TextAt(ImDrawList* list, ImFont* font, float size, float x, float y, uint32_t colour, const char* text, float a) {
  HaloText(list, font, size, ImVec2(x, y - size / 2), colour, text, a);
}
void Centred(ImDrawList* list, ImFont* font, float size, ImVec2 c, uint32_t colour, const char* text, float a) {
  TextAt(list, font, size, c.x - Width(font, size, text) / 2, c.y, colour, text, a);
}

const std::vector<Particle>& Particles() {
  static const std::vector<Particle> particles = [] {
    std::vector<Particle> out(kParticles);
    uint32_t x = 0x9E3779B9u;
    const auto next = [&x] {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      return static_cast<float>(x & 0xFFFFFF) / 16777215.0f;
    };
    for (Particle& p : out) {
      p.x = next() * 512;
      p.y = next() * 448;
      p.speed = 4 + next() * 14;
      p.phase = next() * 6.28f;
    }
    return out;
  }();
  return particles;
}

// Sparks drifting along the title picture's left and right edges, twinkling.
void DrawParticles(const MenuFrame& f) {
  const auto t = static_cast<float>(AnimNow());
  for (const Particle& p : Particles()) {
    const float px = std::fmod(p.speed * t + p.x, 512.0f);
    const float edge = std::min(px, 512 - px);
    if (edge > 120) continue;
    const float tw = 0.5f + 0.5f * std::sin(2.2f * t + p.phase);
    const float e = std::min((120 - edge) / 60, 1.0f);
    const float r = (0.8f * tw + 0.6f) * f.k;
    const ImVec2 c = Map(px, p.y, kAnchorCentre);
    f.list->AddCircleFilled(c, 2.4f * r, Rgba(0xAA, 0xD2, 0xFF, AlphaByte(30 * tw * e)), 10);
    f.list->AddCircleFilled(c, r, Rgba(0xEB, 0xF5, 0xFF, AlphaByte(220 * tw * e)), 8);
  }
}

// The title and copyright lines under the logo.
void TitleLines(const MenuFrame& f) {
  const ImVec2 at = Map(256, 412, kAnchorCentre);
  const float size = 9.5f * f.k, mark = 0.55f * size;
  const uint32_t colour = Rgba(0x46, 0x50, 0x69, AlphaByte(230 * f.fade));
  const char* const title = "Morvane Ardent";
  const char* const rest = " for PC";
  const float width = Width(f.font, size, title) + Width(f.font, mark, "TM") + Width(f.font, size, rest);
  float x = at.x - width / 2;
  const float top = at.y - size;
  f.list->AddText(f.font, size, ImVec2(x, top), colour, title);
  x += Width(f.font, size, title);
  f.list->AddText(f.font, mark, ImVec2(x, top), colour, "TM");
  x += Width(f.font, mark, "TM");
  f.list->AddText(f.font, size, ImVec2(x, top), colour, rest);
  const char* const copyright = "\xC2\xA9 its makers. Port of the original game.";
  const float small = 9 * f.k;
  f.list->AddText(f.font, small, ImVec2(at.x - Width(f.font, small, copyright) / 2, at.y + 3 * f.k),
                  Rgba(0x5F, 0x69, 0x82, AlphaByte(220 * f.fade)), copyright);
}

}  // namespace

void DrawTitle(const MenuFrame& f, const GpuUiMenuOp& op) {
  uint32_t lw = 0, lh = 0;
  const uint64_t logo = ArtOverride("title_logo", &lw, &lh);
  const uint64_t bg = ArtImage(kTitleImage);
  const bool with_logo = logo && lw > 0 && lh > 0;
  if (bg) {
    // Under a logo of the player's own only the picture's top 272 of 448 rows are shown.
    f.list->AddImage(mrvmenu::TextureRef(bg), Map(0, 0, kAnchorCentre), Map(512, 448, kAnchorCentre), ImVec2(0, 0),
                     ImVec2(1, with_logo ? 0.60714287f : 1.0f), 0xFFFFFFFFu);
    DrawParticles(f);
    if (with_logo) {
      const float height = static_cast<float>(lh) * 344 / static_cast<float>(lw);
      const float eh = f.k > 0 ? f.kx / f.k * height : 0;
      const float top = std::max((200 - eh) / 2, 0.0f) + 34;
      f.list->AddImage(mrvmenu::TextureRef(logo), Map(84, top, kAnchorCentre), Map(428, top + eh, kAnchorCentre),
                       ImVec2(0, 0), ImVec2(1, 1), At(0xFFFFFF, std::min(f.fade, 1.0f)));
      TitleLines(f);
    }
  }

  std::vector<int> entries = {0, 1};
  if (op.a != 0xFFFFFFFFu) entries.push_back(2);
  entries.push_back(kSettingsEntry);
  const auto label = [&op](int value) { return value == 2 && op.a == 1 ? kItem[3] : kItem[value == 2 ? 2 : value]; };

  const float a = (1 - std::min(static_cast<float>(op.colour) / 128, 1.0f)) * f.fade;
  const float size = 17 * f.k;
  float widest = 0;
  for (int v : entries) widest = std::max(widest, Width(f.font, size, label(v)));
  const float half = (f.kx > 0 ? widest / 2 / f.kx : 0) + 26;
  const auto n = static_cast<float>(entries.size());
  Panel(f.list, Map(256 - half, 282, kAnchorCentre), Map(256 + half, 292 + 18 * n, kAnchorCentre), f.k, 0.92f * a,
        false, 0, kAllCorners);
  for (size_t i = 0; i < entries.size(); ++i) {
    const int value = entries[i];
    const float y = 288 + 18.0f * static_cast<float>(i);
    const ImVec2 p0 = Map(260 - half, y - 1, kAnchorCentre), p1 = Map(252 + half, y + 17, kAnchorCentre);
    PointerHit(p0, p1, kHitTitleEntry, value);
    bool pressed = false;
    const bool hovered = PointerHovered(kHitTitleEntry, value, &pressed);
    const bool selected = value == op.layer;
    RowState(f.list, p0, p1, f.k, a, selected, hovered && !selected, pressed, WithAlpha(kCyan, 255));
    Centred(f.list, f.font, size, Map(256, y + 8, kAnchorCentre), WithAlpha(selected ? kMainText : kSecondaryText, 255),
            label(value), a);
  }
}

void DrawPause(const MenuFrame& f, const GpuUiMenuOp& op) {
  AnimState& st = Anim(kPauseKey, 0, 8);
  const float a = FadeIn(st, 6) * f.fade;
  const float top = 168 + Spring(st, 0, 0, 16).y;
  Panel(f.list, Map(168, top, kAnchorCentre), Map(344, top + 112, kAnchorCentre), f.k, a, false, 0, kAllCorners);
  Centred(f.list, f.font, 20 * f.k, Map(256, top + 26, kAnchorCentre), WithAlpha(kMainText, 255), "PAUSED", a);
  f.list->AddLine(Map(184, top + 44, kAnchorCentre), Map(328, top + 44, kAnchorCentre), At(kCyan, 0.6f * a), 1);

  struct Row {
    int button;  // prompt kind
    const char* text;
  };
  const bool cutscene = op.a == 1;
  const Row rows[2] = {cutscene ? Row{kPromptNorth, "Skip scene"} : Row{kPromptStart, "Resume"},
                       cutscene ? Row{kPromptStart, "Resume"} : Row{kPromptBack, "Settings"}};
  for (int r = 0; r < 2; ++r) {
    const float y = top + 62 + 22.0f * r;
    const ImVec2 p0 = Map(176, y - 1, kAnchorCentre), p1 = Map(336, y + 19, kAnchorCentre);
    const ImVec2 icon = Map(214, y + 9, kAnchorCentre);
    bool pressed = false, hovered;
    if (rows[r].button == kPromptBack) {
      PointerSettings(p0, p1);
      hovered = PointerHovered(kHitSettings, 0, &pressed);
    } else {
      const int bit = rows[r].button == kPromptStart ? kPadStart : kPadTriangle;
      PointerHit(p0, p1, kHitPadButton, bit);
      hovered = PointerHovered(kHitPadButton, bit, &pressed);
    }
    RowState(f.list, p0, p1, f.k, a, false, hovered, pressed, WithAlpha(kCyan, 255));
    if (!PromptDraw(f.list, rows[r].button, icon, 22 * f.k, a)) {
      const float h = 15 * f.k;
      const std::string tag = PromptTag(rows[r].button);
      const float left = icon.x - (0.7f * h + Width(f.font, 0.78f * h, tag.c_str())) / 2;
      KeyTag(f.list, f.font, left, icon.y, h, tag.c_str(), a);
    }
    TextAt(f.list, f.font, 13 * f.k, Map(234, 0, kAnchorCentre).x, icon.y, WithAlpha(kMainText, 255), rows[r].text, a);
  }
}

namespace {

// The hint, right-anchored, from game x0 to x1 with its top at y.
void SettingsHint(ImDrawList* list, ImFont* fallback, float a, float x0, float x1, float y) {
  ImFont* font = g_ui_font[kUiBold] ? g_ui_font[kUiBold] : fallback;
  const float k = LayoutK(), kx = LayoutKx();
  const bool icon = PromptIcon(kPromptBack) != 0;
  const ImVec2 p0 = Map(x0, y, kAnchorRight), p1 = Map(x1, y + 22, kAnchorRight);
  Panel(list, p0, p1, k, a, false, 0, 0);
  PointerSettings(p0, p1);
  bool pressed = false;
  const bool hovered = PointerHovered(kHitSettings, 0, &pressed);
  RowState(list, p0, p1, k, a, false, hovered, pressed, WithAlpha(kCyan, 255));
  list->AddRectFilled(p0, ImVec2(p0.x + 3 * k, p1.y), At(kCyan, a));
  const float s = 17 * k;
  const float mid = (p0.y + p1.y) / 2;
  const float left = Map(x0 + 46, 0, kAnchorRight).x;
  float width;
  if (icon) {
    PromptDraw(list, kPromptBack, ImVec2(left + 0.7f * s, mid), 1.4f * s, a);
    width = 1.4f * s;
  } else {
    width = KeyTag(list, font, left, mid, 0.95f * s, PromptTag(kPromptBack).c_str(), a);
  }
  TextAt(list, font, s, left + width + 8 * kx, mid, WithAlpha(kMainText, 255), "Settings", a);
}

}  // namespace

void PlaceSettingsHint(const MenuFrame& f) {
  const GpuUiMenu& m = *f.m;
  const uint32_t n = OpCount(m);
  for (uint32_t i = 0; i < n; ++i) {
    if (m.ops[i].kind == kMenuPause) return;
  }
  if (!RunsContain(m, "Game Options")) return;
  const GpuUiMenuOp* lowest = nullptr;
  for (uint32_t i = 0; i < n; ++i) {
    const GpuUiMenuOp& op = m.ops[i];
    if (op.kind != kMenuBar || op.x < 251 || op.w < 101 || op.h < 16 || op.y >= f.plan->bar_top - 20) continue;
    if (!lowest || int64_t{op.y} + op.h > int64_t{lowest->y} + lowest->h) lowest = &op;
  }
  if (!lowest) return;
  const int64_t bottom = int64_t{lowest->y} + lowest->h;
  if (bottom + 34 >= f.plan->bar_top) return;
  SettingsHint(f.list, f.font, f.fade, static_cast<float>(lowest->x),
               static_cast<float>(std::min<int64_t>(int64_t{lowest->x} + lowest->w, 496)), static_cast<float>(bottom + 9));
}

}  // namespace mrvui
