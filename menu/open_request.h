// The player's close against the game's requests to open the menu, counted in vsyncs. After
// the player closes the menu the game's requests wait out a quiet time: the first one that
// comes during it is held and opens the menu when it ends; a second one means the game keeps
// asking (a game that asks at every vsync would take the menu, and the pad, back at once),
// so both are dropped and the quiet starts again from the last. A game that answers each
// close with a new request soon after is held off twice as long each time; one that asks
// long after a close is back to the plain quiet time.
#pragma once
#include <cstdint>

namespace mrvmenu {

class OpenRequestRule {
public:
  static constexpr uint64_t kQuietVsyncs = 60;  // about a second
  static constexpr int kMaxDoublings = 6;       // about a minute at most

  // The player closed the menu at vsync `now`.
  void Closed(uint64_t now);
  // The game's request changed at vsync `now` while the menu is closed: true when it opens
  // the menu now.
  bool Asked(uint64_t now);
  // Once a vsync while the menu is closed: true when a held request opens the menu now.
  bool Due(uint64_t now);

  // The quiet time after the next close.
  uint64_t Quiet() const { return kQuietVsyncs << doublings_; }

private:
  // A request asked at vsync `asked` opens the menu.
  bool Opens(uint64_t asked);

  bool closed_ = false;  // the player has closed the menu at least once
  uint64_t closed_at_ = 0;
  uint64_t quiet_until_ = 0;
  int asks_ = 0;  // requests during this quiet time
  bool held_ = false;
  uint64_t held_at_ = 0;
  int doublings_ = 0;
};

}  // namespace mrvmenu
