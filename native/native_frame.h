// Per-vsync state of the native renderer that the batch capture reads.
#pragma once
#include <cstdint>
#include <set>

namespace mrvnative {

// Live compositing is on (debug.native_live).
bool LiveCompositing();
// A diagnostic shot is due at a vsync in (after, upto].
bool ShotWithin(uint32_t after, uint32_t upto);
// A diagnostic shot is due at this vsync: true once for each number listed, however many
// vsyncs the game's messages carry it.
bool TakeShotAt(uint32_t vsync);
// debug.native_shot: numbers in any base, each followed by one separator character; stops
// where no number starts.
std::set<uint32_t> ParseShotVsyncs(const char* text);
// The vsync being processed, and the number of native vsyncs so far.
uint32_t LastVsync();
uint32_t VsyncCount();
// The vsync step: BeginVsync at its start, EndVsync when it is done (counts it).
void BeginVsync(uint32_t vsync);
void EndVsync();

}  // namespace mrvnative
