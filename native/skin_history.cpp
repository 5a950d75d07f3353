// Set-0 strips' history and the upkeep of both maps. The skinned draws' history is read and
// written by the draw message itself.
#include "native/skin_history.h"

#include <cstring>

#include "native/mrvskin.h"
#include "native/skin_layout.h"

namespace mrvskin {
namespace {

// Counts reserved in each map's index by ReserveHistory, so the index does not rehash until it
// holds more entries than these.
constexpr size_t kSet0Entries = 16384;
constexpr size_t kSkinEntries = 4096;
// The map's own share of an entry besides its positions: the node, the key and the index.
constexpr uint64_t kEntryOverhead = sizeof(Hist) + 64;

HistoryMap g_hist0(kSet0HistoryBytes), g_hist2(kSkinHistoryBytes);
// The renderer's vsync tick, advanced by ExpireHistory; unsigned differences from it stay correct
// when it wraps.
uint32_t g_tick = 0;

}  // namespace

// A new key goes to the front of order_ and is charged kEntryOverhead; an existing one is spliced
// to the front, which keeps the iterator stored in index_ valid.
Hist& HistoryMap::Write(uint64_t key, uint32_t tick) {
  auto [it, added] = index_.try_emplace(key);
  if (added) {
    order_.emplace_front(key, Hist{});
    it->second = order_.begin();
    it->second->second.bytes = kEntryOverhead;
    bytes_ += kEntryOverhead;
  } else {
    order_.splice(order_.begin(), order_, it->second);
  }
  Hist& e = it->second->second;
  e.written = tick;
  return e;
}

// Charges overhead plus capacity, not size: 300 xyz vertices need at least 900 floats, so at least
// 3600 bytes plus overhead. The entry just written sits at the front, so eviction from the back
// never takes it.
void HistoryMap::Recount(Hist& e) {
  const uint64_t now = kEntryOverhead + uint64_t{e.positions.capacity()} * sizeof(float);
  bytes_ = bytes_ - e.bytes + now;
  e.bytes = now;
  while (bytes_ > budget_ && order_.size() > 1) DropOldest();
}

// The back is the oldest write, so the loop stops at the first entry young enough: written at tick
// 10, it goes once tick reaches 131.
void HistoryMap::Expire(uint32_t tick, uint32_t max_age) {
  while (!order_.empty() && tick - order_.back().second.written > max_age) DropOldest();
}

Hist* HistoryMap::Find(uint64_t key) {
  const auto it = index_.find(key);
  return it == index_.end() ? nullptr : &it->second->second;
}

void HistoryMap::clear() {
  order_.clear();
  index_.clear();
  bytes_ = 0;
}

// The key is read from the back node, so the index is erased before the node is popped.
void HistoryMap::DropOldest() {
  bytes_ -= order_.back().second.bytes;
  index_.erase(order_.back().first);
  order_.pop_back();
}

HistoryMap& SkinHistory() { return g_hist2; }

HistoryMap& Set0History() { return g_hist0; }

void ReserveHistory() {
  g_hist0.reserve(kSet0Entries);
  g_hist2.reserve(kSkinEntries);
}

void ExpireHistory() {
  g_tick += 1;
  g_hist0.Expire(g_tick, kHistoryMaxAge);
  g_hist2.Expire(g_tick, kHistoryMaxAge);
}

uint32_t HistoryTick() { return g_tick; }

bool Set0Prev(const GpuNativeBatch& batch, const GpuNativeVertex* vertices, uint32_t count, GpuNativeVertex* out,
              float* out_matrix) {
  Counters& n = StatsMut();
  n.set0 += 1;
  Hist& e = g_hist0.Write(uint64_t{batch.key_hi} << 32 | batch.key_lo, g_tick);
  const uint32_t c = batch.frame;
  // Write has already moved and restamped the entry, but its positions stay those of the first
  // batch.
  if (e.frame == c) return false;  // a second batch with this key in one frame
  // Previous frame 96, current 100: 4 frames apart, within 6, and with matching vertex counts this
  // is valid.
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
  g_hist0.Recount(e);
  return valid;
}

}  // namespace mrvskin
