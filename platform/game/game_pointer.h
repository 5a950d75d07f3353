// The game's side of the pointer record: the renderer's half read under its sequence word,
// and the game's answer (hover, outlines, the skip prompt word, the caption) written under
// the answer's own.
#pragma once
#include <cstdint>
#include <string_view>

#include "input/gpu_pad.h"
#include "ui/gpu_ui_pointer.h"

namespace mrvgame {

class GameSession;

// A consistent copy of the renderer's half; false when every attempt met a write.
bool ReadPointer(GameSession& game, GpuUiPointerRenderer* out);
// Whether the renderer has handled `sent` Vsync messages, from its renderer_vsync count; both
// wrap at 2^32, so they are compared by their difference.
inline bool RendererReached(uint32_t renderer_vsync, uint32_t sent) {
  return static_cast<int32_t>(renderer_vsync - sent) >= 0;
}

// What the renderer published once it has handled n vsyncs (waited for, up to 10 s): its pad
// record and its half of the pointer record. Read before the game steps frame n, so that these and the
// answer the renderer reads for frame n belong to the same moment.
struct RendererInput {
  GpuPad pad{};
  GpuUiPointerRenderer pointer{};
};
RendererInput ReadRendererInput(GameSession& game, uint32_t n);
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
