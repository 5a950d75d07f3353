// The settings menu and setup screen as the renderer host calls them.
#pragma once
#include <cstdint>
#include <string>

struct GpuSettings;
struct SDL_Window;
union SDL_Event;
namespace Vulkan {
class CommandBuffer;
class Device;
}

namespace mrvmenu {

// The host's callbacks, in this order: re-apply display settings, take a screenshot to a
// path, quit.
struct Host {
  void (*apply)();
  void (*shot)(const std::string& path);
  void (*quit)();
};

// Per-vsync figures handed to Frame (the menu copies them).
struct Stats {
  uint32_t out_w, out_h;          // output size
  uint32_t image_w, image_h;      // last blitted source
  uint32_t scanout_w, scanout_h;  // this vsync's scan-out, 0 when none
  const char* present;            // present-mode name, "headless" without a window
  uint32_t ring_used, ring_size;
  uint64_t vsyncs, presents, native_presents;
  uint32_t batches;
  bool native;
  bool live_window;
  float picture[4];  // the game picture in the window: x, y, width, height
  uint32_t window_fit;  // the largest window scale the window's display holds, 0 unknown
};
static_assert(sizeof(Stats) == 96);

// window is null when headless; settings is the GpuSettings block of the mapping.
void Init(Vulkan::Device* device, SDL_Window* window, GpuSettings* settings, const Host& host);
// Offered every window event first; true when the menu consumed it.
bool Event(const SDL_Event& event);
// The setup screen: shown from SetupBegin until SetupResult is not 0 (1 continue with
// *path, -1 quit).
void SetupBegin(int reason, const std::string& path, const std::string& folder);
int SetupResult(std::string* path);
void Frame(uint32_t vsync, const Stats& stats);
// True while the settings menu is open.
bool IsOpen();
// True when the last frame left something to draw (menu, overlay, setup screen, rebuilt UI).
bool Visible();
// Records the last frame's draw lists into the current render pass of a width x height target.
void Draw(Vulkan::CommandBuffer& cmd, uint32_t width, uint32_t height);
// A scripted menu test is running; *width, *height: the display size it forces.
bool TestRunning(uint32_t* width, uint32_t* height);
// The page shot due after this frame (empty when none), with the size to write it at.
std::string TestShot(uint32_t* width, uint32_t* height);

}  // namespace mrvmenu
