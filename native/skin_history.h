// The per-object history of the previous frame that motion vectors are made from: one map
// for set-0 strips, one for skinned and lit draws, keyed by the game's 64-bit object key.
// The keys and frame numbers are the game's; how long an entry is kept is the renderer's
// own business: its age counts the renderer's vsyncs, and each map holds at most a byte
// budget, the least recently written entries going first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mrvskin {

struct Hist {
  uint32_t frame = 0;             // the game's vsync count when last written; 0: new
  float transform[16] = {};
  std::vector<float> positions;   // set-0: xyz per vertex; skinned: xyzw per vertex
  uint64_t palette = 0;           // skinned: palette id
  float value = 0;                // skinned: header +360
  bool flag = false;              // skinned: the exclusion word was non-zero
  uint32_t written = 0;           // the renderer's vsync tick when last written
  uint64_t bytes = 0;             // what the entry takes, as last counted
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

// Entries in the order they were last written, so that expiry and eviction take the oldest
// from the back without walking the rest.
class HistoryMap {
 public:
  explicit HistoryMap(uint64_t budget) : budget_(budget) {}
  // The entry of key, made when missing; it becomes the newest, stamped with tick.
  Hist& Write(uint64_t key, uint32_t tick);
  // The entry's positions changed size: recounts it, then drops the oldest entries (never
  // the newest) while the map is over its budget.
  void Recount(Hist& e);
  // Drops the entries last written more than max_age ticks before tick.
  void Expire(uint32_t tick, uint32_t max_age);

  size_t count(uint64_t key) const { return index_.count(key); }
  const Hist& at(uint64_t key) const { return index_.at(key)->second; }
  Hist* Find(uint64_t key);
  size_t size() const { return index_.size(); }
  void clear();
  void reserve(size_t n) { index_.reserve(n); }
  uint64_t Bytes() const { return bytes_; }
  uint64_t Budget() const { return budget_; }

 private:
  using Order = std::list<std::pair<uint64_t, Hist>>;
  void DropOldest();
  Order order_;  // front: newest
  std::unordered_map<uint64_t, Order::iterator, KeyHash> index_;
  uint64_t bytes_ = 0;
  uint64_t budget_;
};

// Entries are at most this many frames old to count as the previous frame.
constexpr uint32_t kHistoryFrames = 6;
// Byte budgets of the two maps: a scene's worth of objects with room to spare (16384
// strips of about 300 vertices, 4096 characters of about 1000).
constexpr uint64_t kSet0HistoryBytes = uint64_t{64} << 20;
constexpr uint64_t kSkinHistoryBytes = uint64_t{64} << 20;
// Entries not written for more than this many of the renderer's vsyncs go.
constexpr uint32_t kHistoryMaxAge = 120;

HistoryMap& SkinHistory();
HistoryMap& Set0History();
void ReserveHistory();
// The renderer's vsync: counts its tick and expires what is too old.
void ExpireHistory();
// The renderer's vsync tick that entries written now are stamped with.
uint32_t HistoryTick();

}  // namespace mrvskin
