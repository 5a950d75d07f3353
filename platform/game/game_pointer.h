// The game's side of the pointer record: the renderer's half read under its sequence word,
// and the game's answer (hover, outlines, the skip prompt word, the caption) written under
// the answer's own.
#pragma once
#include <string_view>

#include "ui/gpu_ui_pointer.h"

namespace mrvgame {

class GameSession;

// A consistent copy of the renderer's half; false when every attempt met a write.
bool ReadPointer(GameSession& game, GpuUiPointerRenderer* out);
// The game's answer: the skip word and a caption (cut to its 256 bytes); the rest zero.
void WritePointerAnswer(GameSession& game, uint32_t skip, std::string_view caption);

// What the game makes of the pointer from one frame to the next: new left presses.
class PointerPresses {
public:
  // Left presses since the previous call (0 on the first).
  uint32_t Step(const GpuUiPointerRenderer& p) {
    const uint32_t n = seen_ ? p.down[0] - last_ : 0;
    last_ = p.down[0];
    seen_ = true;
    return n;
  }

private:
  uint32_t last_ = 0;
  bool seen_ = false;
};

}  // namespace mrvgame
