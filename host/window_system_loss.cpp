#include "host/window_system_loss.h"

#include <X11/Xlib.h>

#include "host/host_log.h"
#include "host/process_end.h"

namespace mrvhost {

namespace {

// A failed request that reaches here (SDL catches the errors it expects itself): on a
// window or drawable that is no more, the window was destroyed under us; anything else
// leaves the window unusable too, but is no player's doing.
int OnXError(Display* display, XErrorEvent* e) {
  char text[128] = "";
  XGetErrorText(display, e->error_code, text, sizeof text);
  Log("X error %s on request %u.%u, resource 0x%lx", text, e->request_code, e->minor_code, e->resourceid);
  if (e->error_code == BadWindow || e->error_code == BadDrawable) {
    Log("window destroyed");
    EndProcess(0);
  }
  Log("window system error");
  EndProcess(1);
}

// No request may be made here: the connection is gone.
int OnXConnectionLost(Display*) {
  Log("X connection lost");
  EndProcess(0);
}

}  // namespace

void EndOnWindowSystemLoss() {
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXConnectionLost);
}

}  // namespace mrvhost
