// The title screen as the game shows it: its title picture (sent as UI image 1 and drawn
// by the GS from its own copy), its menu published as one Title op (the selected entry,
// the install entry, the fade-out amount), and the game's own menu drawn underneath. The
// game follows the pointer and the pad: the entry the pointer comes onto, or the d-pad's
// up and down, selects; a click on an entry, CIRCLE or START chooses. Settings asks the
// renderer for its settings menu and the title stays; any other entry fades the screen out.
#pragma once
#include <cstdint>
#include <vector>

#include "input/gpu_pad.h"
#include "platform/game/game_pointer.h"
#include "platform/game/game_session.h"
#include "platform/game/gif_packet.h"
#include "platform/game/menu_list.h"

namespace mrvgame::title {

constexpr uint32_t kImageId = 1;
constexpr uint32_t kImageWidth = 256, kImageHeight = 224;
constexpr uint32_t kNoInstall = 0xFFFFFFFFu, kInstall = 0, kUninstall = 1;
// Entry values: New Game 0, Continue 1, the install entry 2, Settings 4.
constexpr int32_t kSettingsEntry = 4;
// PS2 pad bits the title reads.
constexpr uint32_t kPadUp = 0x1000, kPadDown = 0x4000, kPadCircle = 0x20, kPadStart = 0x800;

// The title picture, RGBA8 (alpha 255), row-major.
std::vector<uint32_t> Image();
// The picture into GS memory, for the GS's own title screen (PATH 3).
GifPacket ImageUpload();
// Sends the picture as UI image kImageId and into GS memory; false when mrv-gpu went away.
bool SendImage(GameSession& game);

MenuList List(int32_t selected, uint32_t install, uint32_t fade_out);
// The GS's title screen over the frame set up: the picture, then the game's own menu.
GifPacket GsPacket(int32_t selected, uint32_t install, uint32_t fade_out);

// The game's title screen logic, one step per vsync (the screen shows `install`'s entries).
class TitleGame {
public:
  explicit TitleGame(uint32_t install = kInstall) : install_(install) {}
  // Returns the entry chosen at this step, -1 for none.
  int32_t Step(const GpuUiPointerRenderer& pointer, const GpuPad& pad);
  int32_t Selected() const { return selected_; }
  int32_t Chosen() const { return chosen_; }  // the entry the screen left for, -1 while it stays
  uint32_t FadeOut() const { return fade_out_; }

private:
  PointerPresses presses_;
  uint32_t install_;
  uint32_t last_buttons_ = 0;
  int32_t hovered_ = -1;  // the entry under the pointer at the last step
  int32_t selected_ = 0;
  int32_t chosen_ = -1;
  uint32_t fade_out_ = 0;
};

}  // namespace mrvgame::title
