// Per-vsync time of the effects scene with the native renderer, the ownership GS on its
// thread and the effect replay, at scales 1, 2 and 4: a frame's traffic through the walker
// into both GSs, the main GS's flush, the native vsync (the composite, the replay of the
// deferred draws and of the glow and fade, the merge) and the GS's scan-out, waited for on
// the GPU. Beside it the native scene's frames, which have no post effects, over the same
// path.
// The CPU column is the whole process's, lavapipe's threads included: a loaded machine
// stretches it less than the wall clock; per_gs_vsync is the vsync over the GS's own vsync
// of the same frame (its traffic, flush and scan-out), timed in the same iteration after an
// untimed one of its own.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "config/mrvcfg.h"
#include "native/gif_tracker.h"
#include "native/mrvfx.h"
#include "native/mrvnative.h"
#include "platform/game/demo_scene.h"
#include "platform/game/effects_scene.h"
#include "platform/game/native_scene.h"
#include "platform/gs/gs_interface.h"
#include "tests/native/vsync_bench.h"
#include "tests/vulkan/kit_fixture.h"

namespace {

using namespace mrvgame;

struct World {
  kittest::KitDevice kit;
  ParallelGS::GSInterface gs;
  ParallelGS::GSInterface ref;  // the GS alone, fed the same frames
  uint32_t frame = 1;

  World() {
    vsyncbench::WithoutValidation();
    mrvcfg::Set("renderer.native", "1");
    mrvcfg::Set("debug.native_owner", "1");
    mrvcfg::Set("debug.pmode_raw", "1");
    if (!kit.Init() || !gs.init(kit.device.get(), ParallelGS::GSOptions{}) ||
        !ref.init(kit.device.get(), ParallelGS::GSOptions{})) {
      std::abort();
    }
    if (!mrvnative::Init(kit.device.get())) std::abort();
    for (const auto& [offset, value] : demo::DisplaySetup()) {
      gs.get_priv_register_state().Write(offset, value);
      ref.get_priv_register_state().Write(offset, value);
    }
    const std::vector<uint8_t> textures = demo::TextureUploads().Bytes();
    mrvnative::Gif(3, textures.data(), static_cast<uint32_t>(textures.size()), gs);
    ref.gif_transfer(3, textures.data(), textures.size());
  }
  // A frame with nothing the replay refuses (the first 40 of the cycle, after the first),
  // through the native renderer or to the GS alone.
  void Vsync(uint32_t vsync, bool effects, bool native) {
    ParallelGS::GSInterface& g = native ? gs : ref;
    const uint32_t n = 1 + vsync % (effects::kDepthRead - 1);
    for (const demo::SceneMessage& m : effects ? effects::EffectsFrame(n) : demo::NativeFrame(n)) {
      const uint32_t bytes = static_cast<uint32_t>(m.payload.size());
      if (m.type == kGpuMsgGif && native) mrvnative::Gif(m.a, m.payload.data(), bytes, g);
      if (m.type == kGpuMsgGif && !native) g.gif_transfer(m.a, m.payload.data(), m.payload.size());
      if (m.type == kGpuMsgNativeBatch && native) mrvnative::Batch(m.a, m.b, m.payload.data(), bytes);
    }
    g.get_priv_register_state().Write(ParallelGS::priv::kDispfb1, demo::ShownBuffer(n));
    g.flush();
    if (native) mrvnative::Vsync(vsync, g, true);
    ParallelGS::VSyncInfo info{};
    info.phase = vsync & 1;
    benchmark::DoNotOptimize(g.vsync(info).image);
    vsyncbench::Settle(*kit.device);
  }
};

World& TheWorld() {
  static World* w = new World();  // one device and GS for the process
  return *w;
}

void PerVsync(benchmark::State& state, bool effects) {
  World& w = TheWorld();
  mrvcfg::Set("renderer.native_scale", std::to_string(state.range(0)));
  mrvnative::Apply(w.gs);
  for (int i = 0; i < 3; ++i) w.Vsync(w.frame++, effects, true);  // pipelines compiled, the glow's target snapshotted
  vsyncbench::Pair pair;
  for (auto _ : state) {
    const uint32_t vsync = w.frame++;
    state.PauseTiming();
    w.Vsync(vsync, effects, false);
    pair.Gs([&] { w.Vsync(vsync, effects, false); });
    state.ResumeTiming();
    pair.Native([&] { w.Vsync(vsync, effects, true); });
  }
  pair.Report(state);
  state.SetLabel("scale " + std::to_string(mrvnative::Scale()));
}
void BM_EffectsSceneVsync(benchmark::State& state) { PerVsync(state, true); }
void BM_NativeSceneVsync(benchmark::State& state) { PerVsync(state, false); }
BENCHMARK(BM_EffectsSceneVsync)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_NativeSceneVsync)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
