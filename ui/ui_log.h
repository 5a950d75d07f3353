// Log lines of the rebuilt UI: "[ui] " and the message.
#pragma once
#include "platform/os/log.h"

namespace mrvui {

constexpr const char* kLogPrefix = "[ui] ";

void Log(const char* fmt, ...) MRV_PRINTF(1, 2);

}  // namespace mrvui
