// How a running mrv-gpu ends: the game quit or went away, the window was closed, the menu's
// quit, a stop signal, a stream it cannot read. Settings the player changed and the store
// has not written yet are saved first (the delayed save would have written them a moment
// later); then the process ends at once, with no teardown under threads that still run.
#pragma once

namespace mrvhost {

[[noreturn]] void EndProcess(int code);

// The signal that asked mrv-gpu to stop, logged ("asked to stop (signal %d)"); 0 while none
// did. The caller then ends the process.
int StopAsked();

}  // namespace mrvhost
