#include <cstdarg>

#include "native/mrvnative.h"

namespace mrvnative {

void Log(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  mrvos::LogV(kLogPrefix, fmt, args);
  va_end(args);
}

}  // namespace mrvnative
