// The game menu redraw is not built yet: its block is not read.
#include "ui/mrvui.h"

namespace mrvui {

void MenuInit(void*) {}

}  // namespace mrvui
