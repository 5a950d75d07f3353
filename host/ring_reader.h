// The reader side of the message ring: takes one checked message after another, moves
// the read position on, and sleeps on the write position while the ring is empty.
//
// The writer is a peer: a message is taken only when its header and payload lie inside
// the ring and before the write position (64-bit arithmetic); anything else is a fault
// the caller ends the stream on. Nothing outside the ring is ever read.
#pragma once
#include <cstdint>

#include "host/gpu_shm.h"

namespace mrvhost {

// One message as taken from the ring. The header is a private copy; the payload is read
// in place (the writer does not touch it until the read position has moved past it).
struct RingMessage {
  GpuMsg msg{};
  const uint8_t* payload = nullptr;
  uint32_t pos = 0;      // ring position of the header
  uint32_t advance = 0;  // bytes to the next message
};

enum class RingStatus {
  kMessage,
  kEmpty,
  // Faults: the stream cannot go on.
  kBadPositions,     // the write position is more than the ring ahead of the read position
  kBadType,          // a type above the last one
  kHeaderPastWrite,  // the header is not wholly before the write position
  kPastRingEnd,      // header and payload pass the end of the ring
  kPastWrite,        // the payload passes the write position
  kWrapPastWrite,    // a wrap (or a tail too short for a header) passes the write position
};

class RingReader {
public:
  // ring_size: a power of two of at least 16 bytes (kGpuRingSize in the program; tests use
  // smaller rings). The read position starts at the header's read_pos.
  RingReader(GpuHeader* header, uint8_t* ring, uint32_t ring_size);

  // The message at the read position, not yet consumed. A tail of 1 to 15 bytes before
  // the ring's end is returned as a wrap. On a fault, *out holds what was read.
  RingStatus Peek(RingMessage* out);

  // Consumes m: stores the new read position and wakes a writer that waits for room.
  void Advance(const RingMessage& m);

  // Spins a short while for the writer's next message, then announces sleep and waits on
  // the write position while it still equals the read position, at most timeout_ns.
  // False when the wait timed out (no wake came).
  bool Sleep(int64_t timeout_ns);

  uint32_t Position() const { return rd_; }
  uint32_t Used() const;  // bytes written and not yet read
  uint32_t Size() const { return size_; }

private:
  GpuHeader* header_;
  uint8_t* ring_;
  uint32_t size_;
  uint32_t rd_;
  // The write position as last loaded: messages before it are taken without loading it
  // again (each load pulls the cache line the writer stores to).
  uint32_t wr_seen_;
};

// The message at ring position pos of a ring of size bytes whose writer has published up to
// wr, checked as RingReader::Peek checks it (Peek reads at its read position).
RingStatus PeekRing(const uint8_t* ring, uint32_t size, uint32_t pos, uint32_t wr, RingMessage* out);

// The log text of a fault ("bad message type %u at %u" and the like), into buf.
void DescribeRingFault(RingStatus status, const RingMessage& m, uint32_t write_pos, char* buf,
                       unsigned size);

}  // namespace mrvhost
