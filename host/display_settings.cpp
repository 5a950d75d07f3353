#include "host/display_settings.h"

#include <algorithm>

#include "config/mrvcfg.h"

namespace mrvhost {

int PresentModeFromSetting(std::string_view value) {
  if (value == "fifo" || value == "vsync") return kPresentFifo;
  if (value == "auto") return kPresentAuto;
  if (value == "immediate") return kPresentImmediate;
  return kPresentMailbox;
}

const char* PresentModeName(int mode) {
  switch (mode) {
    case kPresentFifo: return "FIFO (vsync)";
    case kPresentAuto: return "Auto";
    case kPresentImmediate: return "Immediate";
    default: return "Mailbox";
  }
}

int WindowScale(int setting) { return std::max(setting, 1); }

int WindowScaleFit(int room_w, int room_h) {
  if (room_w <= 0 || room_h <= 0) return 0;
  return std::max(std::min(room_w / static_cast<int>(kBaseWidth), room_h / static_cast<int>(kBaseHeight)), 1);
}

int TakenWindowScale(int scale, int fit) { return fit > 0 ? std::min(scale, fit) : scale; }

bool FullscreenAtStart(std::string_view value) { return value != "0"; }

PictureSettings ReadPictureSettings() {
  PictureSettings s;
  s.aspect = mrvcfg::Get("display.aspect");
  s.integer_scale = mrvcfg::Get("display.scale_mode") == "integer";
  s.nearest = mrvcfg::Get("display.filter") == "nearest";
  return s;
}

}  // namespace mrvhost
