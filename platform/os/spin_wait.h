// The short wait on a word of the shared mapping that comes before a futex wait: a peer in
// the middle of a burst changes the word again within microseconds, sooner than a futex
// wait and its wake would take.
#pragma once
#include <cstdint>

namespace mrvos {

// Waits a few tens of microseconds at most for *word to differ from value. True with the
// new value (loaded with acquire order) in *seen.
//
// The word is looked at only every few microseconds: each look pulls its cache line away
// from the peer, whose next store to it then waits for the line to come back. Between
// looks the thread yields, so that on a loaded machine a peer waiting for this CPU runs
// rather than the spin.
bool SpinWhileEqual(const uint32_t* word, uint32_t value, uint32_t* seen);

}  // namespace mrvos
