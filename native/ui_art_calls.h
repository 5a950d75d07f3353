// The rebuilt UI's art snapshots (ui/art.cpp), which the GIF tracker triggers when the game
// writes the art snapshot marker.
#pragma once
#include <cstdint>

namespace mrvui {

// A snapshot of the whole art area into set 0x5A000000 + n.
void ArtSnapshot(uint32_t n);
// A snapshot of the one texture tex0 describes into set, from the mirror's 4 MiB.
void ArtSnapshotTex(uint32_t set, uint64_t tex0, const uint8_t* mirror);

}  // namespace mrvui
