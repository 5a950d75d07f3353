#include "host/host_log.h"

namespace mrvhost {

void Log(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  mrvos::LogV(kLogPrefix, fmt, args);
  va_end(args);
}

void LogText(const char* text) { mrvos::LogF(kLogPrefix, "%s", text); }

}  // namespace mrvhost
