#include "menu/open_request.h"

#include <algorithm>

namespace mrvmenu {

void OpenRequestRule::Closed(uint64_t now) {
  closed_ = true;
  closed_at_ = now;
  quiet_until_ = now + Quiet();
  asks_ = 0;
  held_ = false;
}

bool OpenRequestRule::Asked(uint64_t now) {
  if (!closed_ || now >= quiet_until_) return Opens(now);
  if (++asks_ == 1) {
    held_ = true;
    held_at_ = now;
    return false;
  }
  held_ = false;
  quiet_until_ = now + Quiet();
  return false;
}

bool OpenRequestRule::Due(uint64_t now) {
  if (!held_ || now < quiet_until_) return false;
  held_ = false;
  return Opens(held_at_);
}

bool OpenRequestRule::Opens(uint64_t asked) {
  held_ = false;
  // Asked within twice the quiet time of the player's close: an answer to the close.
  if (closed_ && asked - closed_at_ < 2 * Quiet()) {
    doublings_ = std::min(doublings_ + 1, kMaxDoublings);
  } else {
    doublings_ = 0;
  }
  return true;
}

}  // namespace mrvmenu
