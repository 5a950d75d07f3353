// Per-vsync cost of the live composite on lavapipe with the native scene: mrvnative::Vsync
// (the displayed buffer's records drawn at the scale and at 1x, merged with the GS frame,
// submitted, and the GPU's work waited for) at scales 1, 2 and 4, beside the GS's own vsync
// (its flush and scan-out) of the same frames. Each frame's traffic is fed with the clock
// stopped; the GS has drawn it before the native vsync starts, as in mrv-gpu's order of
// work the GS flush follows the native vsync. The GS's own vsync is timed before the
// native frame is fed (whose copy the ownership GS's thread then draws), after an untimed
// one of its own.
// The CPU column is the whole process's, lavapipe's threads included: a loaded machine
// stretches it less than the wall clock.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "config/mrvcfg.h"
#include "native/gif_tracker.h"
#include "native/mrvnative.h"
#include "platform/game/demo_scene.h"
#include "platform/game/native_scene.h"
#include "platform/gs/gs_interface.h"
#include "tests/native/vsync_bench.h"
#include "tests/vulkan/kit_fixture.h"

namespace {

using namespace mrvgame::demo;

struct World {
  kittest::KitDevice kit;
  ParallelGS::GSInterface gs;
  ParallelGS::GSInterface ref;  // the GS alone, fed the same frames
  uint32_t frame = 0;

  World() {
    vsyncbench::WithoutValidation();
    mrvcfg::Set("renderer.native", "1");
    if (!kit.Init() || !gs.init(kit.device.get(), ParallelGS::GSOptions{}) ||
        !ref.init(kit.device.get(), ParallelGS::GSOptions{})) {
      std::abort();
    }
    gs.flush();
    mrvnative::SeedMirror(static_cast<const uint8_t*>(gs.map_vram_read(0, mrvnative::kGsMemoryBytes)));
    if (!mrvnative::Init(kit.device.get())) std::abort();
    for (const auto& [offset, value] : DisplaySetup()) {
      gs.get_priv_register_state().Write(offset, value);
      ref.get_priv_register_state().Write(offset, value);
    }
    const std::vector<uint8_t> textures = TextureUploads().Bytes();
    mrvnative::Gif(3, textures.data(), static_cast<uint32_t>(textures.size()), gs);
    ref.gif_transfer(3, textures.data(), textures.size());
  }
  // The next frame of the scene's first phase to the renderer and the flip; its number.
  uint32_t Feed() {
    const uint32_t n = frame++ % kFadeStart;
    for (const SceneMessage& m : NativeFrame(n)) {
      const uint32_t bytes = static_cast<uint32_t>(m.payload.size());
      if (m.type == kGpuMsgGif) mrvnative::Gif(m.a, m.payload.data(), bytes, gs);
      if (m.type == kGpuMsgNativeBatch) mrvnative::Batch(m.a, m.b, m.payload.data(), bytes);
    }
    gs.get_priv_register_state().Write(ParallelGS::priv::kDispfb1, ShownBuffer(n));
    return n;
  }
  // Frame n's GS traffic to the GS alone, and the flip.
  void FeedRef(uint32_t n) {
    for (const SceneMessage& m : NativeFrame(n)) {
      if (m.type == kGpuMsgGif) ref.gif_transfer(m.a, m.payload.data(), m.payload.size());
    }
    ref.get_priv_register_state().Write(ParallelGS::priv::kDispfb1, ShownBuffer(n));
  }
  // The GS's own vsync: its flush and scan-out, waited for.
  void RefVsync() {
    ParallelGS::VSyncInfo info{};
    ref.flush();
    benchmark::DoNotOptimize(ref.vsync(info).image);
    vsyncbench::Settle(*kit.device);
  }
};

World& TheWorld() {
  static World* w = new World();  // one device and GS for the process
  return *w;
}

void BM_NativeVsync(benchmark::State& state) {
  World& w = TheWorld();
  mrvcfg::Set("renderer.native_scale", std::to_string(state.range(0)));
  mrvnative::Apply(w.gs);
  for (int i = 0; i < 2; ++i) {  // targets and pipelines of this scale made
    const uint32_t n = w.Feed();
    w.gs.flush();
    mrvnative::Vsync(n + 1, w.gs, true);
    vsyncbench::Settle(*w.kit.device);
  }
  vsyncbench::Pair pair;
  for (auto _ : state) {
    state.PauseTiming();
    const uint32_t n = w.frame % kFadeStart;
    w.FeedRef(n);
    w.RefVsync();
    w.FeedRef(n);
    pair.Gs([&] { w.RefVsync(); });
    w.Feed();
    w.gs.flush();
    state.ResumeTiming();
    pair.Native([&] {
      mrvnative::Vsync(n + 1, w.gs, true);
      vsyncbench::Settle(*w.kit.device);
    });
  }
  pair.Report(state);
  state.SetLabel("scale " + std::to_string(mrvnative::Scale()));
}
BENCHMARK(BM_NativeVsync)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_GsVsync(benchmark::State& state) {
  World& w = TheWorld();
  for (auto _ : state) {
    state.PauseTiming();
    w.FeedRef(w.frame++ % kFadeStart);
    state.ResumeTiming();
    w.RefVsync();
  }
}
BENCHMARK(BM_GsVsync)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
