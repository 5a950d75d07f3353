#include "host/stream_loop.h"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "host/mrvprof.h"
#include "platform/os/futex.h"
#include "platform/os/process_watch.h"
#include "platform/os/shared_word.h"
#include "platform/os/stop_signal.h"
#include "recording_targets.h"

namespace {

using mrvhost::StreamEnd;

constexpr uint32_t kRing = 4096;

// A ring in ordinary memory, filled before the loop runs.
class StreamLoopTest : public ::testing::Test {
protected:
  StreamLoopTest() : ring(kRing), reply(kGpuReplySize) {}

  void Put(uint32_t type, uint32_t size, uint32_t a = 0, uint32_t b = 0) {
    GpuMsg m{type, size, a, b};
    memcpy(&ring[header.write_pos % ring.size()], &m, 16);
    header.write_pos += 16 + size;
  }
  StreamEnd Run(int parent_watch = -1) {
    mrvhost::RingReader reader(&header, ring.data(), static_cast<uint32_t>(ring.size()));
    mrvhost::StreamDispatcher<mrvtest::RecordingTargets> d(targets, &header, reply.data(), counters,
                                                           false);
    uint64_t vsyncs = 0;
    return mrvhost::RunStream(reader, d, parent_watch, vsyncs, &header);
  }

  GpuHeader header{};
  std::vector<uint8_t> ring, reply;
  mrvtest::RecordingTargets targets;
  mrvhost::StreamCounters counters;
};

TEST_F(StreamLoopTest, QuitEndsTheLoopAfterTheMessagesBeforeIt) {
  Put(kGpuMsgVsync, 0, 1, 0);
  Put(kGpuMsgGif, 32, 2);
  Put(kGpuMsgQuit, 0);
  EXPECT_EQ(Run(), StreamEnd::kQuit);
  ASSERT_EQ(targets.calls.size(), 2u);
  EXPECT_EQ(header.read_pos, 16u + 48u);  // the Quit itself is not consumed
}

TEST_F(StreamLoopTest, ProfilerSwitchedOnByAMessageTimesNothingOfIt) {
  mrvprof::g_ns_per_tick = 1.0;
  targets.on_vsync = [] { mrvprof::g_on = true; };  // as a live switch of the native renderer
  Put(kGpuMsgVsync, 0, 1, 0);
  Put(kGpuMsgQuit, 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run(), StreamEnd::kQuit);
  const std::string log = testing::internal::GetCapturedStderr();
  mrvprof::g_on = false;
  EXPECT_EQ(log.find("slow message"), std::string::npos) << log;
}

TEST_F(StreamLoopTest, BadTypeIsAFaultWithItsLogLine) {
  Put(kGpuMsgVsync, 0, 1, 0);
  Put(11, 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run(), StreamEnd::kFault);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[mrv-gpu] bad message type 11 at 16\n");
  EXPECT_EQ(targets.calls.size(), 1u);
}

TEST_F(StreamLoopTest, OversizedMessageIsAFaultAndNothingOfItIsHandled) {
  Put(kGpuMsgGif, 8);
  GpuMsg m{kGpuMsgGif, 100000, 1, 0};  // claims more than the ring holds
  memcpy(&ring[header.write_pos], &m, 16);
  header.write_pos += 64;
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run(), StreamEnd::kFault);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("bad message at 24: type 1 with 100000 bytes passes the ring's end"),
            std::string::npos)
      << log;
  EXPECT_EQ(targets.calls.size(), 1u);
}

// The targets see to the window only when the ring is empty, before the wait; what the game
// writes meanwhile is taken next.
TEST_F(StreamLoopTest, IdleOnlyWhenTheRingIsEmpty) {
  Put(kGpuMsgVsync, 0, 1, 0);
  Put(kGpuMsgGif, 32, 2);
  targets.on_idle = [this] {
    if (targets.idles == 1) {
      Put(kGpuMsgVsync, 0, 2, 0);
    } else {
      Put(kGpuMsgQuit, 0);
    }
  };
  EXPECT_EQ(Run(), StreamEnd::kQuit);
  EXPECT_EQ(targets.idles, 2);
  ASSERT_EQ(targets.calls.size(), 3u);
  EXPECT_EQ(targets.calls[2].what, "Vsync");
  EXPECT_EQ(targets.calls[2].a, 2u);
}

// A stop signal ends the loop after the message during which it came, with its line.
TEST_F(StreamLoopTest, StopSignalEndsTheLoopBetweenMessages) {
  Put(kGpuMsgVsync, 0, 1, 0);
  Put(kGpuMsgGif, 32, 2);
  Put(kGpuMsgQuit, 0);
  targets.on_vsync = [] { raise(SIGTERM); };
  EXPECT_EXIT(
      {
        mrvos::CatchStopSignals();
        const StreamEnd end = Run();
        _exit(end == StreamEnd::kStopped && targets.calls.size() == 1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "asked to stop \\(signal 15\\)");
}

// A watch on a process that has ended already.
int WatchOfAnEndedGame() {
  pid_t game = fork();
  if (game == 0) _exit(0);
  if (game < 0) return -1;
  const int watch = mrvos::WatchProcess(game);
  waitpid(game, nullptr, 0);
  return watch;
}

TEST_F(StreamLoopTest, GameGoneWhileIdleEndsTheLoop) {
  const int watch = WatchOfAnEndedGame();
  ASSERT_GE(watch, 0);

  testing::internal::CaptureStderr();
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Run(watch), StreamEnd::kParentGone);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[mrv-gpu] game went away\n");
  EXPECT_LT(waited, std::chrono::seconds(2));  // one idle wait of 100 ms, with slack
  EXPECT_EQ(header.reader_sleeping, 0u);
  close(watch);
}

// A game that died with a backlog in the ring: the loop ends after the next vsync, not
// once the backlog is played.
TEST_F(StreamLoopTest, GameGoneWithABacklogEndsTheLoopAtTheNextVsync) {
  const int watch = WatchOfAnEndedGame();
  ASSERT_GE(watch, 0);
  Put(kGpuMsgGif, 32, 2);
  for (uint32_t n = 1; n <= 20; ++n) {
    Put(kGpuMsgVsync, 0, n, 0);
    Put(kGpuMsgGif, 32, 2);
  }
  Put(kGpuMsgQuit, 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run(watch), StreamEnd::kParentGone);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[mrv-gpu] game went away\n");
  ASSERT_EQ(targets.calls.size(), 2u);
  EXPECT_EQ(targets.calls[1].what, "Vsync");
  EXPECT_EQ(header.read_pos, 48u + 16u);  // the vsync itself was consumed
  close(watch);
}

// A stream without vsyncs (a long load's uploads) has its game looked at too.
TEST_F(StreamLoopTest, GameGoneDuringAStreamWithoutVsyncsEndsTheLoop) {
  const int watch = WatchOfAnEndedGame();
  ASSERT_GE(watch, 0);
  const uint32_t messages = 4 * mrvhost::kMessagesBetweenWatches;
  ring.assign(std::bit_ceil(messages * 16u + 16u), 0);
  for (uint32_t i = 0; i < messages; ++i) Put(kGpuMsgGif, 0, 2);
  Put(kGpuMsgQuit, 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run(watch), StreamEnd::kParentGone);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(targets.calls.size(), mrvhost::kMessagesBetweenWatches);
  close(watch);
}

// Messages that each take a while (heavy GS transfers, 30 ms here): the game is looked at,
// and the window seen to, after every 100 ms of them, not only after 1,024 of them. A live
// game's stream runs on, the window seen to once per 100 ms; a dead game's ends at the first
// look, after at most four of the messages.
TEST_F(StreamLoopTest, SlowMessagesHaveTheGameAndTheWindowLookedAtByTime) {
  for (const bool gone : {false, true}) {
    SCOPED_TRACE(gone ? "the game is gone" : "the game lives");
    header = GpuHeader{};
    targets = mrvtest::RecordingTargets{};
    targets.on_gif = [] { usleep(30000); };
    for (int i = 0; i < 8; ++i) Put(kGpuMsgGif, 0, 2);
    Put(kGpuMsgQuit, 0);
    const int watch = gone ? WatchOfAnEndedGame() : -1;
    if (gone) {
      ASSERT_GE(watch, 0);
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(watch), gone ? StreamEnd::kParentGone : StreamEnd::kQuit);
    testing::internal::GetCapturedStderr();
    if (gone) {
      EXPECT_LE(targets.calls.size(), 4u);
      EXPECT_EQ(targets.watches, 1);
      close(watch);
    } else {
      EXPECT_EQ(targets.calls.size(), 8u);
      EXPECT_GE(targets.watches, 2);  // 240 ms of messages or more
    }
  }
}

// A writer that publishes its messages but never wakes the reader asleep on the ring: each
// of its messages waits out the reader's whole wait. Told once, naming the word to wake; a
// writer that wakes the reader is told nothing.
TEST_F(StreamLoopTest, AWriterThatNeverWakesTheReaderIsToldOnce) {
  for (const bool wakes : {false, true}) {
    SCOPED_TRACE(wakes ? "wakes" : "never wakes");
    header = GpuHeader{};
    targets = mrvtest::RecordingTargets{};
    // Three messages, each written once the reader sleeps on the empty ring, then the quit.
    std::thread writer([&] {
      for (int i = 0; i < 4; ++i) {
        while (mrvos::LoadAcquire(&header.reader_sleeping) == 0) usleep(1000);
        GpuMsg m{i < 3 ? kGpuMsgGif : kGpuMsgQuit, 0, 2, 0};
        const uint32_t at = mrvos::LoadAcquire(&header.write_pos);
        memcpy(&ring[at % ring.size()], &m, 16);
        mrvos::Exchange(&header.write_pos, at + 16);
        if (wakes) mrvos::FutexWake(&header.write_pos, 1);
        // The quit is never consumed: the loop ends on it.
        while (i < 3 && mrvos::LoadAcquire(&header.read_pos) != at + 16) usleep(1000);
      }
    });
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(), StreamEnd::kQuit);
    writer.join();
    const std::string log = testing::internal::GetCapturedStderr();
    const size_t told = log.find("did not wake it: after storing write_pos, a writer that finds reader_sleeping "
                                 "set must wake write_pos");
    if (wakes) {
      EXPECT_EQ(told, std::string::npos) << log;
    } else {
      EXPECT_NE(told, std::string::npos) << log;
      EXPECT_EQ(log.find("did not wake it", told + 1), std::string::npos) << log;
    }
  }
}

}  // namespace
