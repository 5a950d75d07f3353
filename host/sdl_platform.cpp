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
// Motion sources folded by one pass; motion of any further source stays as it came.
constexpr int kFoldSources = 32;

// A source of motion whose every event replaces the one before: the pointer, a stick's
// axis, a finger, a sensor, the window's place. The key tells the sources apart.
struct MotionSource {
  uint32_t type = 0;
  int64_t device = 0;
  int64_t part = 0;
  bool operator==(const MotionSource&) const = default;
};

bool IsMotion(const SDL_Event& e, MotionSource* source) {
  switch (e.type) {
    case SDL_MOUSEMOTION: *source = {e.type, e.motion.which, 0}; return true;
    case SDL_JOYAXISMOTION: *source = {e.type, e.jaxis.which, e.jaxis.axis}; return true;
    case SDL_CONTROLLERAXISMOTION: *source = {e.type, e.caxis.which, e.caxis.axis}; return true;
    case SDL_CONTROLLERTOUCHPADMOTION: {
      const int64_t finger = int64_t{e.ctouchpad.touchpad} << 32 | static_cast<uint32_t>(e.ctouchpad.finger);
      *source = {e.type, e.ctouchpad.which, finger};
      return true;
    }
    case SDL_CONTROLLERSENSORUPDATE: *source = {e.type, e.csensor.which, e.csensor.sensor}; return true;
    case SDL_SENSORUPDATE: *source = {e.type, e.sensor.which, 0}; return true;
    case SDL_FINGERMOTION: *source = {e.type, e.tfinger.touchId, e.tfinger.fingerId}; return true;
    case SDL_WINDOWEVENT:
      if (e.window.event != SDL_WINDOWEVENT_MOVED) return false;
      *source = {e.type, e.window.windowID, SDL_WINDOWEVENT_MOVED};
      return true;
    default: return false;
  }
}

// One pass over the queue: which events of each motion source it holds, and which the
// window answers itself. SDL_FilterEvents drops the events a filter returns 0 for and runs
// it under SDL's queue lock, so the events are only looked at (or copied) there.
struct IdlePass {
  // The first pass notes where each source's last event stands; the second drops every
  // earlier one (adding its relative motion to the last, so nothing of the pointer's way
  // is lost) and takes the window's own events.
  bool folding = false;
  int seen = 0;  // events the first pass looked at; later ones came in between
  int index = 0;
  MotionSource sources[kFoldSources];
  int last[kFoldSources] = {};
  int rel[kFoldSources][2] = {};
  int source_count = 0;
  SDL_Event taken[kWindowEventsAtOnce];
  int count = 0;

  int Source(const MotionSource& m) {
    for (int i = 0; i < source_count; ++i) {
      if (sources[i] == m) return i;
    }
    if (source_count == kFoldSources || folding) return -1;
    sources[source_count] = m;
    return source_count++;
  }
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

int NoteMotion(void* userdata, SDL_Event* event) {
  auto* p = static_cast<IdlePass*>(userdata);
  MotionSource m;
  if (IsMotion(*event, &m)) {
    const int s = p->Source(m);
    if (s >= 0) p->last[s] = p->index;
  }
  ++p->index;
  return 1;
}

int FoldAndTake(void* userdata, SDL_Event* event) {
  auto* p = static_cast<IdlePass*>(userdata);
  const int index = p->index++;
  MotionSource m;
  if (index < p->seen && IsMotion(*event, &m)) {
    const int s = p->Source(m);
    if (s >= 0 && index < p->last[s]) {
      if (event->type == SDL_MOUSEMOTION) {
        p->rel[s][0] += event->motion.xrel;
        p->rel[s][1] += event->motion.yrel;
      }
      return 0;
    }
    if (s >= 0 && event->type == SDL_MOUSEMOTION) {
      event->motion.xrel += p->rel[s][0];
      event->motion.yrel += p->rel[s][1];
    }
    return 1;
  }
  if (p->count == kWindowEventsAtOnce || !WindowOwnEvent(*event)) return 1;
  p->taken[p->count++] = *event;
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
  IdlePass p;
  SDL_FilterEvents(NoteMotion, &p);
  p.folding = true;
  p.seen = p.index;
  p.index = 0;
  SDL_FilterEvents(FoldAndTake, &p);
  for (int i = 0; i < p.count; ++i) HandleEvent(p.taken[i]);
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
