#include "host/sdl_platform.h"

#include <SDL_vulkan.h>

#include <algorithm>

#include "config/mrvcfg.h"
#include "host/host_log.h"
#include "input/mrvinput.h"
#include "menu/mrvmenu.h"

namespace mrvhost {

void SetFullscreen(SDL_Window* window, bool on) {
  SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

VkSurfaceKHR SdlPlatform::create_surface(VkInstance instance, VkPhysicalDevice) {
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  if (!SDL_Vulkan_CreateSurface(window, instance, &surface)) {
    Log("SDL_Vulkan_CreateSurface: %s", SDL_GetError());
    return VK_NULL_HANDLE;
  }
  return surface;
}

std::vector<const char*> SdlPlatform::get_instance_extensions() {
  unsigned count = 0;
  if (!SDL_Vulkan_GetInstanceExtensions(window, &count, nullptr)) return {};
  std::vector<const char*> names(count);
  if (!SDL_Vulkan_GetInstanceExtensions(window, &count, names.data())) return {};
  names.resize(count);
  return names;
}

bool SdlPlatform::poll_input() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
  return false;
}

void SdlPlatform::ToggleFullscreen() {
  fullscreen = !fullscreen;
  SetFullscreen(window, fullscreen);
  mrvcfg::Set("display.fullscreen", fullscreen ? "1" : "0");
}

void SdlPlatform::UpdateDrawableSize() {
  int w = 0, h = 0;
  SDL_Vulkan_GetDrawableSize(window, &w, &h);
  width = static_cast<uint32_t>(std::max(w, 1));
  height = static_cast<uint32_t>(std::max(h, 1));
}

void SdlPlatform::HandleEvent(const SDL_Event& event) {
  if (event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_F11 &&
      !event.key.repeat) {
    ToggleFullscreen();
    return;
  }
  if (mrvmenu::Event(event) || mrvinput::Event(event)) return;
  if (event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT) {
    SDL_free(event.drop.file);  // SDL hands the text over; only the setup screen takes drops
    return;
  }
  if (event.type == SDL_QUIT) {
    is_alive = false;
    return;
  }
  if (event.type != SDL_WINDOWEVENT) return;
  switch (event.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
      is_alive = false;
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      minimized = true;
      break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
      if (minimized) resize = true;
      minimized = false;
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      // SDL2 reports the size in window units; the drawable size is what the swapchain needs.
      resize = true;
      UpdateDrawableSize();
      break;
    default:
      break;
  }
}

}  // namespace mrvhost
