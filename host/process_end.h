// How a running mrv-gpu ends: the game quit or went away, the window was closed, the menu's
// quit, a stop signal, a stream it cannot read. A request the game still waits on is
// answered first (the game must never wait on a renderer that is gone); then settings the
// player changed and the store has not written yet are saved (the delayed save would have
// written them a moment later), and the end's own work is done (the pipeline cache's last
// save); then the process ends at once, with no teardown under threads that still run.
#pragma once
#include <cstdint>

#include "host/gpu_shm.h"

namespace mrvhost {

[[noreturn]] void EndProcess(int code);

// Work every end of a running mrv-gpu does before the process goes; set once at start-up.
void SetEndWork(void (*work)());

// A request the game waits on while mrv-gpu works on it (the setup screen's loop): until
// RequestAnswered, an end stores `token` into the reply word and wakes the game, with the
// reply area as it then is (for the setup request: cleared, so result 0, the player quit),
// and logs "%s (mrv-gpu ends)" with `answer`.
void HoldRequest(GpuHeader* header, uint32_t token, const char* answer);
void RequestAnswered();

// The signal that asked mrv-gpu to stop, logged ("asked to stop (signal %d)"); 0 while none
// did. The caller then ends the process.
int StopAsked();

}  // namespace mrvhost
