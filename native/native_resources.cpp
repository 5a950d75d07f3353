// The native renderer's resources, made once: its programs from the embedded modules with
// their explicit layouts, and the settings that steer live compositing and shots.
#include <cstdlib>
#include <set>
#include <string>

#include "config/mrvcfg.h"
#include "host/mrvprof.h"
#include "native/draw_state.h"
#include "native/mrvfx.h"
#include "native/mrvnative.h"
#include "native/mrvskin.h"
#include "native/native_frame.h"
#include "native/native_gpu.h"
#include "native_shaders.h"
#include "platform/vulkan/device.h"

namespace mrvnative {
namespace {

// The modules by the names the renderer gives them.
const unsigned char* const kVert = mrvshaders::kNativeVert;
const unsigned char* const kFrag = mrvshaders::kNativeFrag;
const unsigned char* const kComp = mrvshaders::kNativeCompositeComp;
const unsigned char* const kRestore = mrvshaders::kNativeRestoreComp;
const unsigned char* const kOutline = mrvshaders::kNativeOutlineComp;

constexpr uint32_t kCompositePushBytes = 28;
constexpr uint32_t kRestorePushBytes = 20;
constexpr uint32_t kOutlinePushBytes = 96;

bool g_ready = false;
bool g_live = true;
int g_thr = 12;
std::string g_dir = "/tmp/mrv_native";
std::set<uint32_t> g_shots;
Vulkan::Program* g_prog = nullptr;
Vulkan::Program* g_comp[2][2] = {};  // [ownership plane][depth ranges]
Vulkan::Program* g_restore = nullptr;
Vulkan::Program* g_shadow = nullptr;
Vulkan::Program* g_outline = nullptr;

void CreatePrograms(Vulkan::Device& device) {
  Vulkan::ResourceLayout vert, frag;
  vert.input_mask = 0xF;
  vert.sets[0].uniform_buffer_mask = 1u << 0;
  frag.sets[0].uniform_buffer_mask = 1u << 0;
  frag.sets[0].sampled_image_mask = 1u << 1;
  frag.output_mask = 0x7;  // colour, motion, object id
  g_prog = device.request_program(kVert, mrvshaders::kNativeVertSize, kFrag, mrvshaders::kNativeFragSize, &vert,
                                  &frag);

  Vulkan::ResourceLayout comp;
  comp.sets[0].sampled_image_mask = 0xF;
  comp.sets[0].storage_buffer_mask = 1u << 4 | 1u << 8 | 1u << 9;  // the GS planes, the samples taken, depth ranges
  comp.sets[0].storage_image_mask = 1u << 5 | 1u << 6;
  comp.push_constant_size = kCompositePushBytes;
  const uint32_t threads = DriverThreads(device);
  for (uint32_t owner : {0u, 1u}) {
    for (uint32_t ranges : {0u, 1u}) {
      const uint32_t constants[3] = {owner, ranges, threads};
      g_comp[owner][ranges] = device.request_program(kComp, mrvshaders::kNativeCompositeCompSize, &comp, constants, 3);
    }
  }

  Vulkan::ResourceLayout restore;
  restore.sets[0].storage_buffer_mask = 1u << 4 | 1u << 7 | 1u << 8;  // the GS planes, the blocks, the samples taken
  restore.sets[0].storage_image_mask = 1u << 5;
  restore.push_constant_size = kRestorePushBytes;
  g_restore = device.request_program(kRestore, mrvshaders::kNativeRestoreCompSize, &restore);

  g_shadow = CreateShadowProgram(device);

  Vulkan::ResourceLayout outline;
  outline.sets[0].sampled_image_mask = 1u << 0;
  outline.sets[0].storage_image_mask = 1u << 1;
  outline.push_constant_size = kOutlinePushBytes;
  g_outline = device.request_program(kOutline, mrvshaders::kNativeOutlineCompSize, &outline);
}

}  // namespace

std::set<uint32_t> ParseShotVsyncs(const char* text) {
  std::set<uint32_t> shots;
  const char* p = text;
  while (*p) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(p, &end, 0);
    if (end == p) break;
    shots.insert(static_cast<uint32_t>(v));
    p = *end ? end + 1 : end;
  }
  return shots;
}

bool InitResources(Vulkan::Device* device) {
  if (g_ready) return true;
  if (!device) {
    Log("no Vulkan device: the native renderer stays off");
    return false;
  }
  mrvprof::Init();
  if (const char* v = mrvcfg::CStr("debug.native_live")) g_live = std::atoi(v) != 0;
  if (const char* v = mrvcfg::CStr("debug.native_thr")) g_thr = std::atoi(v);
  if (const char* v = mrvcfg::CStr("debug.native_dir")) g_dir = v;
  g_shots.clear();
  if (const char* v = mrvcfg::CStr("debug.native_shot")) g_shots = ParseShotVsyncs(v);
  CreatePrograms(*device);
  if (!mrvskin::Init(device)) return false;
  mrvfx::Init(device);
  Log("on: set-0 strip batches, scale %dx, live %s, %zu shot vsyncs -> %s", ScaleSetting(),
      g_live ? "on" : "off", g_shots.size(), g_dir.c_str());
  g_ready = g_prog && g_comp[0][0] && g_comp[0][1] && g_comp[1][0] && g_comp[1][1] && g_restore;
  return g_ready;
}

bool ResourcesReady() { return g_ready; }

bool LiveCompositing() { return g_live; }

bool ShotWithin(uint32_t after, uint32_t upto) {
  auto it = g_shots.upper_bound(after);
  return it != g_shots.end() && uint64_t{*it} <= uint64_t{after} + (upto - after);
}

bool TakeShotAt(uint32_t vsync) { return g_shots.erase(vsync) != 0; }

Vulkan::Program* DrawProgram() { return g_prog; }
Vulkan::Program* CompositeProgram(bool owner, bool depth_ranges) { return g_comp[owner][depth_ranges]; }
Vulkan::Program* RestoreProgram() { return g_restore; }
Vulkan::Program* ShadowProgram() { return g_shadow; }
Vulkan::Program* OutlineProgram() { return g_outline; }
int CompositeThreshold() { return g_thr; }
const std::string& ShotFolder() { return g_dir; }

}  // namespace mrvnative
