// The settings record the game reads at offset 0x800 of the shared mapping: 11 little-endian
// words. The menu writes every word but `open_request` under the sequence word (odd while a
// write is in progress); the game writes `open_request` alone, and each change of it asks
// the renderer to open the menu.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/os/shared_word.h"

struct GpuSettings {
  uint32_t seq;
  uint32_t valid;          // 1 after the first publish
  int32_t frame_us;        // vblank period in microseconds; 0 uncapped, -1 no number
  uint32_t audio_enabled;  // 1 or 0
  int32_t master, music, effects, voice;  // audio levels, 0..100
  uint32_t restart;        // 1 from the first restart request on
  uint32_t menu_open;      // 1 while the settings menu is open
  uint32_t open_request;   // the game's: a count whose every change opens the menu
};
static_assert(sizeof(GpuSettings) == 44);
static_assert(offsetof(GpuSettings, frame_us) == 0x08);
static_assert(offsetof(GpuSettings, restart) == 0x20);
static_assert(offsetof(GpuSettings, menu_open) == 0x24);
static_assert(offsetof(GpuSettings, open_request) == 0x28);

// The reader's side (the game's): a consistent copy of the record; false when every attempt
// met a write in progress.
inline bool SnapshotGpuSettings(GpuSettings& shared, GpuSettings* out, int attempts = 100) {
  constexpr size_t kWords = sizeof(GpuSettings) / 4;
  auto* words = reinterpret_cast<const uint32_t*>(&shared);
  auto* copy = reinterpret_cast<uint32_t*>(out);
  return mrvos::SeqRead(words, attempts, &copy[0],
                        [&] { mrvos::CopySharedWords(words + 1, copy + 1, kWords - 1); });
}
