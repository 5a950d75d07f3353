// A request from outside to stop (SIGTERM, or SIGINT from a terminal). The handler only
// notes it; the main loop sees the note and ends the process in order, saving what must be
// saved first (a handler may call nothing that is not async-signal-safe). A second request
// while the first is still pending ends the process at once, as the signal always did, so a
// main thread that is stuck can still be stopped.
#pragma once

namespace mrvos {

// Installs the handlers. Call it before SDL starts: SDL then leaves these signals alone
// (it installs its own only where nobody else has).
void CatchStopSignals();

// The signal that asked the process to stop, or 0 while none did.
int StopSignal();

}  // namespace mrvos
