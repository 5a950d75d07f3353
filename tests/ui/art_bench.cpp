// Cost of the art's upscales on one worker (a portrait-sized image 4x, the largest snapshot
// texture 2x) and of a texture set message on the main thread.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "ui/art_messages.h"
#include "ui/upscale.h"

namespace {

std::vector<uint32_t> Picture(uint32_t w, uint32_t h) {
  std::vector<uint32_t> px(size_t{w} * h);
  for (uint32_t i = 0; i < px.size(); ++i) px[i] = (i * 0x9E3779B1u) ^ (i >> 3) * 0x01010101u;
  return px;
}

void BM_Upscale(benchmark::State& state) {
  const uint32_t w = static_cast<uint32_t>(state.range(0)), h = static_cast<uint32_t>(state.range(1));
  const uint32_t factor = static_cast<uint32_t>(state.range(2));
  const std::vector<uint32_t> px = Picture(w, h);
  for (auto _ : state) benchmark::DoNotOptimize(mrvui::Upscale(px.data(), w, h, factor, factor == 4));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * w * h * factor * factor);
}
BENCHMARK(BM_Upscale)->Args({128, 128, 4})->Args({256, 256, 4})->Args({1024, 512, 2})->Unit(benchmark::kMillisecond);

void BM_TexsetMessage(benchmark::State& state) {
  // One 256 x 256 texture sent as a single run record.
  const uint32_t rec[5] = {0x1000, 4, 256, 256, 256 * 256};
  std::vector<uint8_t> payload(sizeof rec + 256 * 256 * 4);
  std::memcpy(payload.data(), rec, sizeof rec);
  mrvui::SparseGsMemory mem;
  for (auto _ : state) mrvui::WriteTexset(mem, 1, payload.data(), static_cast<uint32_t>(payload.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * payload.size()));
}
BENCHMARK(BM_TexsetMessage);

}  // namespace
BENCHMARK_MAIN();
