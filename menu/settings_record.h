// What the menu publishes to the game in GpuSettings, and how it writes the record.
#pragma once
#include <cstdint>
#include <string_view>

#include "menu/gpu_settings.h"

namespace mrvmenu {

// The vblank period for a game.fps_limit text: "uncapped" 0; a leading decimal number v
// (after blanks, with an optional sign) gives 1000000 / v when v > 0; otherwise -1.
int32_t FrameUsFor(std::string_view fps_limit);

struct SettingsFields {
  int32_t frame_us = -1;
  uint32_t audio_enabled = 0;
  int32_t master = 0, music = 0, effects = 0, voice = 0;
  uint32_t menu_open = 0;
  bool restart = false;  // write restart = 1 (never written back to 0)
};

// The fields as the settings store has them now.
SettingsFields SettingsFromStore(bool menu_open, bool restart);
// Writes the record under its sequence word: odd, the fields, valid, then even with release
// order, so a reader that saw the even word sees every field of that publish.
void WriteSettings(GpuSettings& record, const SettingsFields& fields);
// The game's open request, read with acquire order.
uint32_t ReadOpenRequest(GpuSettings& record);

}  // namespace mrvmenu
