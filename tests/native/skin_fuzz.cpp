// libFuzzer target: skinned and lit draw messages, palettes and set-0 strips' history on
// arbitrary payloads, with the staging flushed into a real arena. Every payload lives in a
// buffer of its exact size, so AddressSanitizer sees any access outside; the rings are
// guarded by inaccessible pages.
//
// Input: operations, each an op byte, a 16-bit payload length and, unless op bit 7 takes
// the count from the payload's own header, a 32-bit count; then the payload.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <vector>

#include "host/gpu_shm.h"
#include "native/mrvskin.h"
#include "native/skin_arena.h"
#include "native/skin_history.h"
#include "native/skin_layout.h"

namespace {

// Both rings are whole pages: mapped between two inaccessible pages, zero until touched (so
// the first input does not wait for 300 MB of writes), any access outside them faults.
uint8_t* GuardedPages(size_t bytes) {
  const size_t page = 4096;
  auto* base = static_cast<uint8_t*>(mmap(nullptr, bytes + 2 * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  if (base == MAP_FAILED || mprotect(base + page, bytes, PROT_READ | PROT_WRITE) != 0) __builtin_trap();
  return base + page;
}

uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool mapped = [] {
    static_assert(uint64_t{mrvskin::kPaletteSlots} * kGpuSkinPaletteBytes % 4096 == 0);
    mrvskin::MapRings(GuardedPages(size_t{mrvskin::kPaletteSlots} * kGpuSkinPaletteBytes),
                      GuardedPages(mrvskin::kArenaBytes));
    return true;
  }();
  (void)mapped;
  static uint32_t vsync = 0;
  size_t at = 0;
  while (at + 3 <= size) {
    const uint8_t op = data[at];
    size_t len = data[at + 1] | data[at + 2] << 8;
    at += 3;
    uint32_t count = 0;
    if (!(op & 0x80)) {
      if (at + 4 > size) break;
      count = Load32(data + at);
      at += 4;
    }
    len = std::min(len, size - at);
    std::vector<uint8_t> payload(data + at, data + at + len);
    at += len;
    if ((op & 0x80) && len >= 8) count = Load32(payload.data() + 4);
    switch (op & 0x7F) {
      case 0: mrvskin::Message(kGpuNativeSkinDraw, count, payload.data(), static_cast<uint32_t>(len)); break;
      case 1: mrvskin::Message(kGpuNativeSet0Lit, count, payload.data(), static_cast<uint32_t>(len)); break;
      case 2: mrvskin::Message(kGpuNativeSkinPalette, count, payload.data(), static_cast<uint32_t>(len)); break;
      case 3: {
        // As the capture calls it: only with the vertices there.
        if (len < kGpuNativeBatchBytes + uint64_t{kGpuNativeVertexBytes} * count) break;
        GpuNativeBatch header;
        std::memcpy(&header, payload.data(), sizeof header);
        std::vector<GpuNativeVertex> v(count);
        if (count) std::memcpy(v.data(), payload.data() + sizeof header, sizeof(GpuNativeVertex) * count);
        float matrix[16];
        mrvskin::Set0Prev(header, v.data(), count, v.data(), matrix);
        break;
      }
      case 4: mrvskin::Vsync(vsync += count % 128); break;
      case 5:  // a replay pass begins
        mrvskin::FlushStage();
        mrvskin::PassBegin();
        break;
      case 6: mrvskin::PassReads(mrvskin::PaletteCounter() - count % 20000); break;
      default: mrvskin::Message(op & 0x7F, count, payload.data(), static_cast<uint32_t>(len)); break;
    }
  }
  // The maps keep what the game sent; cleared between inputs so memory stays bounded.
  mrvskin::SkinHistory().clear();
  mrvskin::Set0History().clear();
  return 0;
}
