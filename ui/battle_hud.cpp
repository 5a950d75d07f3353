// The battle HUD redrawn from the battle snapshots; every element is drawn only while its
// stamp is fresh. Here: the key-guide tables 1 to 3.
#include <imgui.h>

#include "ui/key_guides.h"
#include "ui/layout.h"
#include "ui/mrvui.h"
#include "ui/ui_state.h"

namespace mrvui {

void BattleDraw(ImDrawList* list, ImFont* font, float x, float y, float w, float h, uint32_t vsync) {
  LayoutBegin(x, y, w, h);
  for (int t = 1; t < kGpuUiKeyGuideTables; ++t) {
    const GpuUiKeyGuide& table = KeyGuideSnapshot(t);
    if (BattleFresh(table.stamp, vsync)) KgDraw(list, font, x, y, w, h, table, KeyGuideKey(t));
  }
}

}  // namespace mrvui
