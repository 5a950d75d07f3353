// The game menu redrawn at window resolution: the snapshot's ops prepared (order, clips,
// anchors, panel sizes, the bottom bar) and each drawn by its kind's rule inside the UI
// area, then the settings hint.
#include <imgui.h>

#include "ui/anim.h"
#include "ui/game_menu.h"
#include "ui/layout.h"
#include "ui/mrvui.h"

namespace mrvui {
namespace {

constexpr uint64_t kMenuFadeKey = 0x4D4E464100000000;

}  // namespace

void MenuDraw(ImDrawList* list, ImFont* font, float x, float y, float w, float h) {
  LayoutBegin(x, y, w, h);
  const GpuUiMenu& m = MenuSnapshot();
  const MenuPlan plan = PrepareMenu(m);
  MenuFrame f;
  f.list = list;
  f.font = font;
  f.m = &m;
  f.plan = &plan;
  f.k = LayoutK();
  f.kx = LayoutKx();
  f.fade = FadeIn(Anim(kMenuFadeKey, 0, 0), 7);
  MenuBudget budget;
  f.budget = &budget;
  // Vertices already in the list are left out, so the vertex cap counts only what this redraw
  // adds.
  const int first_vertex = list->VtxBuffer.Size;

  const ImVec4 area = LayoutArea();
  // The fill limit is kMenuFill times the UI area in window pixels.
  budget.fill = FillBudget(static_cast<double>(area.z - area.x) * (area.w - area.y), kMenuFill);
  list->PushClipRect(ImVec2(area.x, area.y), ImVec2(area.z, area.w), true);
  // Both limits are checked before each item: once either is reached, this item and all after it
  // are counted as cut and none is drawn.
  for (size_t i = 0; i < plan.items.size(); ++i) {
    const auto rest = static_cast<uint32_t>(plan.items.size() - i);
    if (list->VtxBuffer.Size - first_vertex >= kMenuVertices) {
      budget.OpsCut(rest);
      break;
    }
    if (budget.fill.Spent()) {
      budget.fill.Cut(rest);
      break;
    }
    // Marks where this op's indices begin, so the fill added after drawing covers only its
    // triangles.
    const int first_index = list->IdxBuffer.Size;
    const MenuItem& item = plan.items[i];
    const GpuUiMenuOp& op = m.ops[item.op];
    const int anchor = plan.anchor[item.op];
    // The op's clip maps with the op's own anchor and is popped right after it, inside the area
    // clip.
    if (item.clip.Set()) {
      list->PushClipRect(Map(item.clip.x0, item.clip.y0, anchor), Map(item.clip.x1, item.clip.y1, anchor), true);
    }
    switch (op.kind) {
      case kMenuText: DrawTextOp(f, item.op); break;
      case kMenuTitle: DrawTitle(f, op); break;
      case kMenuPause: DrawPause(f, op); break;
      default: DrawElement(f, item.op); break;
    }
    budget.fill.Add(list, first_index);
    if (item.clip.Set()) list->PopClipRect();
  }
  list->PopClipRect();
  // The hint comes after the area clip is popped.
  PlaceSettingsHint(f);
  budget.Report();
}

}  // namespace mrvui
