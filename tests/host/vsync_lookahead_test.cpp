// The look for the game's next Vsync in a small ring written by the ring writer (wraps where
// the writer puts them), from the position past the Vsync being handled.
#include "host/vsync_lookahead.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/gpu_shm.h"
#include "platform/game/ring_writer.h"
#include "platform/os/shared_word.h"

namespace {

using mrvhost::VsyncAhead;
using mrvhost::VsyncLookahead;

constexpr uint32_t kRing = 1024;

class VsyncLookaheadTest : public ::testing::Test {
protected:
  VsyncLookaheadTest() : ring(kRing) {}
  // Writes a message; the reader's position follows the writer's, so the ring never fills.
  uint32_t Write(uint32_t type, uint32_t size = 0) {
    std::vector<uint8_t> payload(size, 0x11);
    mrvos::StoreRelease(&header.read_pos, header.write_pos);
    EXPECT_TRUE(writer.Write(type, 0, 0, payload.data(), size));
    return header.write_pos;
  }
  uint32_t WritePos() const { return header.write_pos; }

  GpuHeader header{};
  std::vector<uint8_t> ring;
  mrvgame::RingWriter writer{&header, ring.data(), kRing};
  VsyncLookahead look{ring.data(), kRing};
};

// What lies between the position and the write position decides: nothing, messages of other
// kinds (a wrap among them), a Vsync after them, or a message the reader cannot take.
TEST_F(VsyncLookaheadTest, FindsTheNextVsyncPastOtherMessagesAndWraps) {
  Write(kGpuMsgGif, 600);
  const uint32_t from = Write(kGpuMsgVsync);
  EXPECT_EQ(look.Look(from, WritePos()), VsyncAhead::kNone);
  Write(kGpuMsgGif, 0);
  Write(kGpuMsgGif, 284);  // up to 76 bytes before the ring's end
  EXPECT_EQ(look.Look(from, WritePos()), VsyncAhead::kNone);
  Write(kGpuMsgGif, 100);  // does not fit before the ring's end: a wrap first
  ASSERT_GT(WritePos(), kRing);
  EXPECT_EQ(look.Look(from, WritePos()), VsyncAhead::kNone);
  const uint32_t next = Write(kGpuMsgVsync);
  EXPECT_EQ(look.Look(from, WritePos()), VsyncAhead::kWaiting);
  EXPECT_EQ(look.Look(from, WritePos()), VsyncAhead::kWaiting);
  // The reader has taken that Vsync: from past it, nothing yet.
  EXPECT_EQ(look.Look(next, WritePos()), VsyncAhead::kNone);
  // A header the reader refuses: unknown, not "none".
  GpuMsg bad{kGpuMsgTypeCount, 0, 0, 0};
  memcpy(&ring[WritePos() % kRing], &bad, sizeof bad);
  EXPECT_EQ(look.Look(next, WritePos() + 16), VsyncAhead::kUnknown);
}

// More messages than one look reads: the look stops (unknown) and the next picks up where
// it stopped, so no header is read twice and the Vsync behind them is found.
TEST_F(VsyncLookaheadTest, ALongRunOfMessagesIsLookedAtOverSeveralLooks) {
  std::vector<uint8_t> big(1 << 20);
  mrvgame::RingWriter wide(&header, big.data(), static_cast<uint32_t>(big.size()));
  VsyncLookahead far(big.data(), static_cast<uint32_t>(big.size()));
  const uint32_t messages = VsyncLookahead::kMaxHeadersALook * 3 / 2;
  for (uint32_t i = 0; i < messages; ++i) ASSERT_TRUE(wide.Write(kGpuMsgGif, 0, 0, nullptr, 0));
  ASSERT_TRUE(wide.Write(kGpuMsgVsync, 0, 0, nullptr, 0));
  EXPECT_EQ(far.Look(0, header.write_pos), VsyncAhead::kUnknown);
  EXPECT_EQ(far.Look(0, header.write_pos), VsyncAhead::kWaiting);
}

}  // namespace
