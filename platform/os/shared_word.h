// Words of the shared mapping that both processes touch. Every access goes through
// std::atomic_ref so the compiler neither hoists nor merges the loads, and the order
// between a position and the bytes it publishes is explicit.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace mrvos {

inline uint32_t LoadAcquire(const uint32_t* word) {
  return std::atomic_ref<uint32_t>(*const_cast<uint32_t*>(word)).load(std::memory_order_acquire);
}

inline uint32_t LoadRelaxed(const uint32_t* word) {
  return std::atomic_ref<uint32_t>(*const_cast<uint32_t*>(word)).load(std::memory_order_relaxed);
}

// Sequentially consistent load: pairs with Exchange for the sleep-flag handshake.
inline uint32_t Load(const uint32_t* word) {
  return std::atomic_ref<uint32_t>(*const_cast<uint32_t*>(word)).load(std::memory_order_seq_cst);
}

inline void StoreRelease(uint32_t* word, uint32_t value) {
  std::atomic_ref<uint32_t>(*word).store(value, std::memory_order_release);
}

// Sequentially consistent exchange: a full fence, so a store of a position is ordered
// before the following load of the peer's sleep flag.
inline uint32_t Exchange(uint32_t* word, uint32_t value) {
  return std::atomic_ref<uint32_t>(*word).exchange(value, std::memory_order_seq_cst);
}

// Copies `words` shared words into out with relaxed loads, so a copy that races the peer's
// writes is a torn copy (caught by the sequence word), never undefined behaviour.
inline void CopySharedWords(const uint32_t* shared, uint32_t* out, size_t words) {
  for (size_t i = 0; i < words; ++i) out[i] = LoadRelaxed(shared + i);
}

// Reader of a record guarded by a sequence word the writer makes odd while it writes: an
// attempt reads an even `seq`, runs copy() and accepts it when `seq` is unchanged afterwards.
// Returns the accepted value of `seq`; false after `attempts` failed attempts (the caller
// keeps its previous copy).
template <class Copy>
bool SeqRead(const uint32_t* seq, int attempts, uint32_t* seen, Copy&& copy) {
  for (int i = 0; i < attempts; ++i) {
    const uint32_t before = LoadAcquire(seq);
    if (before & 1) continue;
    copy();
    // The copy's loads complete before seq is read again.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (LoadRelaxed(seq) == before) {
      *seen = before;
      return true;
    }
  }
  return false;
}

inline void StoreRelaxed(uint32_t* word, uint32_t value) {
  std::atomic_ref<uint32_t>(*word).store(value, std::memory_order_relaxed);
}

// Writer of a record guarded by a sequence word: BeginSeqWrite makes the word odd before
// any field changes, the fields follow with StoreRelaxed, and EndSeqWrite (given what
// BeginSeqWrite returned) makes it even again with release order.
inline uint32_t BeginSeqWrite(uint32_t* seq) {
  const uint32_t old = LoadRelaxed(seq);
  StoreRelaxed(seq, old + 1);
  // The odd word must be visible before any field changes.
  std::atomic_thread_fence(std::memory_order_release);
  return old;
}

inline void EndSeqWrite(uint32_t* seq, uint32_t old) { StoreRelease(seq, old + 2); }

// Copies `words` words into a shared record with relaxed stores (between the two above).
inline void CopyToSharedWords(uint32_t* shared, const uint32_t* in, size_t words) {
  for (size_t i = 0; i < words; ++i) StoreRelaxed(shared + i, in[i]);
}

}  // namespace mrvos
