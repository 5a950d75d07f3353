/*
 * Checks StreamDispatcher, which turns each ring message into a call on its targets, here a
 * RecordingTargets that logs calls and holds the register block and VRAM as arrays. Handlers get
 * the header's a and b and the payload; reads and setup answer through the reply area and
 * header.reply_token. The dispatcher also keeps counters, rewrites PMODE, masks register offsets,
 * refuses and throttles short register writes, and forces a GS flush after a set amount of GIF
 * bytes. A dispatcher keeps its state across calls, so tests that need it fresh build their own.
 */
#include "host/stream_dispatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "recording_targets.h"

namespace {

using mrvhost::RingMessage;
using mrvhost::StreamCounters;
using mrvhost::StreamDispatcher;
using mrvtest::RecordingTargets;

class DispatchTest : public ::testing::Test {
protected:
  // 0x5A in the reply area lets the setup test see that it is cleared before Setup is called.
  DispatchTest() : reply(kGpuReplySize, 0x5A) {}

  StreamDispatcher<RecordingTargets>& Dispatcher(bool pmode_raw = false) {
    // Made on first use and kept: pmode_raw counts only on the first call, and the flush sum, the
    // once-only PMODE log and the refusal throttle carry over between Sends.
    if (!dispatcher) {
      dispatcher = std::make_unique<StreamDispatcher<RecordingTargets>>(targets, &header, reply.data(),
                                                                        counters, pmode_raw);
    }
    return *dispatcher;
  }
  // Dispatches one message whose payload lives in this fixture.
  bool Send(uint32_t type, uint32_t a = 0, uint32_t b = 0, std::vector<uint8_t> bytes = {}) {
    // Each payload is kept in the fixture, so its pointer stays valid through the dispatch and
    // after.
    payloads.push_back(std::move(bytes));
    RingMessage m;
    m.msg = {type, static_cast<uint32_t>(payloads.back().size()), a, b};
    m.payload = payloads.back().data();
    m.advance = 16 + m.msg.size;
    return Dispatcher().Dispatch(m);
  }
  static std::vector<uint8_t> U64(uint64_t v) {
    std::vector<uint8_t> b(8);
    memcpy(b.data(), &v, 8);
    return b;
  }
  uint64_t Priv(uint32_t slot) const {
    uint64_t v;
    memcpy(&v, targets.priv + slot, 8);
    return v;
  }

  RecordingTargets targets;
  GpuHeader header{};
  std::vector<uint8_t> reply;
  StreamCounters counters;
  std::unique_ptr<StreamDispatcher<RecordingTargets>> dispatcher;
  std::vector<std::vector<uint8_t>> payloads;
};

TEST_F(DispatchTest, EachTypeReachesItsHandlerWithItsArguments) {
  EXPECT_TRUE(Send(kGpuMsgGif, 3, 0, {1, 2, 3, 4}));
  EXPECT_TRUE(Send(kGpuMsgVsync, 77, 1));
  EXPECT_TRUE(Send(kGpuMsgNativeBatch, kGpuNativeCamera, 12, {9, 9}));
  EXPECT_TRUE(Send(kGpuMsgArtTexset, 5, 6, {7}));
  EXPECT_TRUE(Send(kGpuMsgArtImageSet, 40, (224u << 16) | 320u, {1, 2, 3}));
  EXPECT_TRUE(Send(kGpuMsgWrap));

  // Six messages, five calls: Wrap makes none.
  ASSERT_EQ(targets.calls.size(), 5u);
  const auto& c = targets.calls;
  EXPECT_EQ(c[0].what, "Gif");
  EXPECT_EQ(c[0].a, 3u);
  EXPECT_EQ(c[0].data, (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(c[1].what, "Vsync");
  EXPECT_EQ(c[1].a, 77u);
  EXPECT_EQ(c[1].b, 1u);
  EXPECT_EQ(c[2].what, "NativeBatch");
  EXPECT_EQ(c[2].a, uint32_t{kGpuNativeCamera});
  EXPECT_EQ(c[2].b, 12u);
  EXPECT_EQ(c[2].data.size(), 2u);
  EXPECT_EQ(c[3].what, "ArtTexset");
  EXPECT_EQ(c[3].a, 5u);
  EXPECT_EQ(c[3].b, 6u);
  EXPECT_EQ(c[4].what, "ArtImageSet");
  EXPECT_EQ(c[4].a, 40u);
  EXPECT_EQ(c[4].b, 320u);  // width: low 16 bits
  EXPECT_EQ(c[4].c, 224u);  // height: high 16 bits

  // Vsync and Wrap are not counted as messages.
  EXPECT_EQ(counters.messages, 4u);
  // gif_bytes adds up the payload sizes of Gif messages: here 4.
  EXPECT_EQ(counters.gif_bytes, 4u);
  EXPECT_EQ(counters.batches, 1u);
}

TEST_F(DispatchTest, QuitEndsTheStream) {
  // Quit is the only type in these tests for which Dispatch returns false.
  EXPECT_FALSE(Send(kGpuMsgQuit));
  EXPECT_TRUE(targets.calls.empty());
}

TEST_F(DispatchTest, ReadVramFlushesThenCopiesAndRepliesWithTheToken) {
  EXPECT_TRUE(Send(kGpuMsgReadVram, 0x1234));
  ASSERT_EQ(targets.calls.size(), 2u);
  EXPECT_EQ(targets.calls[0].what, "GsFlush");
  EXPECT_EQ(targets.calls[1].what, "GsVram");
  // The whole of VRAM, filled by RecordingTargets with i * 7 + 3, is copied to the reply area
  // after the flush.
  EXPECT_EQ(memcmp(reply.data(), targets.vram.data(), mrvhost::kGsVramBytes), 0);
  EXPECT_EQ(header.reply_token, 0x1234u);
}

TEST_F(DispatchTest, ReadFifoIsCappedAtTheReplyArea) {
  // Pairs of quadwords asked and read: the cap is 0x40000 quadwords, 0x400000 bytes at 16 each,
  // and 0 still reaches GsReadFifo.
  const std::pair<uint32_t, uint32_t> cases[] = {{4, 4}, {0, 0}, {0x40000, 0x40000}, {0x100000, 0x40000}};
  uint32_t token = 1;
  for (auto [wanted, read] : cases) {
    targets.calls.clear();
    EXPECT_TRUE(Send(kGpuMsgReadFifo, token, wanted));
    ASSERT_EQ(targets.calls.size(), 1u);
    EXPECT_EQ(targets.calls[0].a, read) << wanted;
    EXPECT_EQ(header.reply_token, token);
    ++token;
  }
}

struct PmodeCase {
  uint64_t written;
  bool raw;
  uint64_t stored;
};

TEST_F(DispatchTest, PmodeShowsCircuitOneOpaqueUnlessCircuitTwoAloneOrRaw) {
  // Traced over the rewritten rows: bits 0 and 5 set, bits 1, 6 and 7 cleared, bits 8 to 15 (ALP)
  // set to 0xFF, while bits 2 to 4 (CRTMD) and those above 15 are kept; so 0xFF becomes 0xFF3D.
  const PmodeCase cases[] = {
      {0x0000000000000067ull, false, 0x0000000000FF25ull},  // both circuits, CRTMD 1: EN2 off, ALP 0xFF
      {0x00000000000000FFull, false, 0x000000000000FF3Dull},
      {0x0000123400007FE3ull, false, 0x000012340000FF21ull},  // bits above 15 kept
      {0x0000000000000000ull, false, 0x000000000000FF21ull},  // no circuit: circuit 1 shown
      {0x0000000000000002ull, false, 0x0000000000000002ull},  // circuit 2 alone: unchanged
      {0x0000000000000067ull, true, 0x0000000000000067ull},   // debug.pmode_raw
  };
  for (const PmodeCase& c : cases) {
    RecordingTargets t;
    StreamCounters n;
    // A dispatcher per row, so each row's raw flag takes effect; the message goes to slot 0.
    StreamDispatcher<RecordingTargets> d(t, &header, reply.data(), n, c.raw);
    std::vector<uint8_t> v = U64(c.written);
    RingMessage m;
    m.msg = {kGpuMsgPrivReg, 8, 0, 0};
    m.payload = v.data();
    d.Dispatch(m);
    uint64_t stored;
    memcpy(&stored, t.priv, 8);
    EXPECT_EQ(stored, c.stored) << std::hex << c.written;
  }
}

TEST_F(DispatchTest, PmodeRewriteIsLoggedOnce) {
  testing::internal::CaptureStderr();
  Send(kGpuMsgPrivReg, 0, 0, U64(0x67));
  // The second PMODE write adds no line.
  Send(kGpuMsgPrivReg, 0, 0, U64(0x43));
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "[mrv-gpu] PMODE 0x67 -> 0xff25 (circuit 1 opaque, as the software GS shows it)\n");
}

TEST_F(DispatchTest, RegisterWritesGoToTheirSlot) {
  Send(kGpuMsgPrivReg, 0x70, 0, U64(0x1122334455667788ull));
  Send(kGpuMsgPrivReg, 0x1008, 0, U64(42));  // inside the block: the slot of 0x1000
  Send(kGpuMsgPrivReg, 0x90, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});  // longer payload: first 8 bytes
  EXPECT_EQ(Priv(0x70), 0x1122334455667788ull);
  EXPECT_EQ(Priv(0x1000), 42u);
  EXPECT_EQ(Priv(0x90), 0x0807060504030201ull);
  // A register's full address lands in its slot: the offset is masked, not refused.
  Send(kGpuMsgPrivReg, 0x120000A0u, 0, U64(7));
  Send(kGpuMsgPrivReg, 0x12001010u, 0, U64(8));
  Send(kGpuMsgPrivReg, 0xFFFFFFF0u, 0, U64(9));
  // Offsets land as if masked with 0x1FF0: 0x1008 gives 0x1000, 0x12001010 gives 0x1010,
  // 0xFFFFFFF0 gives 0x1FF0, all inside the 0x2000-byte priv block.
  EXPECT_EQ(Priv(0xA0), 7u);
  EXPECT_EQ(Priv(0x1010), 8u);
  EXPECT_EQ(Priv(0x1FF0), 9u);
  // Each of the six writes is recorded as one PrivReg call.
  EXPECT_EQ(targets.calls.size(), 6u);
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Told once a second: the refusals after the first, across the vsync, are only counted.
TEST_F(DispatchTest, ShortRegisterWritesAreRefusedAndToldOnceASecond) {
  testing::internal::CaptureStderr();
  Send(kGpuMsgPrivReg, 0x70, 0, {1, 2, 3, 4});
  // An empty payload is refused like a short one.
  for (int i = 0; i < 1000; ++i) Send(kGpuMsgPrivReg, 0x80, 0, {});
  Send(kGpuMsgVsync, 1, 0, {});
  for (int i = 0; i < 1000; ++i) Send(kGpuMsgPrivReg, 0x90, 0, {1});
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(targets.calls.size(), 1u);  // the vsync alone
  EXPECT_NE(log.find("register write to 0x70 with 4 bytes refused"), std::string::npos);
  // Of the 2001 refusals only the first, the 4-byte one, is told.
  EXPECT_EQ(Count(log, "refused (8 needed)"), 1u);
  // Refused writes are still counted as messages; the vsync is not.
  EXPECT_EQ(counters.messages, 2001u);
}

TEST(GsFlushKb, SettingText) {
  EXPECT_EQ(mrvhost::GsFlushKb(nullptr), 512u);
  EXPECT_EQ(mrvhost::GsFlushKb(""), 512u);
  EXPECT_EQ(mrvhost::GsFlushKb("0"), 0u);
  EXPECT_EQ(mrvhost::GsFlushKb("64"), 64u);
  EXPECT_EQ(mrvhost::GsFlushKb("abc"), 0u);
  // An overflowing number is held at UINT64_MAX >> 10, the largest kilobyte count whose bytes,
  // times 1024, fit in 64 bits; text with no digits gives 0, which turns flushing off.
  EXPECT_EQ(mrvhost::GsFlushKb("99999999999999999999999"), UINT64_MAX >> 10);
}

// Counts the forced flushes over a run of Gif messages.
int FlushesAfter(const char* setting, uint32_t messages, uint32_t bytes, int* setting_reads) {
  RecordingTargets t;
  t.flush_kb = setting;
  GpuHeader h{};
  std::vector<uint8_t> reply(16);
  StreamCounters n;
  StreamDispatcher<RecordingTargets> d(t, &h, reply.data(), n, false);
  std::vector<uint8_t> data(bytes);
  for (uint32_t i = 0; i < messages; ++i) {
    RingMessage m;
    // a = 1 is the GIF path; every message has the same size.
    m.msg = {kGpuMsgGif, bytes, 1, 0};
    m.payload = data.data();
    d.Dispatch(m);
  }
  *setting_reads = t.flush_setting_reads;
  int flushes = 0;
  for (const auto& c : t.calls) flushes += c.what == "GsFlush";
  return flushes;
}

TEST(GsFlushCadence, FlushAfterEveryIntervalOfGifBytes) {
  int reads = 0;
  EXPECT_EQ(FlushesAfter(nullptr, 7, 65536, &reads), 0);     // 448 KiB: not yet
  EXPECT_EQ(FlushesAfter(nullptr, 8, 65536, &reads), 1);     // 512 KiB reached
  EXPECT_EQ(FlushesAfter(nullptr, 24, 65536, &reads), 3);
  EXPECT_EQ(reads, 1);                                        // read once, at the first Gif
  EXPECT_EQ(FlushesAfter("0", 100, 65536, &reads), 0);       // 0: never
  // 1 KiB with 1000-byte messages: every second message brings the sum to 2000 and flushes, so 10
  // messages give 5; carrying the 976 over would give more.
  EXPECT_EQ(FlushesAfter("1", 10, 1000, &reads), 5);         // the sum restarts at 0 after each flush
}

TEST_F(DispatchTest, SetupRequestIsCopiedClearedAndAnswered) {
  GpuSetupRequest full{};
  full.reason = 3;
  strcpy(full.path, "/games/old.iso");
  strcpy(full.folder, "/games");
  std::vector<uint8_t> bytes(sizeof full);
  memcpy(bytes.data(), &full, sizeof full);
  EXPECT_TRUE(Send(kGpuMsgSetup, 21, 0, bytes));
  // The 0x5A left by the fixture was cleared before Setup ran.
  EXPECT_TRUE(targets.reply_was_clear);
  EXPECT_EQ(targets.setup_request.reason, 3u);
  EXPECT_EQ(mrvhost::FieldText(targets.setup_request.path), "/games/old.iso");
  // a is the token the reply is published under.
  EXPECT_EQ(header.reply_token, 21u);
  uint32_t result;
  // The result is the reply's first 4 bytes.
  memcpy(&result, reply.data(), 4);
  EXPECT_EQ(result, kGpuSetupHeadless);

  // A shorter request: the fields it does not cover are empty, not the previous ones.
  std::vector<uint8_t> shorter(8, 0);
  shorter[0] = 1;
  EXPECT_TRUE(Send(kGpuMsgSetup, 22, 0, shorter));
  EXPECT_EQ(targets.setup_request.reason, 1u);
  EXPECT_EQ(mrvhost::FieldText(targets.setup_request.path), "");
  EXPECT_EQ(mrvhost::FieldText(targets.setup_request.folder), "");
  EXPECT_EQ(header.reply_token, 22u);
}

TEST(SetupFieldText, StopsAtTheFieldEnd) {
  char field[kGpuPathBytes];
  memset(field, 'x', sizeof field);  // no NUL at all
  // With no NUL, the text runs to the field's end and no further.
  EXPECT_EQ(mrvhost::FieldText(field).size(), kGpuPathBytes);
}

}  // namespace
