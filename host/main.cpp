// mrv-gpu: started by the game process with the shared mapping's descriptor and
// "--parent=<game pid>". Attaches to the mapping, brings every component up in order,
// reports readiness in the status word and then serves the message ring until the game
// quits or goes away. Every exit is immediate (logs flushed, no teardown); once the ring is
// served, a request the game waits on is answered, pending settings and a grown pipeline
// cache are saved first.
#include <SDL.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "audio/mrvaudio.h"
#include "config/mrvcfg.h"
#include "config/settings_list.h"
#include "host/gpu_shm.h"
#include "host/host_log.h"
#include "host/host_targets.h"
#include "host/pipeline_cache.h"
#include "host/process_end.h"
#include "host/renderer.h"
#include "host/ring_reader.h"
#include "host/startup.h"
#include "host/stream_dispatch.h"
#include "host/stream_loop.h"
#include "input/bindings_page.h"
#include "input/mrvinput.h"
#include "menu/mrvmenu.h"
#include "native/mrvnative.h"
#include "platform/os/cpu_cores.h"
#include "platform/os/display_and_sound.h"
#include "platform/os/crash_report.h"
#include "platform/os/futex.h"
#include "platform/os/shared_memory.h"
#include "platform/os/shared_word.h"
#include "platform/os/stop_signal.h"
#include "ui/mrvglyph.h"
#include "ui/mrvui.h"

using namespace mrvhost;

namespace {

uint8_t* g_shm = nullptr;

// Readiness for the game: the status word, then a wake of every waiter.
void SetStatus(uint32_t status) {
  auto* header = reinterpret_cast<GpuHeader*>(g_shm);
  mrvos::StoreRelease(&header->status, status);
  mrvos::FutexWake(&header->status, INT_MAX);
}

// A failure after the header check: the game learns of it through status 2.
[[noreturn]] void FailStart(const char* line) {
  Log("%s", line);
  SetStatus(kGpuStatusFailed);
  mrvos::ExitNow(1);
}

// A stop asked for during start-up, seen between its stages: the process ends as a stop
// ends a running mrv-gpu (its line, code 0, pending settings saved), and a game waiting on
// the status word is told that no renderer is coming (status 2, never ready after the stop).
void EndIfStopAsked() {
  if (!StopAsked()) return;
  if (g_shm) SetStatus(kGpuStatusFailed);
  EndProcess(0);
}

}  // namespace

int main(int argc, char** argv) {
  mrvos::InstallCrashReport("[mrv-gpu] ");
  mrvos::CatchStopSignals();
  PrepareLoaderEnvironment();
  CommandLine line = ParseCommandLine(argc, argv);
  if (line.help) {
    fputs(kHelpText, stdout);
    return 0;
  }
  if (line.list_settings) {
    fputs(mrvcfg::SettingsListMarkdown({mrvinput::KeyboardPage(), mrvinput::GamepadPage()}).c_str(), stdout);
    return 0;
  }
  WatchGame(line.parent);

  std::string why;
  void* view = line.handle ? mrvos::MapSharedMemory(line.handle, kGpuShmSize, &why) : nullptr;
  if (!view) {
    Log("mapping of handle %llu failed (mrv-gpu is started by the game)",
        static_cast<unsigned long long>(line.handle));
    if (!why.empty()) Log("mapping: %s", why.c_str());
    mrvos::ExitNow(1);
  }
  mrvos::PreferPerformanceCores(LogText);
  if (!line.stream.empty()) Log("[debug] stream is not supported on %s", mrvos::OsName(mrvos::kThisOs));

  auto* header = static_cast<GpuHeader*>(view);
  if (const std::string fault = HeaderFault(*header); !fault.empty()) {
    Log("bad shm header: %s", fault.c_str());
    mrvos::ExitNow(1);
  }
  g_shm = static_cast<uint8_t*>(view);
  uint8_t* ring = g_shm + kGpuRingOffset;
  uint8_t* reply = g_shm + kGpuReplyOffset;

  mrvaudio::Init(g_shm);
  mrvcfg::Load();
  EndIfStopAsked();

  // Never destroyed: the device outlives every handle the components keep in their own
  // state, however the process ends (an exit() in a library runs their destructors).
  Renderer& r = *new Renderer;
  r.header = header;
  r.lookahead = VsyncLookahead(ring, static_cast<uint32_t>(kGpuRingSize));

  if (!mrvcfg::GetBool("debug.vulkan_validation")) setenv("GRANITE_VULKAN_NO_VALIDATION", "1", 0);
  if (!Vulkan::Context::init_loader(nullptr, false)) FailStart("no Vulkan loader");
  EndIfStopAsked();

  if (!mrvcfg::GetBool("debug.headless")) r.InitWindow();  // without a window it says so
  EndIfStopAsked();
  if (!r.windowed && !mrvcfg::Get("debug.input_test").empty()) {
    r.sdl_events = SDL_Init(SDL_INIT_EVENTS) == 0;
  }
  mrvinput::Init(reinterpret_cast<GpuPad*>(g_shm + kGpuPadOffset), r.windowed || r.sdl_events);

  if (!r.windowed && !r.InitHeadless()) FailStart("no Vulkan device");

  LoadPipelineCache(*r.device);
  SetEndWork(SavePipelineCacheAtEnd);
  EndIfStopAsked();

  GsStartOptions gso = ChooseGsOptions(mrvcfg::CStr("renderer.ssaa"),
                                       mrvcfg::GetBool("renderer.ssaa_textures"),
                                       mrvcfg::GetBool("renderer.hires_scanout"));
  r.hires = gso.hires;
  ParallelGS::GSOptions options;
  options.super_sampling = gso.rate;
  options.vram_size = 0x400000;
  options.dynamic_super_sampling = true;
  options.ordered_super_sampling = true;
  options.super_sample_textures = gso.textures;
  if (!r.gs.init(r.device, options)) FailStart("GSInterface::init failed");
  EndIfStopAsked();

  mrvnative::Init(r.device);
  EndIfStopAsked();
  mrvmenu::Init(r.device, r.platform ? r.platform->window : nullptr, reinterpret_cast<GpuSettings*>(g_shm + kGpuSettingsOffset),
                r.MenuHost());
  EndIfStopAsked();
  r.InitCrt();
  mrvglyph::Init();
  mrvglyph::SetGs(&r.gs);
  mrvui::ArtInit(&r.gs);
  mrvui::Init(g_shm);
  mrvui::MenuInit(g_shm);
  mrvui::PointerInit(g_shm);
  EndIfStopAsked();

  const VkPhysicalDeviceProperties& props = r.device->get_gpu_properties();
  Log("paraLLEl-GS on \"%s\" (Vulkan %u.%u), %s, SSAA %dx%s%s", props.deviceName,
      (props.apiVersion >> 22) & 0x7F, (props.apiVersion >> 12) & 0x3FF,
      r.windowed ? "windowed" : "headless", static_cast<int>(gso.rate),
      gso.textures ? " +textures" : "", gso.hires ? " +hires scanout" : "");
  SetStatus(kGpuStatusReady);

  HostTargets targets(r);
  StreamDispatcher<HostTargets> dispatcher(targets, header, reply, r.stream, r.pmode_raw);
  RingReader reader(header, ring, static_cast<uint32_t>(kGpuRingSize));
  switch (RunStream(reader, dispatcher, GameWatch(), r.vsyncs, header)) {
    case StreamEnd::kQuit:
      Log("quit after %llu vsyncs", static_cast<unsigned long long>(r.vsyncs));
      r.device->wait_idle();
      mrvui::ArtEnd();
      EndProcess(0);
    case StreamEnd::kParentGone:
    case StreamEnd::kStopped:
      EndProcess(0);
    case StreamEnd::kFault:
      break;
  }
  EndProcess(1);
}
