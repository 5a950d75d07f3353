// Set-0 strips' history and the expiry of both maps. The skinned draws' history is read and
// written by the draw message itself.
#include "native/skin_history.h"

#include <cstring>

#include "native/mrvskin.h"
#include "native/skin_layout.h"

namespace mrvskin {
namespace {

constexpr size_t kSet0Entries = 16384;
constexpr size_t kSkinEntries = 4096;
constexpr uint32_t kExpiryPeriod = 60;
constexpr int32_t kExpiryAge = 120;

HistMap g_hist0, g_hist2;

void Expire(HistMap& map, uint32_t vsync) {
  // Signed: an entry stamped ahead of the vsync (the game's count runs ahead, or restarted)
  // is young, not 4 billion vsyncs old.
  std::erase_if(map, [&](const auto& e) { return static_cast<int32_t>(vsync - e.second.frame) > kExpiryAge; });
}

}  // namespace

HistMap& SkinHistory() { return g_hist2; }

HistMap& Set0History() { return g_hist0; }

void ReserveHistory() {
  g_hist0.reserve(kSet0Entries);
  g_hist2.reserve(kSkinEntries);
}

void ExpireHistory(uint32_t vsync) {
  if (vsync % kExpiryPeriod != 0) return;
  Expire(g_hist0, vsync);
  Expire(g_hist2, vsync);
}

bool Set0Prev(const GpuNativeBatch& batch, const GpuNativeVertex* vertices, uint32_t count, GpuNativeVertex* out,
              float* out_matrix) {
  Counters& n = StatsMut();
  n.set0 += 1;
  Hist& e = g_hist0[uint64_t{batch.key_hi} << 32 | batch.key_lo];
  const uint32_t c = batch.frame;
  if (e.frame == c) return false;  // a second batch with this key in one frame
  const bool valid = e.frame != 0 && c - e.frame <= kHistoryFrames && e.positions.size() == uint64_t{3} * count;
  if (valid) {
    n.set0_prev += 1;
    if (out_matrix) std::memcpy(out_matrix, e.transform, sizeof e.transform);
    if (out) {
      for (uint32_t i = 0; i < count; ++i) std::memcpy(out[i].prev, &e.positions[size_t{3} * i], 12);
    }
  }
  e.frame = c;
  std::memcpy(e.transform, batch.matrix, sizeof e.transform);
  e.positions.resize(size_t{3} * count);
  for (uint32_t i = 0; i < count; ++i) std::memcpy(&e.positions[size_t{3} * i], vertices[i].pos, 12);
  return valid;
}

}  // namespace mrvskin
