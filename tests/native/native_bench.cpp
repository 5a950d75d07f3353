// Throughput of the native renderer's CPU work: transfers into the mirror (beside memcpy of
// the same bytes), texture decode, and frame decode on the row pool. Transfers report their
// ratio to the PS2's GIF bus (about 1.2 GB/s), texture decode its Gtexel/s: the figures
// they are judged by.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "native/mrvnative.h"
#include "tests/native/gif_build.h"

namespace {

using namespace nativetest;

// A rate counter of bytes divided by this reads as a multiple of the GIF bus: 1.0 means Track
// keeps pace with it, and 2.4 GB/s would show as 2.0.
constexpr double kGifBusBytesPerSecond = 1.2e9;

// Builds the 512 x 448 upload packet once, then times only Track on it, so packet building never
// enters the figure.
void Upload(benchmark::State& state, uint32_t psm) {
  Rng rng(1);
  std::vector<uint32_t> px(512 * 448);
  // PixelMask keeps each random word within the format's bits, so the data is valid for psm.
  for (uint32_t& v : px) v = rng.Next() & PixelMask(psm);
  const Packet p = nativetest::Upload(0, 8, psm, 0, 0, 512, 448, px);
  for (auto _ : state) mrvnative::Track(1, p.bytes.data(), static_cast<uint32_t>(p.bytes.size()));
  // Bytes are counted over the whole packet, tags included, so this compares with the memcpy of a
  // similar size below.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.bytes.size()));
  state.counters["per_gif_bus"] = benchmark::Counter(
      static_cast<double>(state.iterations() * p.bytes.size()) / kGifBusBytesPerSecond, benchmark::Counter::kIsRate);
}
void BM_TrackUpload32(benchmark::State& s) { Upload(s, 0); }
void BM_TrackUpload24(benchmark::State& s) { Upload(s, 1); }
void BM_TrackUpload16(benchmark::State& s) { Upload(s, 2); }
void BM_TrackUpload8(benchmark::State& s) { Upload(s, 19); }
void BM_TrackUpload4(benchmark::State& s) { Upload(s, 20); }
BENCHMARK(BM_TrackUpload32);
BENCHMARK(BM_TrackUpload24);
BENCHMARK(BM_TrackUpload16);
BENCHMARK(BM_TrackUpload8);
BENCHMARK(BM_TrackUpload4);

void BM_MemcpyOfTheSameBytes(benchmark::State& state) {
  std::vector<uint8_t> src(512 * 448 * 4 + 96, 1), dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    // DoNotOptimize stops the compiler from dropping the copy, whose result is never read.
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * src.size()));
}
BENCHMARK(BM_MemcpyOfTheSameBytes);

// The decode reads the mirror as earlier benchmarks left it, so the texel values depend on run
// order, but the amount of work does not.
void BM_DecodeTexture(benchmark::State& state) {
  const uint32_t psm = static_cast<uint32_t>(state.range(0));
  const uint8_t* mem = mrvnative::MirrorData();
  for (auto _ : state) {
    uint32_t w, h;
    benchmark::DoNotOptimize(mrvnative::DecodeVramTexture(mem, Tex0(0, 4, psm, 8, 8, 0x3000), 0, &w, &h));
  }
  // The texel count is fixed at 256 x 256 per decode rather than taken from the w and h the call
  // returns.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 256 * 256));
  state.counters["Gtexel_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 256 * 256 / 1e9, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeTexture)->Arg(0)->Arg(19)->Arg(20);

void BM_DecodeGs640x448(benchmark::State& state) {
  mrvnative::Region r;
  r.fbp = 0;
  // FBW counts units of 64 pixels, so 10 gives the 640-pixel width below.
  r.fbw = 10;
  r.psm = 0;
  r.zbp = 0x100;
  r.zpsm = 1;
  r.width = 640;
  r.height = 448;
  std::vector<uint32_t> out;
  const uint8_t* mem = mrvnative::MirrorData();
  for (auto _ : state) {
    mrvnative::DecodeGs(mem, r, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 640 * 448));
}
// Real time because DecodeGs spreads rows over a pool: the CPU time of the calling thread alone
// would overstate the speed.
BENCHMARK(BM_DecodeGs640x448)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
