#include "host/host_targets.h"

#include "config/mrvcfg.h"
#include "native/mrvnative.h"
#include "ui/mrvglyph.h"
#include "ui/mrvui.h"

namespace mrvhost {

bool HostTargets::UiRebuilt() {
  // display.ui is read again only after a settings change.
  uint32_t version = mrvcfg::Version();
  if (version != ui_version_) {
    ui_version_ = version;
    ui_rebuilt_ = mrvcfg::Get("display.ui") == "rebuilt";
  }
  return ui_rebuilt_;
}

void HostTargets::Gif(uint32_t path, const uint8_t* data, uint32_t size) {
  if (mrvnative::On()) {
    mrvnative::Gif(path, data, size, r_.gs);  // feeds the main GS itself
  } else {
    if (UiRebuilt()) mrvnative::Track(path, data, size);
    r_.gs.gif_transfer(path, data, size);
  }
  mrvglyph::Feed(path, data, size, inj_);
}

void HostTargets::Vsync(uint32_t a, uint32_t b) {
  mrvui::ArtVsync();
  r_.Vsync(a, b);
}

const char* HostTargets::GsFlushKbSetting() { return mrvcfg::CStr("debug.gs_flush_kb"); }

void HostTargets::NativeBatch(uint32_t kind, uint32_t arg, const uint8_t* data, uint32_t size) {
  mrvnative::Batch(kind, arg, data, size);
}

void HostTargets::ArtTexset(uint32_t a, uint32_t b, const uint8_t* data, uint32_t size) {
  mrvui::ArtTexset(a, b, data, size);
}

void HostTargets::ArtImageSet(uint32_t id, uint32_t width, uint32_t height, const uint8_t* data,
                              uint32_t size) {
  mrvui::ArtImageSet(id, width, height, data, size);
}

}  // namespace mrvhost
