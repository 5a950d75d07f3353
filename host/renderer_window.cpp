// The window: its creation at start-up, the events it pumps, and the display settings the
// menu applies live.
#include <SDL.h>
#include <SDL_vulkan.h>

#include <algorithm>

#include "config/mrvcfg.h"
#include "host/host_log.h"
#include "host/process_end.h"
#include "host/renderer.h"
#include "host/window_system_loss.h"
#include "platform/os/display_and_sound.h"

namespace mrvhost {

namespace {

constexpr const char* kWindowTitle = "Morvane Ardent (mrv-gpu)";
// The smallest window the window manager is asked to allow: the game's picture at 1x, at
// which the menu and the setup screen still show every control at a legible size.
constexpr int kMinWidth = static_cast<int>(kBaseWidth), kMinHeight = static_cast<int>(kBaseHeight);

// The menu's callbacks are plain functions: they reach the one renderer through this.
Renderer* g_renderer = nullptr;

Vulkan::PresentMode PresentModeSetting() {
  return static_cast<Vulkan::PresentMode>(PresentModeFromSetting(mrvcfg::Get("display.present")));
}

// Where a window may lie on a display: its usable area (without the desktop's panels), less
// the frame the window manager draws around `window` where it has told it (not yet right
// after the window was made). Empty when SDL cannot say.
SDL_Rect WindowRoom(SDL_Window* window, int display) {
  SDL_Rect usable{};
  if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0) return SDL_Rect{};
  int top = 0, left = 0, bottom = 0, right = 0;
  if (!window || SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) {
    top = left = bottom = right = 0;
  }
  return {usable.x + left, usable.y + top, usable.w - left - right, usable.h - top - bottom};
}

void LogScaleTaken(int scale, int taken, const SDL_Rect& room) {
  if (taken < scale) {
    Log("window: %dx does not fit the display (%d x %d free): %dx", scale, room.w, room.h, taken);
  }
}

// A window grown past the room's edge moves back into it, so that its bottom (the menu's
// footer) stays on the screen.
void KeepInRoom(SDL_Window* window, const SDL_Rect& room) {
  if (room.w <= 0 || room.h <= 0) return;
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GetWindowSize(window, &w, &h);
  const int nx = std::max(std::min(x, room.x + room.w - w), room.x);
  const int ny = std::max(std::min(y, room.y + room.h - h), room.y);
  if (nx != x || ny != y) SDL_SetWindowPosition(window, nx, ny);
}

void ApplyCallback() { g_renderer->ApplyDisplay(); }
void ShotCallback(const std::string& path) { g_renderer->shot_path = path; }
void QuitCallback() {
  if (g_renderer->platform) {
    g_renderer->platform->is_alive = false;  // the next present ends the process
  } else {
    EndProcess(0);
  }
}

}  // namespace

bool Renderer::InitWindow() {
  // Each way to run without a window ends with the line that says so.
  auto headless = [](const std::string& line = "no window; running headless") {
    Log("%s", line.c_str());
    return false;
  };
  if (!mrvos::WindowWorthTrying()) {
    Log("no display (DISPLAY and WAYLAND_DISPLAY are not set)");
    return headless();
  }
  EndOnWindowSystemLoss();
  // A display named but not there is told in one line, without what SDL's drivers say of
  // their tries.
  const mrvos::DisplayPlaces places = mrvos::DisplayPlacesOfThisProcess();
  const char* asked = mrvos::VideoDriverToAsk(mrvos::kThisOs, places);
  if (asked) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, asked, SDL_HINT_OVERRIDE);  // over an empty variable
  const std::string no_display = "cannot open display " + mrvos::DisplayName(places) + "; running headless";
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
    if (asked) return headless(no_display);
    Log("SDL_Init: %s", SDL_GetError());
    return headless();
  }
  const bool chosen = places.video_driver && *places.video_driver;
  if (!chosen && mrvos::WindowlessVideoDriver(SDL_GetCurrentVideoDriver())) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
    return headless(no_display);
  }
  window_scale = WindowScale(mrvcfg::GetInt("display.window_scale"));
  // The window opens centred on the first display; no larger than that display holds.
  const SDL_Rect room = WindowRoom(nullptr, 0);
  window_fit = WindowScaleFit(room.w, room.h);
  const int taken = TakenWindowScale(window_scale, window_fit);
  LogScaleTaken(window_scale, taken, room);
  platform = std::make_unique<SdlPlatform>();
  const int w = static_cast<int>(kBaseWidth) * taken;
  const int h = static_cast<int>(kBaseHeight) * taken;
  platform->window = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                      w, h,
                                      SDL_WINDOW_VULKAN | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
  if (!platform->window) {
    Log("SDL_CreateWindow: %s", SDL_GetError());
    platform.reset();
    return headless();
  }
  SDL_SetWindowMinimumSize(platform->window, kMinWidth, kMinHeight);
  if (FullscreenAtStart(mrvcfg::Get("display.fullscreen"))) {
    platform->fullscreen = true;
    SetFullscreen(platform->window, true);
    SDL_PumpEvents();  // SDL2 has no SDL_SyncWindow: let the change reach the window
  }
  int dw = 0, dh = 0;
  SDL_Vulkan_GetDrawableSize(platform->window, &dw, &dh);
  platform->width = static_cast<uint32_t>(dw > 0 ? dw : w);
  platform->height = static_cast<uint32_t>(dh > 0 ? dh : h);

  wsi = std::make_unique<Vulkan::WSI>();
  wsi->set_platform(platform.get());
  wsi->set_backbuffer_format(Vulkan::BackbufferFormat::UNORM);
  wsi->set_extra_usage_flags(VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT);
  wsi->set_present_mode(PresentModeSetting());
  display = ReadPictureSettings();
  Log("window: present %s, aspect %s, %s scaling, %s filter, F11 fullscreen",
      mrvcfg::Get("display.present").c_str(), display.aspect.c_str(),
      display.integer_scale ? "integer" : "fit", display.nearest ? "nearest" : "linear");
  if (!wsi->init_context_from_platform(1, {}, 0x640) || !wsi->init_device() ||
      !wsi->init_surface_swapchain()) {
    Log("WSI init failed");
    wsi.reset();
    SDL_DestroyWindow(platform->window);
    platform.reset();
    return headless();
  }
  windowed = true;
  device = &wsi->get_device();
  return true;
}

mrvmenu::Host Renderer::MenuHost() {
  g_renderer = this;
  return {ApplyCallback, ShotCallback, QuitCallback};
}

void Renderer::ApplyDisplay() {
  display = ReadPictureSettings();
  if (!windowed) return;
  const bool f = mrvcfg::GetBool("display.fullscreen");
  if (f != platform->fullscreen) {
    platform->fullscreen = f;
    SetFullscreen(platform->window, f);
  }
  const int scale = WindowScale(mrvcfg::GetInt("display.window_scale"));
  if (scale != window_scale) {
    window_scale = scale;
    if (!platform->fullscreen) {
      SDL_Window* window = platform->window;
      const SDL_Rect room = WindowRoom(window, SDL_GetWindowDisplayIndex(window));
      window_fit = WindowScaleFit(room.w, room.h);
      const int taken = TakenWindowScale(scale, window_fit);
      LogScaleTaken(scale, taken, room);
      SDL_SetWindowSize(window, static_cast<int>(kBaseWidth) * taken, static_cast<int>(kBaseHeight) * taken);
      KeepInRoom(window, room);
    }
  }
  const Vulkan::PresentMode mode = PresentModeSetting();
  if (mode != wsi->get_present_mode()) {
    Log("present mode -> %s (swapchain recreated)", mrvcfg::Get("display.present").c_str());
    wsi->set_present_mode(mode);
  }
}

void Renderer::WatchWindow() {
  if (!windowed) return;
  platform->PollWindowOnly();
  EndIfClosed();
}

bool Renderer::PollWindow() {
  if (!platform) return false;
  platform->poll_input();
  return platform->is_alive;
}

void Renderer::DrawableSize(uint32_t* width, uint32_t* height) const {
  *width = platform ? platform->width : 0;
  *height = platform ? platform->height : 0;
  // What is drawn is the swapchain: SDL's idea of the window's size can differ from it (a
  // full screen that no window manager carried out leaves the window as it was).
  if (wsi && wsi->get_width() > 0 && wsi->get_height() > 0) {
    *width = wsi->get_width();
    *height = wsi->get_height();
  }
}

const char* Renderer::PresentModeName() const {
  if (!windowed) return "headless";
  return mrvhost::PresentModeName(static_cast<int>(wsi->get_present_mode()));
}

}  // namespace mrvhost
