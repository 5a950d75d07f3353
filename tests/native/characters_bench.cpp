// One vsync of the characters scene on lavapipe as mrv-gpu spends it: the frame's messages,
// the native frame (capture, skinned replay at the scale, composite, shadows, motion
// resolve) and the GS's vsync, the GPU waited for; at scales 1, 2 and 4 with shadows on and
// off, beside the GS's own vsync of the same traffic with the native renderer off.
// The CPU column is the whole process's, lavapipe's threads included: a loaded machine
// stretches it less than the wall clock; per_gs_vsync is the native vsync over the GS's own
// vsync of the same frame, timed in the same iteration after an untimed one of its own.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "config/mrvcfg.h"
#include "native/gif_tracker.h"
#include "native/mrvnative.h"
#include "platform/game/characters_scene.h"
#include "platform/game/demo_scene.h"
#include "platform/gs/gs_interface.h"
#include "tests/native/vsync_bench.h"
#include "tests/vulkan/kit_fixture.h"

namespace {

using namespace mrvgame::demo;

constexpr uint32_t kFrames = 60;  // a second of the scene, played round

struct Bench {
  kittest::KitDevice kit;
  ParallelGS::GSInterface gs;
  ParallelGS::GSInterface ref;  // the GS alone, fed the same frames
  std::vector<std::vector<SceneMessage>> frames;
  uint32_t n = 0;

  Bench() {
    vsyncbench::WithoutValidation();
    if (!kit.Init()) std::abort();
    mrvcfg::Set("renderer.native", "1");
    if (!mrvnative::Init(kit.device.get()) || !gs.init(kit.device.get(), ParallelGS::GSOptions{}) ||
        !ref.init(kit.device.get(), ParallelGS::GSOptions{})) {
      std::abort();
    }
    gs.flush();
    mrvnative::SeedMirror(static_cast<const uint8_t*>(gs.map_vram_read(0, mrvnative::kGsMemoryBytes)));
    for (const auto& [offset, value] : DisplaySetup()) {
      gs.get_priv_register_state().Write(offset, value);
      ref.get_priv_register_state().Write(offset, value);
    }
    const std::vector<uint8_t> textures = TextureUploads().Bytes();
    mrvnative::Gif(3, textures.data(), static_cast<uint32_t>(textures.size()), gs);
    ref.gif_transfer(3, textures.data(), textures.size());
    for (uint32_t i = 0; i < kFrames; ++i) frames.push_back(CharactersFrame(i));
  }

  // Frame n of the scene through the native renderer, or to the GS alone (ref).
  void Vsync(uint32_t frame, bool native) {
    ParallelGS::GSInterface& g = native ? gs : ref;
    for (const SceneMessage& m : frames[frame % kFrames]) {
      const uint32_t bytes = static_cast<uint32_t>(m.payload.size());
      if (m.type == kGpuMsgGif && native) mrvnative::Gif(m.a, m.payload.data(), bytes, g);
      if (m.type == kGpuMsgGif && !native) g.gif_transfer(m.a, m.payload.data(), m.payload.size());
      if (m.type == kGpuMsgNativeBatch && native) mrvnative::Batch(m.a, m.b, m.payload.data(), bytes);
    }
    g.get_priv_register_state().Write(ParallelGS::priv::kDispfb1, ShownBuffer(frame));
    if (native) mrvnative::Vsync(frame + 1, g, true);
    ParallelGS::VSyncInfo info{};
    info.phase = frame & 1;
    benchmark::DoNotOptimize(g.vsync(info));
    vsyncbench::Settle(*kit.device);
  }
};

Bench& Shared() {
  static Bench* b = new Bench();  // the renderer keeps its GPU objects for the process
  return *b;
}

void BM_CharactersVsync(benchmark::State& state) {
  Bench& b = Shared();
  mrvcfg::Set("renderer.native_scale", std::to_string(state.range(0)));
  mrvcfg::Set("renderer.shadows", state.range(1) ? "80" : "0");
  mrvnative::Apply(b.gs);
  for (int i = 0; i < 2; ++i) b.Vsync(b.n++, true);  // targets and pipelines of this scale made
  vsyncbench::Pair pair;
  for (auto _ : state) {
    const uint32_t frame = b.n++;
    state.PauseTiming();
    b.Vsync(frame, false);
    pair.Gs([&] { b.Vsync(frame, false); });
    state.ResumeTiming();
    pair.Native([&] { b.Vsync(frame, true); });
  }
  pair.Report(state);
}
BENCHMARK(BM_CharactersVsync)
    ->ArgNames({"scale", "shadows"})
    ->ArgsProduct({{1, 2, 4}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The same traffic to the GS alone.
void BM_CharactersGsVsync(benchmark::State& state) {
  Bench& b = Shared();
  for (auto _ : state) b.Vsync(b.n++, false);
}
BENCHMARK(BM_CharactersGsVsync)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
