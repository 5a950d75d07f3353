// Log lines of the renderer host: "[mrv-gpu] " and the message, one line on stderr.
#pragma once
#include "platform/os/log.h"

namespace mrvhost {

constexpr const char* kLogPrefix = "[mrv-gpu] ";

void Log(const char* fmt, ...) MRV_PRINTF(1, 2);
// The same for a plain string (a logging callback for the platform layer).
void LogText(const char* text);

}  // namespace mrvhost
