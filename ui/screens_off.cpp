// The dialog box, the battle HUD, the caption, the skip prompt and the widgets' animation are
// not drawn yet.
#include "ui/mrvui.h"

namespace mrvui {

bool SkipActive() { return false; }
void AnimFrame(double) {}
void AnimGc(double) {}
void BattleDraw(ImDrawList*, ImFont*, float, float, float, float, uint32_t) {}
void DialogDraw(ImDrawList*, ImFont*, float, float, float, float, double) {}
void CaptionDraw(ImDrawList*, ImFont*, float, float, float, float) {}
void SkipDraw(ImDrawList*, ImFont*, float, float, float, float) {}

}  // namespace mrvui
