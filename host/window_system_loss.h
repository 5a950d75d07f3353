// The X server under the window. A window another client destroyed (as xdotool's windowclose
// does) makes SDL's next request on it fail, and a connection the server dropped fails every
// request; Xlib ends the process for either with exit(), in the middle of whatever SDL was
// doing. Here both end mrv-gpu as a closed window does: a log line, pending settings saved,
// code 0, at once.
#pragma once

namespace mrvhost {

// Installs the handlers. Called before SDL opens its display, so that SDL's own error
// handler, which puts back a changed display mode, hands on to these.
void EndOnWindowSystemLoss();

}  // namespace mrvhost
