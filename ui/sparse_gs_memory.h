// The GS memory of one art set (a texture set or a snapshot): the whole 4 MiB address space
// the decoders read, of which only the pages written take memory. A new set costs no
// zero-fill, an empty one nothing, a snapshot of the art area its 256 KiB.
#pragma once
#include <bitset>
#include <cstdint>

namespace mrvui {

class SparseGsMemory {
 public:
  static constexpr uint64_t kBytes = uint64_t{4} << 20;  // GS local memory
  static constexpr uint64_t kPageBytes = 8192;           // what a write takes at least

  SparseGsMemory();
  ~SparseGsMemory();
  SparseGsMemory(const SparseGsMemory&) = delete;
  SparseGsMemory& operator=(const SparseGsMemory&) = delete;

  // False when the address space could not be had; nothing else may be called then.
  bool Ok() const { return data_ != nullptr; }
  // kBytes readable bytes; pages never written read as zero.
  const uint8_t* Data() const { return data_; }

  // Copies bytes to offset (both clipped to the memory).
  void Copy(uint64_t offset, const uint8_t* src, uint64_t bytes);
  // Stores count PSMCT32 pixels of row y from x = 0 on in the buffer (bp, bw), as a GS
  // transfer stores them (x does not wrap at 2048; addresses wrap at the memory's end).
  void WriteCt32Row(uint32_t bp, uint32_t bw, uint32_t y, const uint32_t* src, uint32_t count);

  // Memory taken: the pages written so far.
  uint64_t Bytes() const { return touched_.count() * kPageBytes; }
  // Memory a Copy of bytes to offset would take beyond what is taken.
  uint64_t NewBytes(uint64_t offset, uint64_t bytes) const;

 private:
  void Touch(uint64_t from, uint64_t to);  // marks the pages of bytes [from, to)

  uint8_t* data_ = nullptr;
  std::bitset<kBytes / kPageBytes> touched_;
};

}  // namespace mrvui
