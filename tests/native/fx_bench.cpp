// The effect replay's cost on the GIF path: the effects scene's traffic sent to the GS
// directly, and through the walker (with the tracker), without and with the ownership GS.
// The replay starts once per process: run each walked benchmark in a process of its own
// (--benchmark_filter=BM_GifWalker/, =BM_GifWalkerWithOwnershipGs); its label says which
// ran. Argument 0 is the effects scene's traffic, 1 texture uploads alone. Like mrv-gpu,
// they run without the validation layer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "host/gpu_shm.h"
#include "platform/game/demo_scene.h"
#include "platform/game/effects_scene.h"
#include "tests/native/fx_fixture.h"
#include "tests/native/vsync_bench.h"
#include "platform/vulkan/kit.h"

namespace {

using namespace mrvgame;

// Frames of the effects scene with nothing unreplayable in them.
const std::vector<std::vector<demo::SceneMessage>>& Frames() {
  static const std::vector<std::vector<demo::SceneMessage>> frames = [] {
    std::vector<std::vector<demo::SceneMessage>> f;
    for (uint32_t n = 1; n <= 8; ++n) f.push_back(effects::EffectsFrame(n));
    return f;
  }();
  return frames;
}

// Texture uploads alone (where the GS's own work is least): 16 of 512 x 448 CT32.
const std::vector<std::vector<demo::SceneMessage>>& Uploads() {
  static const std::vector<std::vector<demo::SceneMessage>> frames = [] {
    std::vector<uint32_t> px(512 * 448);
    for (uint32_t i = 0; i < px.size(); ++i) px[i] = i * 2654435761u;
    std::vector<std::vector<demo::SceneMessage>> f(1);
    for (uint32_t k = 0; k < 16; ++k) {
      const GifPacket p = UploadPacket(0x2000 + 0x100 * (k % 8), 8, 0, 0, 0, 512, 448, px.data(), px.size() * 4);
      f[0].push_back({kGpuMsgGif, 2, 0, p.Bytes()});
    }
    return f;
  }();
  return frames;
}

using FrameList = std::vector<std::vector<demo::SceneMessage>>;

uint64_t GifBytes(const FrameList& frames) {
  uint64_t bytes = 0;
  for (const auto& frame : frames) {
    for (const demo::SceneMessage& m : frame) bytes += m.type == kGpuMsgGif ? m.payload.size() : 0;
  }
  return bytes;
}

void SendTextures(ParallelGS::GSInterface& gs, bool walk) {
  const GifPacket t = demo::TextureUploads();
  if (walk) {
    mrvnative::Gif(3, t.Bytes().data(), t.Size(), gs);
  } else {
    gs.gif_transfer(3, t.Bytes().data(), t.Size());
  }
}

// stream 0: the effects scene's frames, 1: uploads.
const FrameList& Stream(benchmark::State& state) { return state.range(0) ? Uploads() : Frames(); }

void BM_GifPlainGs(benchmark::State& state) {
  ParallelGS::GSInterface gs;
  gs.init(nullptr, ParallelGS::GSOptions{});
  SendTextures(gs, false);
  for (auto _ : state) {
    for (const auto& frame : Stream(state)) {
      for (const demo::SceneMessage& m : frame) {
        if (m.type == kGpuMsgGif) gs.gif_transfer(m.a, m.payload.data(), m.payload.size());
      }
      gs.flush();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * GifBytes(Stream(state))));
}
BENCHMARK(BM_GifPlainGs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// owner: "0" walker alone, "1" with the ownership GS on its thread.
void Walked(benchmark::State& state, const char* owner) {
  vsyncbench::WithoutValidation();
  static fxtest::Rig* rig = new fxtest::Rig(owner);  // the replay's state lives for the process
  SendTextures(rig->gs, true);
  uint32_t vsync = 1;
  for (auto _ : state) {
    for (const auto& frame : Stream(state)) {
      for (const demo::SceneMessage& m : frame) {
        const uint32_t bytes = static_cast<uint32_t>(m.payload.size());
        if (m.type == kGpuMsgGif) mrvnative::Gif(m.a, m.payload.data(), bytes, rig->gs);
        if (m.type == kGpuMsgNativeBatch) mrvnative::Batch(m.a, m.b, m.payload.data(), bytes);
      }
      rig->Vsync(vsync++);
      rig->gs.flush();
    }
    mrvfx::OwnSync();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * GifBytes(Stream(state))));
  state.SetLabel(mrvfx::OwnOn() ? "ownership GS on" : "ownership GS off");
}
void BM_GifWalker(benchmark::State& state) { Walked(state, "0"); }
void BM_GifWalkerWithOwnershipGs(benchmark::State& state) { Walked(state, "1"); }
BENCHMARK(BM_GifWalker)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GifWalkerWithOwnershipGs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The replay alone on the GPU: the effects scene's glow and fade over a composite at the
// scale (scales 1, 2 and 4), one command buffer waited for each time. The CPU column is the
// whole process's: lavapipe's threads do the replay's work.
void BM_ReplayGlowAndFade(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  static Vulkan::Device& dev = *[] {
    vsyncbench::WithoutValidation();
    Vulkan::Context::init_loader(nullptr);
    auto* ctx = new Vulkan::Context();  // lives with the replay's state for the process
    ctx->set_num_thread_indices(1);
    ctx->init_instance_and_device(nullptr, 0, nullptr, 0, 0x640);
    auto* d = new Vulkan::Device();
    d->set_context(*ctx);
    d->init_frame_contexts(4);
    return d;
  }();
  static fxtest::Rig* rig = new fxtest::Rig("0", "1", &dev);
  SendTextures(rig->gs, true);
  for (uint32_t n = 1; n <= 2; ++n) {  // the second glow is replayable
    for (const demo::SceneMessage& m : effects::EffectsFrame(75 + n)) {
      const uint32_t bytes = static_cast<uint32_t>(m.payload.size());
      if (m.type == kGpuMsgGif) mrvnative::Gif(m.a, m.payload.data(), bytes, rig->gs);
      if (m.type == kGpuMsgNativeBatch) mrvnative::Batch(m.a, m.b, m.payload.data(), bytes);
    }
    rig->Vsync(n);
  }
  const uint32_t fbp = demo::DrawBufferPage(76 + 1);
  const std::vector<uint32_t> colour(size_t{512} * scale * 448 * scale, 0x80406080), depth(colour.size(), 0);
  const Vulkan::ImageHandle c = mrvfx::Storage(dev, 512 * scale, 448 * scale, VK_FORMAT_R8G8B8A8_UNORM, colour.data());
  const Vulkan::ImageHandle z = mrvfx::Storage(dev, 512 * scale, 448 * scale, VK_FORMAT_R32_UINT, depth.data());
  auto replay = [&] {
    Vulkan::CommandBufferHandle cmd = dev.request_command_buffer();
    mrvfx::Replay(*cmd, fbp, scale, 512, 448, *c, *z, 0);
    Vulkan::Fence fence;
    dev.submit(cmd, &fence);
    fence->wait();
  };
  replay();  // the pipeline is compiled at its first use
  for (auto _ : state) replay();
  state.SetLabel(std::to_string(mrvfx::PostCount(fbp)) + " post draws, " +
                 std::to_string(mrvfx::OverlayOf(fbp) ? mrvfx::OverlayOf(fbp)->prims.size() : 0) + " deferred");
}
BENCHMARK(BM_ReplayGlowAndFade)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();


}  // namespace

BENCHMARK_MAIN();
