// The game's sample ring at offset 0x4440000 of the shared mapping: a 64-byte header and
// 32768 stereo s16 frames. The game writes the samples, `enabled`, `rate` and `write`; the
// renderer writes `read`, `underruns` and `frames`. Positions are free-running counters
// taken modulo the ring size.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/os/shared_word.h"

constexpr size_t kGpuAudioRingOffset = 0x4440000;  // writer: both (samples the game, counters the renderer)
constexpr size_t kGpuAudioRingArea = 0x40000;
constexpr uint32_t kGpuAudioRingFrames = 32768;

#pragma pack(push, 4)
struct GpuAudioRing {
  uint32_t enabled;    // non-zero while the game produces sound
  uint32_t rate;       // Hz; 0 stands for 48000
  uint32_t write;      // frames written by the game
  uint32_t read;       // frames taken by the renderer
  uint32_t underruns;  // device requests that found the ring short, once per starvation
  uint64_t frames;     // frames handed to the device; not 8-byte aligned, see Store/LoadAudioFrames
  uint8_t reserved[36];
  int16_t samples[kGpuAudioRingFrames][2];  // left, right
};
#pragma pack(pop)
static_assert(offsetof(GpuAudioRing, underruns) == 0x10);
static_assert(offsetof(GpuAudioRing, frames) == 0x14);
static_assert(offsetof(GpuAudioRing, samples) == 0x40);
static_assert(sizeof(GpuAudioRing) <= kGpuAudioRingArea);

// `frames` sits at 0x14, inside the header's 64-byte cache line: one 8-byte move of it is
// atomic on x86 (an access within one cache line is), and the renderer, a 64-bit program,
// stores it with one. A 64-bit reader loads it the same way. A 32-bit reader (the game is a
// 32-bit program) has no 8-byte move of a general register, and a compiler splits the load
// into two; it reads the halves as high, low, high again and keeps the pair once both highs
// agree. That is exact because the count only grows and is stored whole: while the high half
// holds, the low half read between belongs to it.
inline void StoreAudioFrames(GpuAudioRing* ring, uint64_t value) {
  unsigned char* at = reinterpret_cast<unsigned char*>(ring) + offsetof(GpuAudioRing, frames);
#if defined(__x86_64__)
  asm volatile("movq %1, %0" : "=m"(*reinterpret_cast<uint64_t*>(at)) : "r"(value) : "memory");
#else
  std::memcpy(at, &value, sizeof value);
#endif
}

// The 32-bit reader's load; also what LoadAudioFrames is on every machine but x86-64.
inline uint64_t LoadAudioFramesByHalves(const GpuAudioRing* ring) {
  const uint32_t* half = reinterpret_cast<const uint32_t*>(
      reinterpret_cast<const unsigned char*>(ring) + offsetof(GpuAudioRing, frames));
  for (;;) {
    const uint32_t high = mrvos::LoadAcquire(half + 1);
    const uint32_t low = mrvos::LoadAcquire(half);
    if (mrvos::LoadAcquire(half + 1) == high) return uint64_t{high} << 32 | low;
  }
}

inline uint64_t LoadAudioFrames(const GpuAudioRing* ring) {
#if defined(__x86_64__)
  const unsigned char* at =
      reinterpret_cast<const unsigned char*>(ring) + offsetof(GpuAudioRing, frames);
  uint64_t value;
  asm volatile("movq %1, %0" : "=r"(value) : "m"(*reinterpret_cast<const uint64_t*>(at)) : "memory");
  return value;
#else
  return LoadAudioFramesByHalves(ring);
#endif
}
