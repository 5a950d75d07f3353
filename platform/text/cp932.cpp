#include "platform/text/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/os/log.h"

namespace mrvtext {
namespace {

constexpr const char* kCharset = "CP932";

std::mutex g_lock;
iconv_t g_cd = reinterpret_cast<iconv_t>(-1);
bool g_opened = false;
const char* g_charset = kCharset;

// Opened once: loading the gconv module costs far more than a conversion.
iconv_t Converter() {
  if (!g_opened) {
    g_opened = true;
    g_cd = iconv_open("UTF-16LE", g_charset);
    if (g_cd == reinterpret_cast<iconv_t>(-1)) {
      mrvos::LogF("[text] ", "no converter from %s (iconv_open: %s): Japanese text shows as \"?\"", g_charset,
                  strerror(errno));
    }
  }
  return g_cd;
}

}  // namespace

bool Cp932ToUtf16(const char* bytes, size_t size, std::u16string* out) {
  if (size == 0) return true;
  std::lock_guard<std::mutex> hold(g_lock);
  iconv_t cd = Converter();
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state per call
  // Code page 932 never gives more than one unit per byte.
  std::string units(size * 2, '\0');
  char* in = const_cast<char*>(bytes);
  size_t in_left = size;
  char* dst = units.data();
  size_t dst_left = units.size();
  if (iconv(cd, &in, &in_left, &dst, &dst_left) == static_cast<size_t>(-1) || in_left != 0) return false;
  const size_t n = (units.size() - dst_left) / 2;
  for (size_t i = 0; i < n; ++i) {
    out->push_back(static_cast<char16_t>(static_cast<unsigned char>(units[2 * i]) |
                                         static_cast<unsigned char>(units[2 * i + 1]) << 8));
  }
  return true;
}

}  // namespace mrvtext

namespace mrvtext::test {

void UseCharset(const char* name) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_cd != reinterpret_cast<iconv_t>(-1)) iconv_close(g_cd);
  g_cd = reinterpret_cast<iconv_t>(-1);
  g_opened = false;
  g_charset = name ? name : kCharset;
}

}  // namespace mrvtext::test
