#include "ui/odd_seq_watch.h"

#include <chrono>

#include "platform/os/shared_word.h"
#include "ui/ui_log.h"

namespace mrvui {

namespace {
constexpr double kOddFor = 1.0;  // seconds
}  // namespace

void OddSeqWatch::Saw(uint32_t seq, double now) {
  if (told_) return;
  if ((seq & 1) == 0) {
    odd_ = false;
    return;
  }
  if (!odd_ || seq != value_) {
    odd_ = true;
    value_ = seq;
    since_ = now;
    return;
  }
  if (now - since_ < kOddFor) return;
  told_ = true;
  Log("%s: its sequence word has stayed odd (%u) for a second, so the block is not read: the game makes it "
      "odd (old + 1) before changing the block and must make it even (old + 2) once done; told once",
      block_, seq);
}

void OddSeqWatch::SawWord(const uint32_t* seq) {
  const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  Saw(mrvos::LoadAcquire(seq), now);
}

}  // namespace mrvui
