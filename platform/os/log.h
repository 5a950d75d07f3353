// One log line per message, formatted into a fixed buffer and written to standard error
// with the component's prefix. Components wrap this in their own Log().
#pragma once
#include <cstdarg>
#include <string>

#define MRV_PRINTF(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))

namespace mrvos {

constexpr int kLogLineBytes = 1024;

// Writes prefix + message + "\n" as one write(); the message is cut at kLogLineBytes.
void LogV(const char* prefix, const char* fmt, va_list args);
void LogF(const char* prefix, const char* fmt, ...) MRV_PRINTF(2, 3);

// Text from outside the program (the game's, a file name) with its control characters
// shown as "?", for a log line or the screen: it can neither end the line nor drive the
// terminal.
std::string Printable(std::string text);

// Flushes the C streams and ends the process without static teardown, so no destructor
// races a thread that is still running.
[[noreturn]] void ExitNow(int code);

}  // namespace mrvos
