// The window system failing under the process. On Linux the window lives on an X server: a
// window another client destroyed (as xdotool's windowclose does) makes SDL's next request
// on it fail, and a connection the server dropped fails every request; Xlib would end the
// process for either with exit(), in the middle of whatever SDL was doing. Here they are
// handed to the caller instead, who ends the process its own way.
#pragma once

namespace mrvos {

enum class WindowSystemLoss {
  kWindowDestroyed,  // a request on a window or drawable that is no more
  kConnectionLost,   // the connection to the display is gone
  kOtherError,       // another failed request: the window is unusable too
};

// Called on the thread whose request failed; must not return (it ends the process). `what`
// is the window system's own account of the failure, one line for the log.
using WindowSystemLossHandler = void (*)(WindowSystemLoss loss, const char* what);

// Installs the handler. Called before SDL opens its display, so that SDL's own error
// handler, which puts back a changed display mode, hands on to it.
void OnWindowSystemLoss(WindowSystemLossHandler handler);

}  // namespace mrvos
