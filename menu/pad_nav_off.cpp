// Until gamepads navigate the menu, they only answer a binding capture.
#include "input/mrvinput.h"
#include "menu/pad_nav.h"
#include "menu/presets.h"

namespace mrvmenu {

void PadFrame() {
  uint32_t buttons = 0;
  mrvinput::MenuPad(&buttons, nullptr, nullptr);
  CapturePadStep(buttons);
}

}  // namespace mrvmenu
