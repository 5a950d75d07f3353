#include "platform/game/ring_writer.h"

#include <cstring>

#include "platform/os/futex.h"
#include "platform/os/shared_word.h"
#include "platform/os/spin_wait.h"

namespace mrvgame {

RingWriter::RingWriter(GpuHeader* header, uint8_t* ring, uint32_t ring_size)
    : header_(header), ring_(ring), size_(ring_size), wr_(mrvos::LoadAcquire(&header->write_pos)),
      rd_seen_(mrvos::LoadAcquire(&header->read_pos)) {}

bool RingWriter::WaitForRoom(uint64_t bytes) {
  if (size_ - static_cast<uint32_t>(wr_ - rd_seen_) >= bytes) return true;
  for (;;) {
    uint32_t rd = mrvos::LoadAcquire(&header_->read_pos);
    rd_seen_ = rd;
    if (size_ - static_cast<uint32_t>(wr_ - rd) >= bytes) return true;
    if (mrvos::SpinWhileEqual(&header_->read_pos, rd, &rd)) continue;
    mrvos::Exchange(&header_->writer_sleeping, 1);
    // Re-check after announcing: the reader either moved on already, or sees the flag.
    rd = mrvos::Load(&header_->read_pos);
    if (size_ - static_cast<uint32_t>(wr_ - rd) < bytes &&
        !mrvos::FutexWait(&header_->read_pos, rd, wait_ns_)) {
      ++timeouts_;
    }
    mrvos::Exchange(&header_->writer_sleeping, 0);
    if (idle_check_ && !idle_check_()) return false;
  }
}

void RingWriter::Publish(uint32_t position) {
  wr_ = position;
  mrvos::Exchange(&header_->write_pos, wr_);  // full fence before reading the sleep flag
  // A reader can lag by a ring at most: a wake further back than that has been answered.
  if (wake_pending_ && wr_ - woken_at_ > size_) wake_pending_ = false;
  if (!wakes_ || mrvos::Load(&header_->reader_sleeping) == 0) return;
  if (wake_pending_) {
    // The reader sleeps only with everything up to the write position read, and stores
    // read_pos before it raises the flag: while read_pos is still short of the position the
    // last wake published, the flag is that woken sleep's, and its reader has yet to run.
    const uint32_t rd = mrvos::LoadAcquire(&header_->read_pos);
    if (woken_at_ - rd - 1 < size_) return;
  }
  mrvos::FutexWake(&header_->write_pos, 1);
  wake_pending_ = true;
  woken_at_ = wr_;
}

bool RingWriter::Write(uint32_t type, uint32_t a, uint32_t b, const void* payload, uint32_t size) {
  uint64_t len = kGpuMsgBytes + static_cast<uint64_t>(size);
  if (len > size_ - kGpuMsgBytes) return false;

  uint64_t rest = size_ - (wr_ & (size_ - 1));
  uint64_t left = rest - len;  // meaningful when len <= rest
  if (len > rest || (left > 0 && left < kGpuMsgBytes)) {
    // Too short for this message, or it would leave a rest no header fits in: wrap.
    if (!WaitForRoom(rest)) return false;
    if (rest >= kGpuMsgBytes) {
      GpuMsg wrap{kGpuMsgWrap, 0, 0, 0};
      memcpy(ring_ + (wr_ & (size_ - 1)), &wrap, sizeof wrap);
    }
    Publish(wr_ + static_cast<uint32_t>(rest));
  }

  if (!WaitForRoom(len)) return false;
  uint8_t* at = ring_ + (wr_ & (size_ - 1));
  GpuMsg msg{type, size, a, b};
  memcpy(at, &msg, sizeof msg);
  if (size) memcpy(at + kGpuMsgBytes, payload, size);
  Publish(wr_ + static_cast<uint32_t>(len));
  return true;
}

}  // namespace mrvgame
