#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "audio/ring_reader.h"

namespace mrvaudio {
namespace {

class RingReaderTest : public ::testing::Test {
protected:
  RingReaderTest() : ring_(std::make_unique<GpuAudioRing>()) { std::memset(ring_.get(), 0, sizeof *ring_); }

  // Frame n of the game's signal: distinct and never quiet.
  static int16_t Left(uint32_t n) { return static_cast<int16_t>(1000 + n % 20000); }
  static int16_t Right(uint32_t n) { return static_cast<int16_t>(-2000 - n % 20000); }

  // The game writes `count` frames and advances `write`.
  void Produce(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t n = ring_->write + i;
      ring_->samples[n % kGpuAudioRingFrames][0] = Left(n);
      ring_->samples[n % kGpuAudioRingFrames][1] = Right(n);
    }
    ring_->write += count;
  }

  // One device request of `bytes` bytes, as the callback makes it.
  std::vector<int16_t> Request(uint32_t bytes) {
    std::vector<int16_t> out(bytes / 2 + 2, 0x7777);
    last_ = Fill(*ring_, state_, out.data(), bytes / 4);
    out.resize(bytes / 4 * 2);
    return out;
  }

  void StartAt(uint32_t index) { ring_->read = ring_->write = index; }

  std::unique_ptr<GpuAudioRing> ring_;
  FillState state_;
  FillResult last_;
};

TEST_F(RingReaderTest, FullRequestLeavesTheRest) {
  Produce(1000);
  std::vector<int16_t> out = Request(2048);
  EXPECT_EQ(last_.copied, 512u);
  EXPECT_EQ(ring_->write - ring_->read, 488u);
  EXPECT_EQ(ring_->underruns, 0u);
  EXPECT_EQ(LoadAudioFrames(ring_.get()), 512u);
  for (uint32_t i = 0; i < 512; ++i) {
    ASSERT_EQ(out[2 * i], Left(i)) << i;  // no fade: the ring never ran dry
    ASSERT_EQ(out[2 * i + 1], Right(i)) << i;
  }
}

TEST_F(RingReaderTest, ShortRingHoldsAndDecaysTheLastFrame) {
  Produce(100);
  std::vector<int16_t> out = Request(2048);
  EXPECT_EQ(last_.copied, 100u);
  EXPECT_EQ(ring_->read, 100u);
  EXPECT_EQ(ring_->underruns, 1u);
  EXPECT_EQ(LoadAudioFrames(ring_.get()), 512u);
  EXPECT_EQ(out[2 * 99], Left(99));
  float left = Left(99), right = Right(99);
  for (uint32_t i = 100; i < 512; ++i) {
    left *= 0.98f;
    right *= 0.98f;
    ASSERT_EQ(out[2 * i], static_cast<int16_t>(left)) << i;
    ASSERT_EQ(out[2 * i + 1], static_cast<int16_t>(right)) << i;
  }
  // Still dry: no second underrun for the same starvation.
  Request(2048);
  EXPECT_EQ(ring_->underruns, 1u);
  EXPECT_EQ(LoadAudioFrames(ring_.get()), 1024u);
}

TEST_F(RingReaderTest, HeldFramesDecayToSilence) {
  struct Case {
    int16_t level;
    uint32_t silent_from;  // first silent frame after the ring ran dry, counted from 1
  } cases[] = {{32767, 515}, {1000, 342}, {-32768, 515}};
  for (const Case& c : cases) {
    ring_->samples[0][0] = ring_->samples[0][1] = c.level;
    ring_->read = 0;
    ring_->write = 1;
    state_ = FillState{};
    std::vector<int16_t> out = Request(4 * 600);
    EXPECT_EQ(out[0], c.level);
    EXPECT_NE(out[2 * (c.silent_from - 1)], 0) << c.level;
    EXPECT_EQ(out[2 * c.silent_from], 0) << c.level;
    EXPECT_EQ(out[2 * c.silent_from + 1], 0) << c.level;
  }
}

TEST_F(RingReaderTest, FadeInAfterStarvationCarriesAcrossRequests) {
  Request(2048);  // dry from the start: the first request already counts
  EXPECT_EQ(ring_->underruns, 1u);
  Produce(40);
  std::vector<int16_t> out = Request(160);  // exactly the 40 frames
  EXPECT_EQ(state_.ramp, 56);
  EXPECT_EQ(ring_->underruns, 1u);
  for (uint32_t i = 0; i < 40; ++i) {
    float gain = static_cast<float>(i) / 96;
    ASSERT_EQ(out[2 * i], static_cast<int16_t>(Left(i) * gain)) << i;
    ASSERT_EQ(out[2 * i + 1], static_cast<int16_t>(Right(i) * gain)) << i;
  }
  EXPECT_EQ(out[0], 0);  // the first frame after a starvation is silent
  Produce(100);
  out = Request(400);
  EXPECT_EQ(state_.ramp, 0);
  EXPECT_EQ(out[2 * 55], static_cast<int16_t>(Left(95) * (95.0f / 96)));  // the 96th frame
  EXPECT_EQ(out[2 * 56], Left(96));                                      // full level
  EXPECT_EQ(out[2 * 99], Left(139));
}

TEST_F(RingReaderTest, PartialRequestEndsAndStartsAStarvation) {
  Request(64);
  Produce(10);
  std::vector<int16_t> out = Request(2048);
  EXPECT_EQ(ring_->underruns, 2u);
  EXPECT_EQ(last_.copied, 10u);
  EXPECT_TRUE(state_.starved);
  EXPECT_EQ(state_.ramp, 86);
  // The hold starts from the last copied frame after its fade.
  float held = static_cast<int16_t>(Left(9) * (9.0f / 96));
  EXPECT_EQ(out[2 * 10], static_cast<int16_t>(held * 0.98f));
}

TEST_F(RingReaderTest, CopyWrapsAtTheRingsEnd) {
  StartAt(3 * kGpuAudioRingFrames - 100);
  Produce(300);
  std::vector<int16_t> out = Request(4 * 300);
  EXPECT_EQ(last_.copied, 300u);
  for (uint32_t i = 0; i < 300; ++i) {
    uint32_t n = 3 * kGpuAudioRingFrames - 100 + i;
    ASSERT_EQ(out[2 * i], Left(n)) << i;
    ASSERT_EQ(out[2 * i + 1], Right(n)) << i;
  }
  EXPECT_EQ(ring_->read, 3 * kGpuAudioRingFrames + 200);
}

TEST_F(RingReaderTest, IndicesAcrossTheCounterWrap) {
  StartAt(0xFFFFFF00u);
  Produce(0x200);
  std::vector<int16_t> out = Request(4 * 0x200);
  EXPECT_EQ(last_.copied, 0x200u);
  EXPECT_FALSE(last_.resynced);
  EXPECT_EQ(ring_->read, 0x100u);
  EXPECT_EQ(out[2 * 0x1FF], Left(0xFFu));
}

TEST_F(RingReaderTest, OutOfReachIndicesResync) {
  struct Case {
    uint32_t read, write;
    bool resync;
  } cases[] = {
      {0, kGpuAudioRingFrames, false},          // a full ring is fine
      {0, kGpuAudioRingFrames + 1, true},       // a frame already overwritten
      {5000, 0x80000000u, true},                // far ahead
      {5000, 4999, true},                       // behind the renderer
      {0xFFFFFFF0u, 0x110u, false},             // wrap of the counters
  };
  for (const Case& c : cases) {
    ring_->read = c.read;
    ring_->write = c.write;
    ring_->underruns = 0;
    state_ = FillState{};
    std::vector<int16_t> out = Request(4 * 256);
    SCOPED_TRACE(testing::Message() << c.read << " -> " << c.write);
    EXPECT_EQ(last_.resynced, c.resync);
    if (c.resync) {
      EXPECT_EQ(last_.found_read, c.read);
      EXPECT_EQ(last_.found_write, c.write);
      EXPECT_EQ(ring_->read, c.write);
      EXPECT_EQ(last_.copied, 0u);
      EXPECT_EQ(ring_->underruns, 1u);
      for (int16_t s : out) ASSERT_EQ(s, 0);
    } else {
      EXPECT_EQ(last_.copied, 256u);
      EXPECT_EQ(ring_->read, c.read + 256);
    }
  }
}

TEST_F(RingReaderTest, FrameCounterIsOneUnalignedWord) {
  StoreAudioFrames(ring_.get(), 0xFFFFFF00u);
  Request(4 * 512);
  EXPECT_EQ(LoadAudioFrames(ring_.get()), 0x100000100u);
  uint8_t bytes[8];
  std::memcpy(bytes, reinterpret_cast<uint8_t*>(ring_.get()) + 0x14, 8);
  const uint8_t expected[8] = {0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(bytes, expected, 8), 0);
  EXPECT_EQ(ring_->underruns, 1u);  // the counter next to it is its own word
}

// The 32-bit game's read of the counter while the renderer stores it: every value read is
// one that was stored whole. Each stored value carries its count in both halves, so a read
// that took one half of one value and the other half of another shows two different halves.
TEST_F(RingReaderTest, FrameCounterReadByHalvesIsNeverTorn) {
  constexpr uint64_t kStores = 300000;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (uint64_t k = 1; k <= kStores; ++k) StoreAudioFrames(ring_.get(), k << 32 | k);
    done = true;
  });
  uint64_t reads = 0, torn = 0, last = 0, backwards = 0;
  while (!done || reads == 0) {
    const uint64_t v = LoadAudioFramesByHalves(ring_.get());
    torn += (v >> 32) != (v & 0xFFFFFFFF);
    backwards += v < last;
    last = v;
    ++reads;
  }
  writer.join();
  EXPECT_EQ(torn, 0u) << "of " << reads << " reads";
  EXPECT_EQ(backwards, 0u);
  EXPECT_EQ(LoadAudioFramesByHalves(ring_.get()), kStores << 32 | kStores);
}

TEST(PlaybackRate, OutOfRangeFallsBack) {
  struct Case {
    uint32_t ring, device;
  } cases[] = {{0, 48000},     {7999, 48000},      {8000, 8000},   {22050, 22050},
               {44100, 44100}, {192000, 192000},   {192001, 48000}, {0xFFFFFFFFu, 48000}};
  for (const Case& c : cases) EXPECT_EQ(PlaybackRate(c.ring), c.device) << c.ring;
}

}  // namespace
}  // namespace mrvaudio
