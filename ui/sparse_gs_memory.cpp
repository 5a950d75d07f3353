/*
 * Backs the 4 MiB GS address space with pages that read as zero and take memory only once written.
 * Every write marks its pages in touched_, which Bytes and NewBytes count. Copy clips its range to
 * the space, and WriteCt32Row places each pixel at its GS address.
 */
#include "ui/sparse_gs_memory.h"

#include <algorithm>
#include <cstring>

#include "native/gs_memory.h"
#include "platform/os/shared_memory.h"

namespace mrvui {

namespace gs = ps2host::gs;
static_assert(SparseGsMemory::kBytes == gs::kMemoryBytes);

// Zero pages take no memory until written.
SparseGsMemory::SparseGsMemory() : data_(mrvos::MapZeroPages(kBytes)) {}

SparseGsMemory::~SparseGsMemory() { mrvos::UnmapZeroPages(data_, kBytes); }

void SparseGsMemory::Copy(uint64_t offset, const uint8_t* src, uint64_t bytes) {
  // Checked first, since kBytes - offset below would wrap for a larger offset.
  if (offset >= kBytes) return;
  bytes = std::min(bytes, kBytes - offset);
  if (bytes == 0) return;
  std::memcpy(data_ + offset, src, bytes);
  Touch(offset, offset + bytes);
}

void SparseGsMemory::WriteCt32Row(uint32_t bp, uint32_t bw, uint32_t y, const uint32_t* src, uint32_t count) {
  for (uint32_t x = 0; x < count; ++x) {
    uint32_t nibble = 0;
    // Swizzled addresses are not contiguous, so each 4-byte pixel is stored and its page marked on
    // its own.
    const uint32_t a = gs::Memory::Address(bp, bw, x, y, gs::kPsmCt32, &nibble);
    std::memcpy(data_ + a, src + x, 4);
    touched_.set(a / kPageBytes);
  }
}

}  // namespace mrvui
