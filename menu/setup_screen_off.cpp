// Until the setup screen is drawn, a setup request cannot be answered by the player: it is
// answered with quit at once, as a run without the screen would.
#include "menu/menu_log.h"
#include "menu/setup.h"
#include "menu/setup_screen.h"

namespace mrvmenu {

void SetupFrame(const Stats&) {
  Log("setup screen: not drawn in this build; answering quit");
  SetupQuit();
}

}  // namespace mrvmenu
