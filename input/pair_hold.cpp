#include "input/pair_hold.h"

namespace mrvinput {

uint32_t PairStep(PairHold& hold, uint32_t down) {
  down &= kPairBits;
  if (down == kPairBits) hold.together = true;
  if (hold.together) {
    // What waited in the window was the first of the pair.
    hold.line.fill(0);
    if (down == 0) hold.together = false;
    return 0;
  }
  const uint32_t due = hold.line[hold.next];
  hold.line[hold.next] = down;
  hold.next = (hold.next + 1) % kPairWindow;
  return due;
}

}  // namespace mrvinput
