// The pad's Back and Start as the game sees them. Together they open and close the menu,
// but hands pressing a pair land the two some tens of milliseconds apart, and the menu only
// sees the pair once both are down: a press of either is held back from the game for a few
// vsyncs while the other may still come. When it comes, neither reaches the game until both
// are up again; when it does not, the press reaches the game whole, late by that window.
#pragma once
#include <array>
#include <cstdint>

namespace mrvinput {

// The pair as bits of SDL's gamepad button numbers (back 4, start 6).
constexpr uint32_t kPairBack = 1u << 4, kPairStart = 1u << 6, kPairBits = kPairBack | kPairStart;
// Vsyncs a press waits for the other of the pair: about 67 ms at the PS2's rate.
constexpr int kPairWindow = 4;

struct PairHold {
  std::array<uint32_t, kPairWindow> line{};  // the pair's buttons of the last vsyncs, a ring
  int next = 0;                              // the oldest entry, the one due now
  bool together = false;  // both came down: nothing of the pair reaches the game until both are up
};

// One vsync: `down` holds the pair's buttons down now (OR over all pads); the result the ones
// the game sees now, which are those down kPairWindow vsyncs ago unless the pair came.
uint32_t PairStep(PairHold& hold, uint32_t down);

}  // namespace mrvinput
