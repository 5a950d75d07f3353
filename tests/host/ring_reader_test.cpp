/*
 * Checks RingReader on a 256-byte ring and a header set by hand. Peek reads the 16-byte message
 * header at the read position, checks it against the ring's end and the loaded write position, and
 * returns a status; only kMessage comes with a payload pointer. Advance moves the read position by
 * the message's advance and stores it in the header. Positions are free-running 32-bit counters
 * whose low bits, masked with the ring size minus one, give the offset, so they may start anywhere
 * and pass 2^32.
 */
#include "host/ring_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using mrvhost::RingMessage;
using mrvhost::RingReader;
using mrvhost::RingStatus;

// A power of two: Place and the tests turn positions into offsets with kRing - 1.
constexpr uint32_t kRing = 256;

// A header and a small ring; messages are placed by hand at any position.
class RingReaderTest : public ::testing::Test {
protected:
  void SetUp() override {
    header = {};
    // Unplaced bytes hold 0xEE, not zero, so a rest that is read as a wrap is not a zero header by
    // chance.
    ring.assign(kRing, 0xEE);
  }
  void Place(uint32_t pos, uint32_t type, uint32_t size, uint32_t a = 0, uint32_t b = 0) {
    GpuMsg m{type, size, a, b};
    // Masking lets a free-running position such as 3 * kRing - 16 land at offset 240; the caller
    // must leave the 16 header bytes before the ring's end.
    memcpy(&ring[pos & (kRing - 1)], &m, sizeof m);
  }
  void Positions(uint32_t rd, uint32_t wr) {
    header.read_pos = rd;
    header.write_pos = wr;
  }
  RingStatus PeekAt(uint32_t rd, uint32_t wr, RingMessage* m) {
    Positions(rd, wr);
    RingReader reader(&header, ring.data(), kRing);
    return reader.Peek(m);
  }

  GpuHeader header;
  std::vector<uint8_t> ring;
};

TEST_F(RingReaderTest, EmptyRingHasNoMessage) {
  RingMessage m;
  EXPECT_EQ(PeekAt(1000, 1000, &m), RingStatus::kEmpty);
}

TEST_F(RingReaderTest, MessageAndPayloadInPlace) {
  Place(32, kGpuMsgGif, 20, 2, 9);
  for (int i = 0; i < 20; ++i) ring[48 + i] = static_cast<uint8_t>(i);
  RingMessage m;
  // Header at 32, payload of 20 at 48, so the message ends at 68.
  ASSERT_EQ(PeekAt(32, 32 + 36, &m), RingStatus::kMessage);
  EXPECT_EQ(m.msg.type, kGpuMsgGif);
  EXPECT_EQ(m.msg.a, 2u);
  EXPECT_EQ(m.msg.b, 9u);
  EXPECT_EQ(m.payload, &ring[48]);
  EXPECT_EQ(m.advance, 36u);  // no alignment
}

TEST_F(RingReaderTest, MessageEndingExactlyAtTheRingEnd) {
  Place(kRing - 32, kGpuMsgGif, 16);
  RingMessage m;
  // 224 + 16 header bytes + 16 payload bytes ends at 256 exactly: this fits and is not a short
  // rest.
  ASSERT_EQ(PeekAt(kRing - 32, kRing, &m), RingStatus::kMessage);
  EXPECT_EQ(m.advance, 32u);
}

TEST_F(RingReaderTest, WrapSixteenBytesBeforeTheEndMovesToTheNextRingStart) {
  Place(kRing - 16, kGpuMsgWrap, 0xFFFFFFFF);  // the size of a wrap is not looked at
  RingMessage m;
  // Offset 240 on lap 2; the wrap's advance of 16 brings the position to 3 * kRing, offset 0.
  ASSERT_EQ(PeekAt(3 * kRing - 16, 3 * kRing + 40, &m), RingStatus::kMessage);
  EXPECT_EQ(m.msg.type, kGpuMsgWrap);
  EXPECT_EQ(m.advance, 16u);
  EXPECT_EQ((m.pos + m.advance) % kRing, 0u);
}

// A rest of 1 to 15 bytes holds no header: it is read as a wrap, whatever bytes are there.
TEST_F(RingReaderTest, ShortRestIsTakenAsAWrap) {
  for (uint32_t rest : {1u, 8u, 15u}) {
    RingMessage m;
    // The rest holds only the 0xEE filler, and the write position lies past the ring's end.
    ASSERT_EQ(PeekAt(kRing - rest, kRing + 32, &m), RingStatus::kMessage) << rest;
    EXPECT_EQ(m.msg.type, kGpuMsgWrap);
    EXPECT_EQ(m.advance, rest);
  }
}

TEST_F(RingReaderTest, PositionsRunFreeAcrossTheirOverflow) {
  uint32_t rd = 0xFFFFFFF0u;  // ring offset 240, the write position has wrapped to 0x20
  Place(rd, kGpuMsgWrap, 0);
  Place(0, kGpuMsgVsync, 0, 7, 1);
  RingMessage m;
  Positions(rd, 0x20);
  RingReader reader(&header, ring.data(), kRing);
  ASSERT_EQ(reader.Peek(&m), RingStatus::kMessage);
  reader.Advance(m);
  // 0xFFFFFFF0 plus the wrap's 16 overflows to 0, the start of the next lap.
  EXPECT_EQ(header.read_pos, 0u);
  ASSERT_EQ(reader.Peek(&m), RingStatus::kMessage);
  EXPECT_EQ(m.msg.type, kGpuMsgVsync);
  EXPECT_EQ(m.msg.a, 7u);
}

// One fault: the two positions, the header placed at the read position and the status Peek must
// give.
struct FaultCase {
  const char* name;
  uint32_t rd, wr;
  uint32_t type, size;
  RingStatus expected;
};

// Every message is checked against the ring and the write position before use.
TEST_F(RingReaderTest, MessagesThatDoNotFitAreFaults) {
  // Traced: 224 + 16 + 17 and 0 + 16 + 241 both reach 257, past the ring; 16 + 32 = 48 passes
  // write 40; write 8 cuts the 16-byte header; write is 272 ahead; 32 - 64 is negative; the wrap
  // at 192 runs to 256, past 224; the rest at 248 runs past 252.
  const FaultCase cases[] = {
      {"type above the last", 0, 64, 11, 0, RingStatus::kBadType},
      {"type far above", 0, 64, 0xFFFFFFFF, 0, RingStatus::kBadType},
      {"payload passes the ring's end", kRing - 32, kRing + 64, kGpuMsgGif, 17, RingStatus::kPastRingEnd},
      {"size near 4 GiB", 0, 64, kGpuMsgGif, 0xFFFFFFF8, RingStatus::kPastRingEnd},
      {"size of the whole ring", 0, kRing, kGpuMsgGif, kRing - 15, RingStatus::kPastRingEnd},
      {"payload passes the write position", 0, 40, kGpuMsgGif, 32, RingStatus::kPastWrite},
      {"header cut by the write position", 0, 8, kGpuMsgGif, 0, RingStatus::kHeaderPastWrite},
      {"write position more than a ring ahead", 0, kRing + 16, kGpuMsgVsync, 0, RingStatus::kBadPositions},
      {"write position behind the read position", 64, 32, kGpuMsgVsync, 0, RingStatus::kBadPositions},
      {"wrap passes the write position", kRing - 64, kRing - 32, kGpuMsgWrap, 0, RingStatus::kWrapPastWrite},
      {"short rest passes the write position", kRing - 8, kRing - 4, kGpuMsgGif, 0, RingStatus::kWrapPastWrite},
  };
  for (const FaultCase& c : cases) {
    // A header is placed only where 16 bytes remain before the ring's end; the short-rest case
    // keeps the filler.
    if (kRing - (c.rd & (kRing - 1)) >= 16) Place(c.rd, c.type, c.size);
    RingMessage m;
    EXPECT_EQ(PeekAt(c.rd, c.wr, &m), c.expected) << c.name;
    // No fault hands out a payload pointer.
    EXPECT_EQ(m.payload, nullptr) << c.name;
  }
}

TEST_F(RingReaderTest, FaultsAreDescribed) {
  RingMessage m;
  m.pos = 96;
  m.msg = {11, 0, 0, 0};
  char text[256];
  // 200 is the write position, quoted only by the kPastWrite text.
  mrvhost::DescribeRingFault(RingStatus::kBadType, m, 200, text, sizeof text);
  EXPECT_STREQ(text, "bad message type 11 at 96");
  m.msg = {kGpuMsgGif, 500, 0, 0};
  mrvhost::DescribeRingFault(RingStatus::kPastWrite, m, 200, text, sizeof text);
  EXPECT_STREQ(text, "bad message at 96: type 1 with 500 bytes passes the write position 200");
}

TEST_F(RingReaderTest, AdvancePublishesTheReadPosition) {
  Place(0, kGpuMsgVsync, 4);
  Positions(0, 20);
  RingReader reader(&header, ring.data(), kRing);
  RingMessage m;
  ASSERT_EQ(reader.Peek(&m), RingStatus::kMessage);
  reader.Advance(m);
  EXPECT_EQ(header.read_pos, 20u);
  EXPECT_EQ(reader.Position(), 20u);
  EXPECT_EQ(reader.Peek(&m), RingStatus::kEmpty);
}

// The reader takes messages before the write position it loaded last without loading it
// again; a message that passes that older position is judged on the writer's latest one.
TEST_F(RingReaderTest, MessagePastAnOlderWritePositionIsJudgedOnTheLatest) {
  Place(0, kGpuMsgVsync, 16);
  Place(32, kGpuMsgGif, 48);
  Positions(0, 64);
  RingReader reader(&header, ring.data(), kRing);
  RingMessage m;
  ASSERT_EQ(reader.Peek(&m), RingStatus::kMessage);
  reader.Advance(m);
  header.write_pos = 96;  // the writer finished the second message meanwhile
  ASSERT_EQ(reader.Peek(&m), RingStatus::kMessage);
  EXPECT_EQ(m.msg.type, kGpuMsgGif);
  // From 32 to 96: 16 header bytes and 48 of payload, past the 64 first loaded.
  EXPECT_EQ(m.advance, 64u);
  reader.Advance(m);
  header.write_pos = 100;  // a header cut by the write position stays a fault
  // Only 4 bytes lie between 96 and 100, fewer than a header.
  EXPECT_EQ(reader.Peek(&m), RingStatus::kHeaderPastWrite);
}

TEST_F(RingReaderTest, SleepReturnsAtOnceWhenDataArrivedAndTimesOutOtherwise) {
  Positions(0, 16);
  RingReader reader(&header, ring.data(), kRing);
  // 16 bytes already wait, so it returns true at once despite the 5 s limit and leaves
  // reader_sleeping at 0.
  EXPECT_TRUE(reader.Sleep(5'000'000'000));
  EXPECT_EQ(header.reader_sleeping, 0u);

  Positions(16, 16);
  RingReader idle(&header, ring.data(), kRing);
  // Nothing written: the 10 ms wait ends false.
  EXPECT_FALSE(idle.Sleep(10'000'000));
  EXPECT_EQ(header.reader_sleeping, 0u);
}

}  // namespace
