#pragma once
#include "platform/os/log.h"

namespace mrvmenu {
// One line to standard error with the menu's prefix.
void Log(const char* fmt, ...) MRV_PRINTF(1, 2);
}  // namespace mrvmenu
