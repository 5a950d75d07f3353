// The writer side of the message ring, by the writer's rules: a message never straddles
// the ring's end (a Wrap goes where the rest is too short), no rest of 1 to 15 bytes is
// ever left, and the writer sleeps on the read position while the ring is full.
#pragma once
#include <cstdint>
#include <functional>

#include "host/gpu_shm.h"

namespace mrvgame {

class RingWriter {
public:
  // ring_size: a power of two (kGpuRingSize for the real mapping). Writing starts at the
  // header's write_pos.
  RingWriter(GpuHeader* header, uint8_t* ring, uint32_t ring_size);

  // Called after every wait for room (at least every wait timeout); returning false gives
  // up the write (the reader has gone).
  void SetIdleCheck(std::function<bool()> check) { idle_check_ = std::move(check); }
  // The longest single wait for room (100 ms unless set).
  void SetWaitTimeout(int64_t ns) { wait_ns_ = ns; }
  // Waits for room that ended by timeout rather than by the reader's wake.
  uint64_t Timeouts() const { return timeouts_; }
  // A buggy writer: publishes its messages but never wakes a sleeping reader.
  void SetWakesReader(bool wakes) { wakes_ = wakes; }

  // Writes one message and publishes it. False when the message can never fit (more than
  // the ring less 16 bytes) or the idle check gave up.
  bool Write(uint32_t type, uint32_t a, uint32_t b, const void* payload, uint32_t size);

  // The largest payload Write takes.
  uint32_t MaxPayload() const { return size_ - 2 * kGpuMsgBytes; }
  uint32_t Position() const { return wr_; }

private:
  bool WaitForRoom(uint64_t bytes);
  void Publish(uint32_t position);

  GpuHeader* header_;
  uint8_t* ring_;
  uint32_t size_;
  uint32_t wr_;
  // The read position as last loaded: room is known without loading it again (each load
  // pulls the cache line the reader stores to) until a message needs more.
  uint32_t rd_seen_;
  // The write position the last wake of the reader published, while the reader may not
  // have read up to it yet: until it has, another wake is not needed.
  bool wake_pending_ = false;
  uint32_t woken_at_ = 0;
  std::function<bool()> idle_check_;
  int64_t wait_ns_ = 100000000;
  uint64_t timeouts_ = 0;
  bool wakes_ = true;
};

}  // namespace mrvgame
