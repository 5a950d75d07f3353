// The caption and the skip prompt are not drawn yet.
#include "ui/mrvui.h"

namespace mrvui {

bool SkipActive() { return false; }
void CaptionDraw(ImDrawList*, ImFont*, float, float, float, float) {}
void SkipDraw(ImDrawList*, ImFont*, float, float, float, float) {}

}  // namespace mrvui
