// The controller record the game reads at offset 0x400 of the shared mapping: 32
// little-endian words. The renderer is its only writer; `seq` is odd while a write is in
// progress and grows by 2 per publish.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/os/shared_word.h"

constexpr int kGpuPadPressures = 12;

struct GpuPad {
  uint32_t seq;
  uint32_t valid;    // 1 once the renderer has published
  uint32_t buttons;  // PS2 button word, bit set while pressed
  uint32_t rx, ry;   // right stick, 0..255, 128 centre, 0 = left / up
  uint32_t lx, ly;   // left stick, as the right one
  // RIGHT, LEFT, UP, DOWN, TRIANGLE, CIRCLE, CROSS, SQUARE, L1, R1, L2, R2; 0..255
  uint32_t pressure[kGpuPadPressures];
  uint32_t pads;   // gamepads with an open device
  uint32_t count;  // +1 per publish
  uint32_t reserved[11];
};
static_assert(sizeof(GpuPad) == 128);
static_assert(offsetof(GpuPad, pressure) == 28);
static_assert(offsetof(GpuPad, pads) == 76);
static_assert(offsetof(GpuPad, count) == 80);

// The reader's side: copies the record when `seq` is even before the copy and unchanged
// after it; false when every attempt met a write in progress.
inline bool SnapshotGpuPad(GpuPad& shared, GpuPad* out, int attempts = 100) {
  constexpr size_t kWords = sizeof(GpuPad) / 4;
  auto* words = reinterpret_cast<const uint32_t*>(&shared);
  auto* copy = reinterpret_cast<uint32_t*>(out);
  return mrvos::SeqRead(words, attempts, &copy[0],
                        [&] { mrvos::CopySharedWords(words + 1, copy + 1, kWords - 1); });
}
