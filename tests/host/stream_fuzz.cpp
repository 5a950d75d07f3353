// libFuzzer target: the ring reader, the dispatcher and the look for the next Vsync on
// arbitrary ring contents and positions. The first 8 bytes are the read and write
// positions, the rest the start of the ring. The ring, the reply area and every payload
// live in buffers of their exact size, so AddressSanitizer sees any read or write outside
// them. What the look finds after each Vsync is what the reader then meets: a Vsync before
// anything it cannot read, or (when the look saw every message) none.
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/ring_reader.h"
#include "host/stream_dispatch.h"
#include "host/vsync_lookahead.h"

namespace {

constexpr uint32_t kRing = 4096;

// A GS and components that discard everything but read every byte they are given.
class FuzzTargets {
public:
  void Gif(uint32_t, const uint8_t* data, uint32_t size) { Touch(data, size); }
  void GsFlush() {}
  const char* GsFlushKbSetting() { return "1"; }
  void PrivRegWrite(uint32_t slot, uint64_t value) {
    if (slot + 8 > sizeof priv_) __builtin_trap();
    memcpy(priv_ + slot, &value, 8);
  }
  void Vsync(uint32_t, uint32_t) {}
  const void* GsVram() { return vram_.data(); }
  void GsReadFifo(void* dst, uint32_t quadwords) { memset(dst, 0, size_t{quadwords} * 16); }
  void NativeBatch(uint32_t, uint32_t, const uint8_t* data, uint32_t size) { Touch(data, size); }
  void ArtTexset(uint32_t, uint32_t, const uint8_t* data, uint32_t size) { Touch(data, size); }
  void ArtImageSet(uint32_t, uint32_t, uint32_t, const uint8_t* data, uint32_t size) {
    Touch(data, size);
  }
  void Setup(const GpuSetupRequest& request, GpuSetupReply* reply, uint32_t) {
    sum_ += mrvhost::FieldText(request.path).size() + mrvhost::FieldText(request.folder).size();
    reply->result = kGpuSetupHeadless;
  }

private:
  void Touch(const uint8_t* data, uint32_t size) {
    for (uint32_t i = 0; i < size; ++i) sum_ += data[i];
  }
  std::vector<uint8_t> vram_ = std::vector<uint8_t>(mrvhost::kGsVramBytes);
  uint8_t priv_[mrvhost::kPrivRegBlockBytes] = {};
  uint64_t sum_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  static FuzzTargets targets;
  static std::vector<uint8_t> reply(kGpuReplySize);
  std::vector<uint8_t> ring(kRing);
  memcpy(ring.data(), data + 8, std::min<size_t>(size - 8, kRing));

  GpuHeader header{};
  memcpy(&header.read_pos, data, 4);
  memcpy(&header.write_pos, data + 4, 4);
  mrvhost::StreamCounters counters;
  mrvhost::RingReader reader(&header, ring.data(), kRing);
  mrvhost::StreamDispatcher<FuzzTargets> dispatcher(targets, &header, reply.data(), counters,
                                                    (data[0] & 1) != 0);
  mrvhost::VsyncLookahead lookahead(ring.data(), kRing);
  mrvhost::VsyncAhead ahead = mrvhost::VsyncAhead::kUnknown;
  for (int i = 0; i < 4096; ++i) {
    mrvhost::RingMessage m;
    if (reader.Peek(&m) != mrvhost::RingStatus::kMessage) {
      if (ahead == mrvhost::VsyncAhead::kWaiting) __builtin_trap();
      break;
    }
    if (m.advance == 0) __builtin_trap();  // the loop would never end
    if (!dispatcher.Dispatch(m)) break;
    reader.Advance(m);
    if (m.msg.type != kGpuMsgVsync) continue;
    if (ahead == mrvhost::VsyncAhead::kNone) __builtin_trap();
    ahead = lookahead.Look(m.pos + m.advance, header.write_pos);
  }
  return 0;
}
