#include "platform/os/window_system_loss.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace mrvos {

namespace {

WindowSystemLossHandler g_handler = nullptr;

// A failed request that reaches here (SDL catches the errors it expects itself): on a
// window or drawable that is no more, the window was destroyed under us; anything else
// leaves the window unusable too, but is no player's doing.
int OnXError(Display* display, XErrorEvent* e) {
  char text[128] = "";
  XGetErrorText(display, e->error_code, text, sizeof text);
  char what[256];
  snprintf(what, sizeof what, "X error %s on request %u.%u, resource 0x%lx", text, e->request_code,
           e->minor_code, e->resourceid);
  const bool gone = e->error_code == BadWindow || e->error_code == BadDrawable;
  g_handler(gone ? WindowSystemLoss::kWindowDestroyed : WindowSystemLoss::kOtherError, what);
  abort();  // the handler ends the process
}

// No request may be made here: the connection is gone.
int OnXConnectionLost(Display*) {
  g_handler(WindowSystemLoss::kConnectionLost, "X connection lost");
  abort();
}

}  // namespace

void OnWindowSystemLoss(WindowSystemLossHandler handler) {
  g_handler = handler;
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXConnectionLost);
}

}  // namespace mrvos
