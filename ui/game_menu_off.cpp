// The game menu redraw is not built yet: its block is not read and no menu is ever up.
#include "ui/mrvui.h"

namespace mrvui {

void MenuInit(void*) {}
bool MenuActive(uint32_t) { return false; }
bool MenuWantsSettings() { return false; }
void MenuDraw(ImDrawList*, ImFont*, float, float, float, float) {}
uint32_t ScreenFade() { return 0; }

}  // namespace mrvui
