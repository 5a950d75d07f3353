// The per-object history of the previous frame that motion vectors are made from: one map
// for set-0 strips, one for skinned and lit draws, keyed by the game's 64-bit object key.
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace mrvskin {

struct Hist {
  uint32_t frame = 0;             // the game's vsync count when last written; 0: new
  float transform[16] = {};
  std::vector<float> positions;   // set-0: xyz per vertex; skinned: xyzw per vertex
  uint64_t palette = 0;           // skinned: palette id
  float value = 0;                // skinned: header +360
  bool flag = false;              // skinned: the exclusion word was non-zero
};

// MurmurHash3's 64-bit finalizer.
struct KeyHash {
  size_t operator()(uint64_t key) const {
    key ^= key >> 33;
    key *= 0xFF51AFD7ED558CCDull;
    key ^= key >> 33;
    key *= 0xC4CEB9FE1A85EC53ull;
    key ^= key >> 33;
    return key;
  }
};

using HistMap = std::unordered_map<uint64_t, Hist, KeyHash>;

// Entries are at most this many frames old to count as the previous frame.
constexpr uint32_t kHistoryFrames = 6;

HistMap& SkinHistory();
HistMap& Set0History();
void ReserveHistory();
// Every 60 vsyncs: entries not written for more than 120 vsyncs go.
void ExpireHistory(uint32_t vsync);

}  // namespace mrvskin
