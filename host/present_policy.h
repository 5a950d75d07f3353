// Whether a vsync is presented. With the menu open (or a menu test running) every vsync is;
// otherwise only one that brought something new, and not while the renderer lags two or
// more vsyncs behind the game with the game's next Vsync already in the ring, and has
// presented within the last three.
#pragma once
#include <cstdint>

namespace mrvhost {

struct PresentInputs {
  bool menu_open = false;
  bool test_running = false;
  const void* live_image = nullptr;  // the native live image, null when native is off or has none
  uint32_t game_vsync = 0;           // GpuHeader game_vsync
  uint32_t vsync = 0;                // the vsync being handled (the message's a)
  uint64_t vsyncs = 0;               // vsyncs handled before this one
  uint64_t last_present_vsync = 0;
  uint64_t messages = 0;             // counted stream messages so far
  bool vsync_waiting = false;        // another Vsync message already waits in the ring
};

// What the policy remembers between vsyncs.
struct PresentMemory {
  const void* last_live = nullptr;
  uint64_t last_gs_changes = UINT64_MAX;
  uint64_t repeats = 0;  // not presented: nothing new
  uint64_t skipped = 0;  // not presented: behind the game
};

enum class PresentChoice { kPresent, kRepeat, kSkip };

// The renderer is behind when the game is at least two vsyncs ahead, the game's next Vsync
// already waits in the ring, and a present happened within the last three vsyncs. The
// game's vsync word alone is only the game's say, and unread bytes are only the start of the
// game's next frame: without a Vsync among them there is no frame to catch up with.
bool BehindGame(const PresentInputs& in);

// Decides for one vsync and updates `m` (counters, last live image, message count).
PresentChoice DecidePresent(const PresentInputs& in, PresentMemory* m);

}  // namespace mrvhost
