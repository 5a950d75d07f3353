// A block whose sequence word stays odd (its writer never ends the write) is never read
// again: the renderer keeps showing its last good copy, or nothing. The game's port is told
// once per block, naming the block and what to do, when the same odd word has been seen for
// a second.
#pragma once
#include <cstdint>

namespace mrvui {

class OddSeqWatch {
public:
  // block: the block's name in the line ("dialog block", "game menu block").
  explicit OddSeqWatch(const char* block) : block_(block) {}

  // The block's sequence word as a read of it found it; now: seconds on a steady clock.
  void Saw(uint32_t seq, double now);
  // The same, with the word loaded from the mapping and the steady clock's now.
  void SawWord(const uint32_t* seq);

  bool Told() const { return told_; }

private:
  const char* block_;
  bool odd_ = false;
  uint32_t value_ = 0;  // the odd word seen
  double since_ = 0;    // seen first then
  bool told_ = false;
};

}  // namespace mrvui
