// The renderer object: the graphics state of the host, one instance owned by main and built
// once the settings are loaded. It lives until the process ends and is never destroyed:
// every exit is immediate, so no teardown runs under live threads, and should a library end
// the process with exit(), the device still outlives the handles other components keep.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/crt_look.h"
#include "host/crt_pass.h"
#include "host/display_settings.h"
#include "host/gpu_shm.h"
#include "host/picture_placement.h"
#include "host/present_policy.h"
#include "host/sdl_platform.h"
#include "host/ssaa_live.h"
#include "host/stream_dispatch.h"
#include "host/vsync_lookahead.h"
#include "host/vsync_stats.h"
#include "menu/mrvmenu.h"
#include "platform/gs/gs_interface.h"
#include "platform/vulkan/context.h"
#include "platform/vulkan/device.h"
#include "platform/vulkan/wsi.h"

namespace mrvhost {

class Renderer {
public:
  Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // The window, its WSI and device; unless it fails: why, and that the run goes on headless,
  // logged, false, nothing kept.
  bool InitWindow();
  // The device for a run without a window: a context with one thread index and four
  // frame contexts. False when no Vulkan device can be had.
  bool InitHeadless();
  // The CRT filter's program.
  void InitCrt();

  // One vsync of the stream (message type 3): a = the game's vsync number, b = the field
  // phase for the GS.
  void Vsync(uint32_t a, uint32_t b);

  // While the ring is empty (the game sends nothing): at most once an idle wait (100 ms)
  // since the last pump, the window's own events (SdlPlatform::PollWindowOnly), the last picture drawn
  // again when the window was exposed, resized or restored, and the process ended (settings
  // saved) when it was closed. Keys and the mouse wait for the next vsync; the game is told
  // nothing (no pad, no vsync, no menu frame).
  void IdleWindow();

  // While messages keep the loop busy: the window's own events (SdlPlatform::PollWindowOnly),
  // and the process ended (settings saved) when it was closed. Nothing is drawn.
  void WatchWindow();

  // The window platform: pump its events, false once it was closed (or without a window);
  // its drawable size; the present mode's name ("headless" without a window).
  bool PollWindow();
  void DrawableSize(uint32_t* width, uint32_t* height) const;
  const char* PresentModeName() const;

  // One swapchain frame: the game picture (scaled, filtered, CRT), then the menu.
  void Present(const ParallelGS::ScanoutResult& scanout, bool draw_menu);
  // Clears `target` (in TRANSFER_DST_OPTIMAL) and blits the game picture into it, or when
  // `crt` blits it into the CRT intermediate image and leaves `target` to the CRT pass's
  // render pass, which clears it; *native_used: the native live image was shown.
  void BlitGame(Vulkan::CommandBuffer& cmd, const Vulkan::Image& target,
                const ParallelGS::ScanoutResult& scanout, bool* native_used, bool crt);
  // The whole picture into `target` (any layout before): BlitGame, then a render pass with
  // the CRT pass and the menu when asked; `target` ends in `final_layout` (swapchain images
  // in PRESENT_SRC_KHR).
  void ComposeFrame(Vulkan::CommandBuffer& cmd, const Vulkan::Image& target,
                    const ParallelGS::ScanoutResult& scanout, bool crt, bool menu,
                    VkImageLayout final_layout, bool* native_used);
  // A PNG of the game picture: width x height (0 x 0: the source height at the aspect),
  // with the menu drawn over it when asked; never with the CRT filter. Without a scan-out
  // image, the shown menu alone (the setup screen) when asked for at a given size.
  void WritePngOf(const ParallelGS::ScanoutResult& scanout, const std::string& path,
                  uint32_t width, uint32_t height, bool with_menu);
  // Where WritePngOf(scanout, ..., width, height, ...) places the game picture in its image
  // (x, y, w, h into picture_out); left as it is without a scan-out image.
  void PictureInShot(const ParallelGS::ScanoutResult& scanout, uint32_t width, uint32_t height,
                     float picture_out[4]);

  // The callbacks the menu calls: apply display settings, take a screenshot, quit.
  mrvmenu::Host MenuHost();
  // Re-reads the display settings; with a window also full screen, size and present mode.
  void ApplyDisplay();

  std::unique_ptr<Vulkan::Context> context;          // headless only
  std::unique_ptr<Vulkan::Device> headless_device;   // headless only
  std::unique_ptr<SdlPlatform> platform;             // the window platform
  std::unique_ptr<Vulkan::WSI> wsi;                  // window system integration
  Vulkan::Device* device = nullptr;                  // what everything renders on
  ParallelGS::GSInterface gs;                        // the main GS
  bool windowed = false;                             // window, device and swapchain exist
  bool sdl_events = false;                           // SDL's event subsystem runs without a window
  GpuHeader* header = nullptr;                       // the mapping's header (set by start-up)
  uint64_t vsyncs = 0;                               // vsyncs handled
  StreamCounters stream;                             // messages, GIF bytes, native batches
  uint64_t presents = 0;                             // swapchain presents
  uint64_t native_presents = 0;                      // ... that showed the native live image
  uint32_t batches_last = 0;                         // native batches of the previous vsync
  std::string shot_path;                             // screenshot asked for by the menu
  int window_scale = 2;                              // last applied display.window_scale
  int window_fit = 0;                                // largest scale the window's display holds, 0 unknown
  bool pmode_raw;                                    // debug.pmode_raw: PMODE stored as written
  std::chrono::steady_clock::time_point stats_clock; // start of the statistics period
  int hires = 0;                                     // high-resolution scan-out requested
  PictureSettings display;                           // aspect, integer_scale, nearest
  Vulkan::Program* crt_program = nullptr;            // the CRT pass
  Vulkan::ImageHandle crt_image;                     // its input at the source's size
  CrtWork crt_work;                                  // its passes' images at the source's size
  Rect crt_viewport;                                 // where the CRT pass draws
  float crt_source[2] = {448.0f, 512.0f};            // source lines and width in scan-out units
  Size image_size;                                   // the last blitted source rectangle
  IntervalStats intervals;                           // worst_ms, worst_vsync, over_20ms
  float picture[4] = {};                             // the game picture in the window: x, y, w, h
  PresentMemory present_memory;                      // last_live, repeats, skipped
  // The look for the game's next Vsync in the ring (its ring set by start-up).
  VsyncLookahead lookahead{nullptr, static_cast<uint32_t>(kGpuRingSize)};
  uint64_t last_present_vsync = 0;                   // vsyncs at the last present
  uint32_t settings_version = 0;                     // settings change counter last seen
  SsaaApplied ssaa;                                  // super-sampling applied live

private:
  void ApplyLiveSettings();
  void CircuitWriteback();
  mrvmenu::Stats BuildStats(uint32_t scanout_w, uint32_t scanout_h, bool test_running,
                            uint32_t test_w, uint32_t test_h);
  void DecideAndPresent(uint32_t a, const ParallelGS::ScanoutResult& scanout, bool test_running);
  void CountVsync(uint32_t a);
  // A closed window (or the menu's quit) ends the process: "window closed", settings saved.
  void EndIfClosed();

  std::vector<Vulkan::ImageHandle> chain_;  // the halving chain of the last blit
  // What the last vsync showed, for drawing it again while the game is silent: its scan-out,
  // whether the menu was drawn over it and the size the menu's frame was laid out for.
  ParallelGS::ScanoutResult last_scanout_;
  bool last_menu_ = false;
  uint32_t last_menu_size_[2] = {};
  std::chrono::steady_clock::time_point last_pump_;  // the window's events were last pumped
};

}  // namespace mrvhost
