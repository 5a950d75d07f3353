/*
 * Accounts for ArtBudget: a list ordered by last use, plus a map from key to list node, so Hold,
 * Touch and Drop find an entry by key and move or remove it without walking the list.
 */
#include "ui/art_budget.h"

namespace mrvui {

void ArtBudget::Hold(uint64_t key, uint64_t bytes) {
  auto it = index_.find(key);
  if (it == index_.end()) {
    order_.push_back({key, bytes});
    index_.emplace(key, std::prev(order_.end()));
  } else {
    // A repeated Hold replaces the old byte count rather than adding to it, and the splice makes
    // the key the most recently used.
    held_ -= it->second->bytes;
    it->second->bytes = bytes;
    order_.splice(order_.end(), order_, it->second);
  }
  held_ += bytes;
}

void ArtBudget::Touch(uint64_t key) {
  auto it = index_.find(key);
  if (it != index_.end()) order_.splice(order_.end(), order_, it->second);
}

void ArtBudget::Drop(uint64_t key) {
  auto it = index_.find(key);
  if (it == index_.end()) return;
  held_ -= it->second->bytes;
  order_.erase(it->second);
  index_.erase(it);
}

void ArtBudget::Clear() {
  order_.clear();
  index_.clear();
  held_ = 0;
}

}  // namespace mrvui
