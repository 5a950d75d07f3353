#include "ui/draw_fill.h"

#include <algorithm>
#include <cmath>

namespace mrvui {

double FilledPixels(const ImDrawList* list, int first_index) {
  double pixels = 0;
  // From the last command back to the first that holds index first_index: the commands
  // before it are not looked at, so measuring each op of a list in turn stays linear.
  for (int n = list->CmdBuffer.Size; n-- > 0;) {
    const ImDrawCmd& cmd = list->CmdBuffer[n];
    const int end = static_cast<int>(cmd.IdxOffset + cmd.ElemCount);
    if (end <= first_index && cmd.ElemCount > 0) break;
    if (cmd.UserCallback || end <= first_index) continue;
    const ImVec4& c = cmd.ClipRect;
    const auto at = [&](int i) {
      const ImVec2 p = list->VtxBuffer[static_cast<int>(cmd.VtxOffset + list->IdxBuffer[i])].pos;
      return ImVec2(std::clamp(p.x, c.x, std::max(c.x, c.z)), std::clamp(p.y, c.y, std::max(c.y, c.w)));
    };
    // Whole triangles only: a command's indices come in threes from its start.
    for (int i = std::max(first_index, static_cast<int>(cmd.IdxOffset)); i + 2 < end; i += 3) {
      const ImVec2 a = at(i), b = at(i + 1), d = at(i + 2);
      pixels += std::fabs(static_cast<double>(b.x - a.x) * (d.y - a.y) - static_cast<double>(d.x - a.x) * (b.y - a.y)) / 2;
    }
  }
  return pixels;
}

}  // namespace mrvui
