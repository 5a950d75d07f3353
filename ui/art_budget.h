// The byte budget of one of the art's caches: what each entry holds, in order of last use,
// so that the least recently used entries are given up first once the cache holds more than
// its budget. The cache itself keeps the entries; this keeps only the accounts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>

namespace mrvui {

class ArtBudget {
 public:
  explicit ArtBudget(uint64_t limit) : limit_(limit) {}

  // key holds bytes now and was just used.
  void Hold(uint64_t key, uint64_t bytes);
  // key was just used (nothing when it holds nothing).
  void Touch(uint64_t key);
  // key holds nothing any more.
  void Drop(uint64_t key);

  // While more than the budget is held: the least recently used key other than keep is
  // handed to give_up (which must not touch this budget) and dropped. The count given up.
  template <class Fn>
  uint32_t Trim(uint64_t keep, Fn give_up) {
    uint32_t n = 0;
    for (auto it = order_.begin(); held_ > limit_ && it != order_.end();) {
      if (it->key == keep) {
        ++it;
        continue;
      }
      const uint64_t key = it->key;
      held_ -= it->bytes;
      index_.erase(key);
      it = order_.erase(it);
      give_up(key);
      ++n;
    }
    return n;
  }

  uint64_t Held() const { return held_; }
  uint64_t Limit() const { return limit_; }
  size_t Entries() const { return order_.size(); }
  void Clear();

 private:
  struct Node {
    uint64_t key;
    uint64_t bytes;
  };
  uint64_t limit_;
  uint64_t held_ = 0;
  std::list<Node> order_;  // least recently used first
  std::unordered_map<uint64_t, std::list<Node>::iterator> index_;
};

}  // namespace mrvui
