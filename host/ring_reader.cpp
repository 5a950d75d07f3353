#include "host/ring_reader.h"

#include <cstdio>
#include <cstring>

#include "platform/os/futex.h"
#include "platform/os/shared_word.h"
#include "platform/os/spin_wait.h"

namespace mrvhost {

RingReader::RingReader(GpuHeader* header, uint8_t* ring, uint32_t ring_size)
    : header_(header), ring_(ring), size_(ring_size), rd_(mrvos::LoadAcquire(&header->read_pos)),
      wr_seen_(rd_) {}

uint32_t RingReader::Used() const { return mrvos::LoadAcquire(&header_->write_pos) - rd_; }

RingStatus RingReader::Peek(RingMessage* out) {
  // Acquire: the message bytes are read only after the write position was seen past them.
  if (rd_ == wr_seen_) wr_seen_ = mrvos::LoadAcquire(&header_->write_pos);
  RingStatus status = PeekRing(ring_, size_, rd_, wr_seen_, out);
  if (status != RingStatus::kMessage && status != RingStatus::kEmpty) {
    // A fault is judged on the writer's latest position, never on an older one.
    const uint32_t wr = mrvos::LoadAcquire(&header_->write_pos);
    if (wr != wr_seen_) {
      wr_seen_ = wr;
      status = PeekRing(ring_, size_, rd_, wr, out);
    }
  }
  return status;
}

RingStatus PeekRing(const uint8_t* ring, uint32_t size, uint32_t pos, uint32_t wr, RingMessage* out) {
  uint64_t avail = static_cast<uint32_t>(wr - pos);
  *out = RingMessage{};
  out->pos = pos;
  if (avail == 0) return RingStatus::kEmpty;
  if (avail > size) return RingStatus::kBadPositions;

  uint64_t off = pos & (size - 1);
  uint64_t rest = size - off;
  if (rest < kGpuMsgBytes) {
    // No header fits before the end: the writer never leaves such a tail, read it as a wrap.
    out->msg.type = kGpuMsgWrap;
    if (avail < rest) return RingStatus::kWrapPastWrite;
    out->advance = static_cast<uint32_t>(rest);
    return RingStatus::kMessage;
  }
  if (avail < kGpuMsgBytes) return RingStatus::kHeaderPastWrite;

  memcpy(&out->msg, ring + off, sizeof(GpuMsg));
  // The copy is the one the checks below and every handler use; the writer may still
  // scribble over the ring, so the compiler must not read the header again.
  asm volatile("" ::: "memory");

  const GpuMsg& msg = out->msg;
  if (msg.type == kGpuMsgWrap) {
    if (avail < rest) return RingStatus::kWrapPastWrite;
    out->advance = static_cast<uint32_t>(rest);
    return RingStatus::kMessage;
  }
  if (msg.type >= kGpuMsgTypeCount) return RingStatus::kBadType;
  uint64_t end = kGpuMsgBytes + static_cast<uint64_t>(msg.size);
  if (end > rest) return RingStatus::kPastRingEnd;
  if (end > avail) return RingStatus::kPastWrite;
  out->payload = ring + off + kGpuMsgBytes;
  out->advance = static_cast<uint32_t>(end);
  return RingStatus::kMessage;
}

void RingReader::Advance(const RingMessage& m) {
  rd_ += m.advance;
  // A full fence: the writer never sees the position move before the message was read,
  // and the sleep flag below is read after the position is visible.
  mrvos::Exchange(&header_->read_pos, rd_);
  if (mrvos::Load(&header_->writer_sleeping) != 0) mrvos::FutexWake(&header_->read_pos, 1);
}

bool RingReader::Sleep(int64_t timeout_ns) {
  uint32_t wr;
  if (mrvos::SpinWhileEqual(&header_->write_pos, rd_, &wr)) {
    wr_seen_ = wr;
    return true;
  }
  mrvos::Exchange(&header_->reader_sleeping, 1);
  // Re-check after announcing: a message written in between is seen here, or its writer
  // saw the flag and wakes us.
  bool woken = true;
  if (mrvos::Load(&header_->write_pos) == rd_) {
    woken = mrvos::FutexWait(&header_->write_pos, rd_, timeout_ns);
  }
  mrvos::Exchange(&header_->reader_sleeping, 0);
  return woken;
}

void DescribeRingFault(RingStatus status, const RingMessage& m, uint32_t write_pos, char* buf,
                       unsigned size) {
  const GpuMsg& g = m.msg;
  switch (status) {
    case RingStatus::kBadType:
      snprintf(buf, size, "bad message type %u at %u", g.type, m.pos);
      break;
    case RingStatus::kBadPositions:
      snprintf(buf, size, "bad ring positions: read %u, write %u", m.pos, write_pos);
      break;
    case RingStatus::kHeaderPastWrite:
      snprintf(buf, size, "bad message at %u: header passes the write position %u", m.pos,
               write_pos);
      break;
    case RingStatus::kPastRingEnd:
      snprintf(buf, size, "bad message at %u: type %u with %u bytes passes the ring's end", m.pos,
               g.type, g.size);
      break;
    case RingStatus::kPastWrite:
      snprintf(buf, size, "bad message at %u: type %u with %u bytes passes the write position %u",
               m.pos, g.type, g.size, write_pos);
      break;
    case RingStatus::kWrapPastWrite:
      snprintf(buf, size, "bad wrap at %u: the write position %u lies before the ring's end", m.pos,
               write_pos);
      break;
    default:
      snprintf(buf, size, "ring at %u", m.pos);
      break;
  }
}

}  // namespace mrvhost
