// What a set's GS memory takes: the pages written, counted apart from how they are stored.
#include <algorithm>

#include "ui/sparse_gs_memory.h"

namespace mrvui {

void SparseGsMemory::Touch(uint64_t from, uint64_t to) {
  for (uint64_t page = from / kPageBytes; page * kPageBytes < to; ++page) touched_.set(page);
}

uint64_t SparseGsMemory::NewBytes(uint64_t offset, uint64_t bytes) const {
  if (offset >= kBytes) return 0;
  const uint64_t end = offset + std::min(bytes, kBytes - offset);
  uint64_t pages = 0;
  for (uint64_t page = offset / kPageBytes; page * kPageBytes < end; ++page) pages += touched_[page] ? 0 : 1;
  return pages * kPageBytes;
}

}  // namespace mrvui
