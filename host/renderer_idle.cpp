// The window while the game sends nothing (a hung game, a long load): it still closes, and
// it still shows the game's last picture when the window system asks for it again.
#include "host/renderer.h"
#include "host/stream_loop.h"

namespace mrvhost {

namespace {

// As often as the ring's idle wait wakes: a close is answered within it.
constexpr auto kIdlePumpEvery = std::chrono::nanoseconds(kIdleWaitNs);

}  // namespace

void Renderer::IdleWindow() {
  if (!windowed) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_pump_ < kIdlePumpEvery) return;
  last_pump_ = now;
  // The present's own pump (the WSI's begin_frame) takes only the window's events too.
  platform->window_only = true;
  platform->poll_input();
  EndIfClosed();
  if (platform->redraw) {
    // The menu's last frame was laid out for the window's size then; at another size its
    // draw lists would land in the wrong places, so the picture is drawn alone until the
    // next vsync lays the menu out again.
    const bool same_size = platform->width == last_menu_size_[0] && platform->height == last_menu_size_[1];
    Present(last_scanout_, last_menu_ && same_size);
  }
  platform->window_only = false;
}

}  // namespace mrvhost
