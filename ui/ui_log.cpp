/*
 * Forwards printf-style messages, prefixed, to the platform logger.
 */
#include "ui/ui_log.h"

#include <cstdarg>

namespace mrvui {

void Log(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  mrvos::LogV(kLogPrefix, fmt, args);
  va_end(args);
}

}  // namespace mrvui
