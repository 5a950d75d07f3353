// The pause screen and a skippable cutscene as the game shows them over the demo. Paused,
// the game publishes one Pause op (word A 1 in a cutscene, where the first row skips) and
// draws its own pause box; START, from the pad or a click on the port's row, resumes. In the
// cutscene the game offers the skip in the pointer record's answer, fills it while the skip
// is held (the pad's TRIANGLE, or the left button on the port's prompt) and ends the scene
// when it is full; it names the planet in the caption while the pointer is on it.
#pragma once
#include <cstdint>
#include <string>

#include "input/gpu_pad.h"
#include "platform/game/game_pointer.h"
#include "platform/game/gif_packet.h"
#include "platform/game/menu_list.h"

namespace mrvgame::pause {

constexpr uint32_t kPadStart = 0x800, kPadTriangle = 0x10;

MenuList List(bool cutscene);
// The game's own pause box over the frame (PATH 2).
GifPacket GsPacket(bool cutscene);

// Paused until START: from the pad (pressed since the last step) or a press on the port's
// Resume row; in a cutscene pause also TRIANGLE or the Skip scene row, which skip.
class PauseGame {
public:
  explicit PauseGame(bool cutscene) : cutscene_(cutscene) {}
  void Step(const GpuUiPointerRenderer& pointer, const GpuPad& pad);
  bool Paused() const { return paused_; }
  bool Skipped() const { return skipped_; }
  bool Cutscene() const { return cutscene_; }
  void Pause() { paused_ = true; }

private:
  PointerPresses presses_;
  uint32_t last_buttons_ = 0;
  bool cutscene_;
  bool paused_ = true;
  bool skipped_ = false;
};

// The cutscene's skip: offered from the start; held, the progress fills in a second.
constexpr uint32_t kSkipOffered = 0x100, kSkipEmphasised = 0x200;
constexpr uint32_t kSkipStep = 4;  // progress per vsync held (255 is full)
constexpr const char* kPlanetCaption = "The planet\nturning in the fog";

class CutsceneGame {
public:
  // n: the frame (for where the planet is).
  void Step(uint32_t n, const GpuUiPointerRenderer& pointer, const GpuPad& pad);
  uint32_t SkipWord() const;
  const std::string& Caption() const { return caption_; }
  bool Skipped() const { return skipped_; }

private:
  uint32_t progress_ = 0;
  bool held_ = false;
  bool skipped_ = false;
  std::string caption_;
};

}  // namespace mrvgame::pause
