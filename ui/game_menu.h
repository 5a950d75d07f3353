// The game's own 2D menus redrawn from the game menu block: the snapshot MenuActive takes,
// the text runs of its pool, and the preparation passes of MenuDraw (order, clips,
// anchors, fitted panels, the bottom bar, widened title plates) as a pure function of a
// block, so what a list becomes can be checked without drawing it. The public calls
// (MenuInit, MenuActive, MenuDraw, ScreenFade, MenuWantsSettings) are in ui/mrvui.h.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/gpu_ui_menu.h"
#include "ui/menu_budget.h"

#include <imgui.h>

namespace mrvui {

// The last consistent copy of the block: stamp, count (at most kGpuUiMenuOps), text bytes
// (at most kGpuUiMenuTextBytes), ops and text. All zero until the first good copy.
const GpuUiMenu& MenuSnapshot();

// Ops of a block that are read: its count, at most kGpuUiMenuOps.
inline uint32_t OpCount(const GpuUiMenu& m) { return m.count < kGpuUiMenuOps ? m.count : kGpuUiMenuOps; }

// The bytes of a text or label run: from word A (at most 32767) for the op's length, both
// cut to the text the block holds. Empty for a negative length or an offset past the text.
struct TextRun {
  const char* bytes = nullptr;
  size_t size = 0;
};
TextRun RunOf(const GpuUiMenu& m, const GpuUiMenuOp& op);
// True when some text run's bytes contain s.
bool RunsContain(const GpuUiMenu& m, const char* s);

// A clip rectangle in game units; none when x1 <= x0.
struct MenuClip {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Set() const { return x1 > x0; }
};

// One op to draw, in drawing order, with the clip in force and the anchor it maps with.
struct MenuItem {
  uint32_t op = 0;
  MenuClip clip;
};

constexpr int64_t kNoBar = 1000000000;  // the bar top when there is no bottom bar

struct MenuPlan {
  std::vector<MenuItem> items;      // sorted, without the ops the bottom bar hides
  std::vector<int> anchor;          // per op
  std::vector<int> ordinal;         // per op: its place among the ops of its kind (mod 16)
  std::vector<int64_t> fitted;      // per op: a framed box's fitted bottom, else INT64_MIN
  std::vector<int64_t> widened;     // per op: a title plate's widened right edge, else INT64_MIN
  std::vector<int> corners;         // per op: a framed box's corner brackets (Panel's bits)
  std::vector<uint32_t> boxes;      // the Box ops, in op order
  int64_t bar_top = kNoBar;         // the bottom bar's top, kNoBar without one
  int32_t bar_layer = 0;
  std::array<int32_t, 256> icon;    // per inline-icon number: its Sprite op, -1 for none
};
constexpr int64_t kNotSet = INT64_MIN;

// The preparation passes over a block's ops (count and runs clamped as above).
MenuPlan PrepareMenu(const GpuUiMenu& m);

// Whether a block's ops make a menu that is up: some Text or Label run that decodes to
// something, or an op of a kind other than Text, Bar, Clip, Line, Box and Label.
bool ListShowsMenu(const GpuUiMenu& m);

// What the element rules of one MenuDraw share: the draw list, the fallback font, the
// block and its plan, the scales of the layout begun on the picture, the menu's fade.
struct MenuFrame {
  ImDrawList* list = nullptr;
  ImFont* font = nullptr;
  const GpuUiMenu* m = nullptr;
  const MenuPlan* plan = nullptr;
  float k = 1, kx = 1;
  float fade = 1;
  MenuBudget* budget = nullptr;  // what this redraw may still spend
};

// The game's pictures of the pad's face buttons, drawn as glyphs: a sprite of art class 3
// (entries 0..3), or a cell of the button sheet (TBP 0x3800, four 24-texel cells). Both
// number the pictures east, west, north, south.
constexpr uint8_t kPadArtClass = 3;
constexpr int kPadButton[4] = {1, 2, 3, 0};
bool IsButtonPicture(const GpuUiMenuOp& op);

// The element rule of the op's kind (text runs in ui/menu_text.cpp, the rest in
// ui/menu_elements.cpp), mapped with the op's anchor.
void DrawTextOp(const MenuFrame& f, uint32_t index);
void DrawElement(const MenuFrame& f, uint32_t index);
// The port's screens in place of the game's (ui/menu_screens.cpp): the title screen menu,
// the pause screen, and the settings hint on the game's options screen.
void DrawTitle(const MenuFrame& f, const GpuUiMenuOp& op);
void DrawPause(const MenuFrame& f, const GpuUiMenuOp& op);
void PlaceSettingsHint(const MenuFrame& f);

}  // namespace mrvui

namespace mrvui::test {

// Back to the start: no snapshot content, no debug line logged yet.
void MenuReset();
// The skip prompt's opacity, and back to hidden.
float SkipOpacity();
void SkipReset();

}  // namespace mrvui::test
