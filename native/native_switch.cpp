// The native renderer's switch: on at start when renderer.native is on and its resources
// set up (Apply, with the GS, switches it live).
#include <algorithm>

#include "config/mrvcfg.h"
#include "native/mrvnative.h"
#include "native/native_gpu.h"

namespace mrvnative {
namespace {

bool g_on = false;
int g_scale = 2;
Vulkan::Device* g_dev = nullptr;

}  // namespace

bool Init(Vulkan::Device* device) {
  g_dev = device;
  ReadScale();
  if (!mrvcfg::GetBool("renderer.native")) return false;
  const bool ready = InitResources(device);
  if (ready) g_on = true;
  return ready;
}

void SetOn(bool on) { g_on = on; }

Vulkan::Device* KeptDevice() { return g_dev; }

void ReadScale() { g_scale = std::clamp(mrvcfg::GetInt("renderer.native_scale"), 1, 8); }

int ScaleSetting() { return g_scale; }

bool On() { return g_on; }

}  // namespace mrvnative
