// Presets and the binding grid are not drawn until they are built; a capture ends at once.
#include "menu/menu_core.h"
#include "menu/presets.h"

namespace mrvmenu {

void PresetRow() {}
void BindingGrid() {}
void FinishCapture(int) { g_cap = 0; }

}  // namespace mrvmenu
