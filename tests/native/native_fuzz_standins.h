// What the native renderer's fuzz targets share: stand-ins for the parts that need a Vulkan
// device, and the CPU half of the native vsync step.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ParallelGS {
class GSInterface;
}

namespace nativefuzz {

constexpr uint32_t kVramBytes = 0x400000;

// One operation of an input: an op byte (bits 0-2 the operation, bits 3-6 its variant), a
// 16-bit payload length, a 32-bit argument, then the payload, which lives in a buffer of its
// exact size so that AddressSanitizer sees any access outside.
struct Op {
  uint32_t code = 0;
  uint32_t variant = 0;
  uint32_t arg = 0;
  std::vector<uint8_t> payload;
  uint32_t Bytes() const { return static_cast<uint32_t>(payload.size()); }
};

// Calls f(op) for every operation of the input, in order.
template <class F>
void ForEachOp(const uint8_t* data, size_t size, F&& f) {
  size_t at = 0;
  while (at + 7 <= size) {
    Op op;
    op.code = data[at] & 7;
    op.variant = (data[at] >> 3) & 15;
    const size_t len = std::min<size_t>(data[at + 1] | data[at + 2] << 8, size - at - 7);
    std::memcpy(&op.arg, data + at + 3, 4);
    at += 7;
    op.payload.assign(data + at, data + at + len);
    at += len;
    f(op);
  }
}

// The main GS: 4 MiB of memory that the input fills, privileged registers, no drawing.
ParallelGS::GSInterface& Gs();
uint8_t* Vram();
// Copies the payload into GS memory at arg (wrapped into it), up to its end.
void FillVram(const Op& op);
// Maps the skinned draws' palette and arena rings between inaccessible pages (once).
void MapSkinRings();
// Live compositing (the capture keeps records) and the ownership GS's copy of the stream.
void SetLive(bool on);
void SetOwner(bool on);
// What mrvnative::Vsync does on the CPU at vsync v, with the composite's display-list read
// and retexturing in place of the GPU work while live.
void VsyncStep(uint32_t v);

// Ends what an input left open so that the next one starts afresh: every GIF path at a tag
// with no bytes held, no native run, the post phases and capture lists emptied.
void EndInput();

}  // namespace nativefuzz
