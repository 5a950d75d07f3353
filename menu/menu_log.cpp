/*
 * Formats a menu log line and passes it on with the menu's prefix.
 */
#include "menu/menu_log.h"

namespace mrvmenu {

void Log(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  mrvos::LogV("[mrv-gpu] menu: ", fmt, args);
  va_end(args);
}

}  // namespace mrvmenu
