#include "native/skin_motion.h"

#include <cstdlib>

#include "config/mrvcfg.h"

namespace mrvskin {
namespace {

bool g_view = false;
float g_view_full = 16.0f;

}  // namespace

bool ReadMvView() {
  if (const char* v = mrvcfg::CStr("debug.mv_view")) {
    const float x = static_cast<float>(std::atof(v));
    g_view = x != 0.0f;
    if (x > 1.0f) g_view_full = x;
  }
  return g_view;
}

bool MvView() { return g_view; }

float MvViewGain() { return g_view_full; }

}  // namespace mrvskin
