// The window system failing under the window (platform/os/window_system_loss.h): a window
// another client destroyed, or the connection to the display lost, ends mrv-gpu as a closed
// window does: a log line, pending settings saved, code 0, at once. Any other failed request
// of the window system ends it with code 1.
#pragma once

namespace mrvhost {

// Installs the handlers. Called before SDL opens its display, so that SDL's own error
// handler, which puts back a changed display mode, hands on to these.
void EndOnWindowSystemLoss();

}  // namespace mrvhost
