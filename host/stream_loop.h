// The stream loop: take the next message and dispatch it; while the ring is empty, let the
// targets see to the window and sleep on the ring. The game process is watched after every
// wait, after every vsync, every kMessagesBetweenWatches messages and every kWatchEvery of
// message work, when the targets see to the window too: a game that died with a backlog in
// the ring is not played on, and a window closed under a backlog of slow messages closes,
// whatever the messages cost. A stop signal ends the loop between two messages.
#pragma once
#include <chrono>
#include <cstdint>
#include <x86intrin.h>

#include "host/host_log.h"
#include "host/mrvprof.h"
#include "host/process_end.h"
#include "host/ring_reader.h"
#include "host/stream_dispatch.h"
#include "platform/os/log_gate.h"
#include "platform/os/process_watch.h"
#include "platform/os/shared_word.h"

namespace mrvhost {

enum class StreamEnd {
  kQuit,        // a Quit message (exit code 0)
  kParentGone,  // the game process ended (exit code 0)
  kStopped,     // a stop signal (exit code 0)
  kFault,       // a message that does not fit or has a bad type, logged (exit code 1)
};

constexpr int64_t kIdleWaitNs = 100000000;  // 100 ms
constexpr double kSlowMessageMs = 8.0;
// A stream without vsyncs (a long load's uploads) still has its game looked at; one poll of
// a descriptor costs less than the least of these messages.
constexpr uint32_t kMessagesBetweenWatches = 1024;
// However few messages that is: a few heavy GS transfers take seconds. A clock read costs
// less than the least message.
constexpr auto kWatchEvery = std::chrono::milliseconds(100);

// Runs until the stream ends. parent_watch: a descriptor of WatchProcess, or -1;
// vsyncs: the renderer's vsync count, for the profiler's lines.
template <class Targets>
StreamEnd RunStream(RingReader& reader, StreamDispatcher<Targets>& dispatcher, int parent_watch,
                    const uint64_t& vsyncs, const GpuHeader* header) {
  using Clock = std::chrono::steady_clock;
  mrvos::LogGate slow_gate("[prof] ");  // slow messages told once a second
  uint32_t unwatched = 0;    // messages since the game was last looked at
  // Waits that ran out with messages written meanwhile: the game never woke the reader.
  // Told once, at the second (a wake can come just as a wait runs out).
  uint32_t unwoken = 0;
  Clock::time_point watched = Clock::now();
  const auto game_gone = [&] {
    unwatched = 0;
    watched = Clock::now();
    if (!mrvos::ProcessEnded(parent_watch)) return false;
    Log("game went away");
    return true;
  };
  for (;;) {
    if (StopAsked()) return StreamEnd::kStopped;
    RingMessage m;
    RingStatus status = reader.Peek(&m);
    if (status == RingStatus::kEmpty) {
      // Before the wait, so that a message that comes during it is taken at once.
      dispatcher.Idle();
      if (!reader.Sleep(kIdleWaitNs) && reader.Used() > 0 && ++unwoken == 2) {
        Log("the game wrote to the ring while mrv-gpu slept on write_pos and did not wake it: after storing "
            "write_pos, a writer that finds reader_sleeping set must wake write_pos (each message otherwise waits "
            "up to %lld ms); told once",
            static_cast<long long>(kIdleWaitNs / 1000000));
      }
      if (game_gone()) return StreamEnd::kParentGone;
      continue;
    }
    if (status != RingStatus::kMessage) {
      char text[256];
      DescribeRingFault(status, m, mrvos::LoadAcquire(&header->write_pos), text, sizeof text);
      Log("%s", text);
      return StreamEnd::kFault;
    }

    // Only a message that began with the profiler on is timed (the message may switch it on).
    const bool timed = mrvprof::g_on;
    const uint64_t start = timed ? __rdtsc() : 0;
    if (!dispatcher.Dispatch(m)) return StreamEnd::kQuit;
    if (timed) {
      double ms = static_cast<double>(__rdtsc() - start) * mrvprof::g_ns_per_tick / 1e6;
      if (ms > kSlowMessageMs) {
        slow_gate.Log(1, "slow message type %u (a %u b %u, %u bytes) at vsync %llu: %.1f ms", m.msg.type, m.msg.a,
                      m.msg.b, m.msg.size, static_cast<unsigned long long>(vsyncs), ms);
      }
    }
    reader.Advance(m);
    const bool counted = m.msg.type == kGpuMsgVsync || ++unwatched >= kMessagesBetweenWatches;
    const bool busy = Clock::now() - watched >= kWatchEvery;
    if (busy) dispatcher.Watch();
    if ((counted || busy) && game_gone()) return StreamEnd::kParentGone;
  }
}

}  // namespace mrvhost
