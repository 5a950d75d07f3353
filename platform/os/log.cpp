#include "log.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace mrvos {

void LogV(const char* prefix, const char* fmt, va_list args) {
  char line[kLogLineBytes + 256];
  size_t n = static_cast<size_t>(snprintf(line, 256, "%s", prefix));
  if (n > 255) n = 255;
  char message[kLogLineBytes];
  vsnprintf(message, sizeof message, fmt, args);
  size_t m = strlen(message);
  memcpy(line + n, message, m);
  line[n + m] = '\n';
  // One write keeps lines from several threads whole.
  const char* p = line;
  size_t left = n + m + 1;
  while (left > 0) {
    ssize_t w = write(STDERR_FILENO, p, left);
    if (w <= 0) break;
    p += w;
    left -= static_cast<size_t>(w);
  }
}

void LogF(const char* prefix, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  LogV(prefix, fmt, args);
  va_end(args);
}

std::string Printable(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return text;
}

void ExitNow(int code) {
  fflush(nullptr);
  _exit(code);
}

}  // namespace mrvos
