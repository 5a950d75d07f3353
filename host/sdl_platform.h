// SdlPlatform: the renderer's window as the WSI drives it. It owns the window's state
// (alive, full screen, minimised, drawable size), makes the Vulkan surface, and pumps the
// window's events: F11 toggles full screen, every other event goes to the menu first, then
// to the input layer, and only what neither took reaches the window itself.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/vulkan/frame_timer.h"
#include "platform/vulkan/wsi_platform.h"

namespace mrvhost {

class SdlPlatform : public Vulkan::WSIPlatform {
public:
  SdlPlatform() = default;
  // The window itself stays (the process ends with it).
  ~SdlPlatform() override = default;

  VkSurfaceKHR create_surface(VkInstance instance, VkPhysicalDevice gpu) override;
  // SDL2 has no surface destructor of its own: the kit's vkDestroySurfaceKHR serves.
  std::vector<const char*> get_instance_extensions() override;
  uint32_t get_surface_width() override { return width; }
  uint32_t get_surface_height() override { return height; }
  bool alive(Vulkan::WSI&) override { return is_alive; }
  // Handles every pending event; false once the queue is empty. With window_only, only the
  // window's own events are taken (PollWindowOnly).
  bool poll_input() override;
  bool poll_input_async(Granite::InputTrackerHandler*) override { return poll_input(); }

  // One event, as poll_input routes it.
  void HandleEvent(const SDL_Event& event);
  // Takes out of the queue, in their order, only the events the window answers itself (quit
  // and close, expose, size, minimise and restore, F11) and routes them as poll_input does;
  // keys, the mouse, focus, drops and pads stay queued for the next full pump. While the
  // game sends nothing, the window so stays answerable without the menu or the game's
  // input seeing anything earlier than they would. Motion is folded meanwhile: of each
  // source (the pointer, a stick's axis, a finger, a sensor) only its latest event stays,
  // so a mouse moved for minutes cannot fill SDL's queue and push the close out of it.
  void PollWindowOnly();
  // Raised on a restore after minimising and on a drawable-size change; the WSI rebuilds
  // the swapchain and clears it.
  bool ResizeRequested() const { return should_resize(); }

  Util::FrameTimer timer;
  SDL_Window* window = nullptr;
  bool is_alive = true;    // false after a quit event, a close request or the menu's quit
  bool fullscreen = false;
  bool minimized = false;
  bool redraw = false;       // exposed, resized or restored since the last present
  bool window_only = false;  // poll_input takes only the window's own events
  uint32_t width = 1024;   // drawable size in pixels
  uint32_t height = 896;

private:
  void ToggleFullscreen();
  void UpdateDrawableSize();
};

// Full screen on or off (desktop-sized full screen, as SDL3's default).
void SetFullscreen(SDL_Window* window, bool on);

}  // namespace mrvhost
