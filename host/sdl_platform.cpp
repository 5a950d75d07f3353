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

namespace {

// Taken by one PollWindowOnly pass; more wait in the queue for the next.
constexpr int kWindowEventsAtOnce = 64;

struct WindowEvents {
  SDL_Event taken[kWindowEventsAtOnce];
  int count = 0;
};

bool WindowOwnEvent(const SDL_Event& e) {
  if (e.type == SDL_QUIT) return true;
  if (e.type == SDL_KEYDOWN) return e.key.keysym.scancode == SDL_SCANCODE_F11 && !e.key.repeat;
  if (e.type != SDL_WINDOWEVENT) return false;
  switch (e.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
      return true;
    default:
      return false;
  }
}

// SDL_FilterEvents drops the events this returns 0 for; it runs under SDL's queue lock, so
// the events are only copied here and handled afterwards.
int TakeWindowEvent(void* userdata, SDL_Event* event) {
  auto* w = static_cast<WindowEvents*>(userdata);
  if (w->count == kWindowEventsAtOnce || !WindowOwnEvent(*event)) return 1;
  w->taken[w->count++] = *event;
  return 0;
}

}  // namespace

bool SdlPlatform::poll_input() {
  if (window_only) {
    PollWindowOnly();
    return false;
  }
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
  return false;
}

void SdlPlatform::PollWindowOnly() {
  SDL_PumpEvents();
  WindowEvents w;
  SDL_FilterEvents(TakeWindowEvent, &w);
  for (int i = 0; i < w.count; ++i) HandleEvent(w.taken[i]);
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
      if (minimized) resize = redraw = true;
      minimized = false;
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      // SDL2 reports the size in window units; the drawable size is what the swapchain needs.
      resize = redraw = true;
      UpdateDrawableSize();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      redraw = true;  // the window's contents are gone (no compositor keeps them)
      break;
    default:
      break;
  }
}

}  // namespace mrvhost
