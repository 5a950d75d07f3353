// mrvaudio on SDL's "disk" driver, which writes every device buffer to a file: what the
// device got must be exactly what the game put into the ring.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "audio/mrvaudio.h"
#include "audio/gpu_audio_ring.h"
#include "audio/ring_reader.h"
#include "temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t kDeviceBufferFrames = 512;  // what mrvaudio asks the device for

int16_t Left(uint32_t n) { return static_cast<int16_t>(9000 + (n * 37) % 20000); }
int16_t Right(uint32_t n) { return static_cast<int16_t>(-9000 - (n * 53) % 20000); }

std::atomic_ref<uint32_t> Word(uint32_t& w) { return std::atomic_ref<uint32_t>(w); }

// Waits for `done`; the limit only matters when the test fails, so it is generous for a
// loaded machine (the disk driver plays in real time).
template <typename F>
bool WaitFor(F done) {
  auto end = Clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(AudioOutput, DiskDriverWritesTheRingsSamples) {
  mrvtest::TempDir dir;
  std::string file = dir.File("out.raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);

  // The whole mapping's address range, so the ring sits at its real offset; untouched
  // pages cost nothing.
  size_t size = kGpuAudioRingOffset + kGpuAudioRingArea;
  std::unique_ptr<uint8_t, decltype(&std::free)> shm(static_cast<uint8_t*>(std::calloc(size, 1)), &std::free);
  auto* ring = reinterpret_cast<GpuAudioRing*>(shm.get() + kGpuAudioRingOffset);
  EXPECT_EQ(mrvaudio::Underruns(), 0u);
  mrvaudio::Init(shm.get());

  // Not enabled: no device, nothing written to the ring.
  ring->write = 1234;
  for (int i = 0; i < 3; ++i) mrvaudio::Poll();
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  EXPECT_EQ(ring->read, 0u);
  ring->write = 0;

  Word(ring->enabled).store(1, std::memory_order_release);
  mrvaudio::Poll();
  ASSERT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);

  // The game hands over half a second at once (the ring holds more), so a loaded machine
  // cannot starve the device in the middle and only the start and the end may underrun.
  constexpr uint32_t kTotal = 24000;
  static_assert(kTotal < kGpuAudioRingFrames);
  for (uint32_t n = 0; n < kTotal; ++n) {
    ring->samples[n][0] = Left(n);
    ring->samples[n][1] = Right(n);
  }
  Word(ring->write).store(kTotal, std::memory_order_release);
  ASSERT_TRUE(WaitFor([&] { return Word(ring->read).load(std::memory_order_acquire) == kTotal; }));
  // A few more buffers of the decaying hold.
  ASSERT_TRUE(WaitFor([&] { return LoadAudioFrames(ring) > kTotal + 2048; }));
  SDL_Quit();  // closes the device, which flushes the file
  uint64_t frames = LoadAudioFrames(ring);

  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(bytes.size() % 4, 0u);
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), bytes.size());
  // Every frame handed over reached the device. Besides them the device plays whole
  // buffers of silence that SDL fills itself while the device is paused: from the opening
  // until mrvaudio resumes it (as long as a loaded machine holds the main thread there),
  // and one more when closing catches the device thread between taking a buffer and
  // filling it. `frames` counts neither.
  const size_t played = samples.size() / 2;
  ASSERT_GE(played, frames);
  ASSERT_EQ((played - frames) % kDeviceBufferFrames, 0u) << played << " played, " << frames << " handed over";

  // Before the first copied frame the device may have heard the silent hold; frame 0 is
  // silent anyway when it is faded in, so the first sound is frame 0 or faded frame 1.
  size_t first = 0;
  while (first < frames && samples[2 * first] == 0) ++first;
  ASSERT_LT(first, frames);
  bool faded = samples[2 * first] != Left(0);
  ASSERT_TRUE(!faded || first > 0);
  size_t start = faded ? first - 1 : first;
  ASSERT_LE(start + kTotal, played);
  for (uint32_t n = 0; n < kTotal; ++n) {
    float gain = faded && n < mrvaudio::kFadeFrames ? static_cast<float>(n) / mrvaudio::kFadeFrames : 1.0f;
    int16_t left = gain < 1 ? static_cast<int16_t>(Left(n) * gain) : Left(n);
    int16_t right = gain < 1 ? static_cast<int16_t>(Right(n) * gain) : Right(n);
    ASSERT_EQ(samples[2 * (start + n)], left) << "frame " << n;
    ASSERT_EQ(samples[2 * (start + n) + 1], right) << "frame " << n;
  }
  // Then the last frame held and decaying, and silence to the end of the file.
  float hold[2] = {static_cast<float>(Left(kTotal - 1)), static_cast<float>(Right(kTotal - 1))};
  for (size_t f = start + kTotal; f < played; ++f) {
    for (int c = 0; c < 2; ++c) {
      hold[c] *= mrvaudio::kHoldDecay;
      ASSERT_EQ(samples[2 * f + c], static_cast<int16_t>(hold[c])) << "frame " << f;
    }
  }
  // One starvation at the end, and one at the start when the fade shows it.
  EXPECT_EQ(ring->underruns, faded ? 2u : 1u);
  EXPECT_EQ(mrvaudio::Underruns(), ring->underruns);
}

}  // namespace
