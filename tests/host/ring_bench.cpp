// Throughput of the stream: GIF messages of 256 B to 64 KiB written by the game's ring
// writer on one thread, read and dispatched into a GS that discards them on another, in
// the real 64 MiB ring. Each run also times memcpy of the same bytes (each payload from the
// same source to the place it takes in the ring, in a buffer of the ring's size: the one
// copy the writer cannot avoid) and reports both, the ratio to memcpy and the ratio to the
// PS2's GIF bus (about 1.2 GB/s): the two figures the stream is judged by.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "host/ring_reader.h"
#include "host/stream_dispatch.h"
#include "platform/game/ring_writer.h"

namespace {

struct DiscardingTargets {
  void Gif(uint32_t, const uint8_t*, uint32_t) {}
  void GsFlush() {}
  const char* GsFlushKbSetting() { return nullptr; }
  void PrivRegWrite(uint32_t, uint64_t) {}
  void Vsync(uint32_t, uint32_t) {}
  const void* GsVram() { return nullptr; }
  void GsReadFifo(void*, uint32_t) {}
  void NativeBatch(uint32_t, uint32_t, const uint8_t*, uint32_t) {}
  void ArtTexset(uint32_t, uint32_t, const uint8_t*, uint32_t) {}
  void ArtImageSet(uint32_t, uint32_t, uint32_t, const uint8_t*, uint32_t) {}
  void Setup(const GpuSetupRequest&, GpuSetupReply*, uint32_t) {}
};

constexpr uint64_t kBytesPerRun = 512ull << 20;
constexpr double kGifBusMBps = 1200.0;

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void BM_RingGif(benchmark::State& state) {
  const uint32_t size = static_cast<uint32_t>(state.range(0));
  const uint64_t count = kBytesPerRun / size;
  std::vector<uint8_t> ring(kGpuRingSize), reply(16), copy_target(kGpuRingSize);
  std::vector<uint8_t> payload(size, 0x5A);
  GpuHeader header{};
  double ring_s = 0, copy_s = 0;

  for (auto _ : state) {
    header = {};
    auto t0 = std::chrono::steady_clock::now();
    std::thread game([&] {
      mrvgame::RingWriter writer(&header, ring.data(), static_cast<uint32_t>(kGpuRingSize));
      for (uint64_t i = 0; i < count; ++i) writer.Write(kGpuMsgGif, 2, 0, payload.data(), size);
    });
    DiscardingTargets gs;
    mrvhost::StreamCounters counters;
    mrvhost::StreamDispatcher<DiscardingTargets> dispatcher(gs, &header, reply.data(), counters, false);
    mrvhost::RingReader reader(&header, ring.data(), static_cast<uint32_t>(kGpuRingSize));
    while (counters.gif_bytes < count * size) {
      mrvhost::RingMessage m;
      mrvhost::RingStatus s = reader.Peek(&m);
      if (s == mrvhost::RingStatus::kEmpty) {
        reader.Sleep(100'000'000);
        continue;
      }
      if (s != mrvhost::RingStatus::kMessage) {
        state.SkipWithError("ring fault");
        break;
      }
      dispatcher.Dispatch(m);
      reader.Advance(m);
    }
    game.join();
    double run = Seconds(std::chrono::steady_clock::now() - t0);
    ring_s += run;
    state.SetIterationTime(run);

    auto t1 = std::chrono::steady_clock::now();
    uint64_t at = 0;
    for (uint64_t i = 0; i < count; ++i) {
      if (at + kGpuMsgBytes + size > copy_target.size()) at = 0;
      memcpy(copy_target.data() + at + kGpuMsgBytes, payload.data(), size);
      at += kGpuMsgBytes + size;
    }
    benchmark::ClobberMemory();
    copy_s += Seconds(std::chrono::steady_clock::now() - t1);
  }
  double bytes = static_cast<double>(count * size) * static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["ring_MBps"] = bytes / ring_s / 1e6;
  state.counters["memcpy_MBps"] = bytes / copy_s / 1e6;
  state.counters["ring_per_memcpy"] = copy_s / ring_s;
  state.counters["ring_per_gif_bus"] = bytes / ring_s / 1e6 / kGifBusMBps;
}

BENCHMARK(BM_RingGif)
    ->Arg(256)
    ->Arg(1 << 10)
    ->Arg(4 << 10)
    ->Arg(16 << 10)
    ->Arg(64 << 10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
