#include "host/vsync_lookahead.h"

#include "host/gpu_shm.h"
#include "host/ring_reader.h"

namespace mrvhost {

VsyncAhead VsyncLookahead::Look(uint32_t from, uint32_t write_pos) {
  // The reader has passed what was looked at: start again where it is.
  if (!started_ || static_cast<int32_t>(next_ - from) < 0) {
    started_ = true;
    next_ = from;
    found_ = false;
  }
  if (found_) return VsyncAhead::kWaiting;
  for (uint32_t i = 0; i < kMaxHeadersALook; ++i) {
    RingMessage m;
    const RingStatus status = PeekRing(ring_, size_, next_, write_pos, &m);
    if (status == RingStatus::kEmpty) return VsyncAhead::kNone;
    if (status != RingStatus::kMessage) return VsyncAhead::kUnknown;
    if (m.msg.type == kGpuMsgVsync) {
      found_ = true;
      return VsyncAhead::kWaiting;
    }
    next_ += m.advance;
  }
  return VsyncAhead::kUnknown;
}

}  // namespace mrvhost
