// Whether the game has already written another Vsync past the one being handled: the sign
// that the renderer is behind the game. The game's vsync word alone cannot give it (a game
// may write any number there), nor can unread bytes (a game in step with the renderer may
// have written the next frame's first messages). The walk reads only message headers the
// game has published, checked as the reader checks them, and none twice over the run: each
// look picks up where the last one stopped.
#pragma once
#include <cstdint>

namespace mrvhost {

enum class VsyncAhead {
  kWaiting,  // a Vsync message lies between the position and the write position
  kNone,     // every message there was looked at: none is a Vsync
  kUnknown,  // the look stopped first (too many messages for one look, or a fault the reader meets)
};

class VsyncLookahead {
public:
  // ring_size: a power of two of at least 16 bytes.
  VsyncLookahead(const uint8_t* ring, uint32_t ring_size) : ring_(ring), size_(ring_size) {}

  // From ring position `from` (just past the Vsync being handled) to `write_pos`.
  VsyncAhead Look(uint32_t from, uint32_t write_pos);

  // The most message headers one look reads.
  static constexpr uint32_t kMaxHeadersALook = 4096;

private:
  const uint8_t* ring_;
  uint32_t size_;
  bool started_ = false;
  uint32_t next_ = 0;   // the next header to look at
  bool found_ = false;  // next_ holds a Vsync message
};

}  // namespace mrvhost
