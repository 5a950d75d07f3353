#include "platform/os/spin_wait.h"

#include <chrono>
#include <immintrin.h>
#include <thread>

#include "platform/os/shared_word.h"

namespace mrvos {

namespace {

constexpr auto kSpin = std::chrono::microseconds(20);
constexpr auto kLookEvery = std::chrono::microseconds(5);

}  // namespace

bool SpinWhileEqual(const uint32_t* word, uint32_t value, uint32_t* seen) {
  const auto start = std::chrono::steady_clock::now();
  for (auto look = start + kLookEvery;; look += kLookEvery) {
    std::this_thread::yield();  // returns at once when no other thread wants this CPU
    while (std::chrono::steady_clock::now() < look) _mm_pause();
    const uint32_t now = LoadAcquire(word);
    if (now != value) {
      *seen = now;
      return true;
    }
    if (look - start >= kSpin) return false;
  }
}

}  // namespace mrvos
