/*
 * Builds the debug tab: the overlay mode and screenshot folder, then one row per settings key
 * beginning with "debug.", in mrvcfg's order, followed by a restart note while a restart is
 * pending.
 */
#include <cstring>

#include "menu/menu_core.h"
#include "menu/tabs.h"

namespace mrvmenu {

void TabDebug(float scale) {
  static const char* const kOverlay[] = {"Off", "FPS", "Full"};

  opt_begin("##debug", scale);
  opt_group("RUNTIME");
  Choice("overlay.mode", "Performance overlay", kOverlay, "F10 cycles it.");
  opt_edit("game.screenshot_dir", "Screenshot folder",
           "Where Take screenshot (Info) writes. Empty: ~/Pictures/mrv.");

  opt_group("DEVELOPER SWITCHES (AFTER RESTART)");
  opt_text("Traces, captures, logs and test hooks. They are read when the game starts.", false);
  // Walks mrvcfg::At until it returns null; a key such as debug.x is shown with the label x, the
  // pointer past its six-character prefix.
  for (int i = 0; const mrvcfg::KeyInfo* row = mrvcfg::At(i); ++i) {
    if (strncmp(row->key, "debug.", 6) == 0) opt_auto(row->key, row->key + 6, row->help);
  }
  if (RestartPending()) opt_text("Changes apply after a restart: use Restart now below.", true);
  opt_end();
}

}  // namespace mrvmenu
