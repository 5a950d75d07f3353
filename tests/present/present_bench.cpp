// The host's per-vsync cost at 1920 x 1080 on lavapipe, beside the GS's own time in the
// same run. Every vsync the GS draws a full-screen sprite into a 640 x 448 buffer.
//   gs_vsync         GIF, flush and scan-out only (the GS's own time)
//   headless_picture the same plus the picture composed into a 1920 x 1080 image, waited for
//   headless_crt     the same with the CRT filter ("trinitron")
//   windowed_vsync   Renderer::Vsync in a 1920 x 1080 window under Xvfb (flush, scan-out,
//                    blit, present), plus the same GIF
//   windowed_crt     the same with the CRT filter ("trinitron")
//   crt_passes       the CRT filter alone on a 640 x 448 picture drawn at 1440 x 1080
//                    ("trinitron", interlaced; /0 without glow): the passes at the source's
//                    size (prepare_*) and the final pass (final_*), each submitted and waited
//                    for on its own; wall and process CPU time (with LP_NUM_THREADS=1 the
//                    CPU time is the driver's work, little disturbed by a busy machine)
// Each reports its share of one PS2 vsync (16.7 ms), the figure it is judged by.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/mrvcfg.h"
#include "config/mrvcfg_test.h"
#include "host/renderer.h"
#include "host/scaled_blit.h"
#include "xvfb_display.h"

namespace {

using mrvhost::Renderer;

constexpr uint32_t kWidth = 640, kHeight = 448;
constexpr double kVsyncSeconds = 1.0 / 59.94;

using Clock = std::chrono::steady_clock;

// Wall time per iteration since t0 over the PS2's vsync, as the counter "of_vsync".
void ReportVsyncShare(benchmark::State& state, Clock::time_point t0) {
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  if (state.iterations() > 0) {
    state.counters["of_vsync"] = s / static_cast<double>(state.iterations()) / kVsyncSeconds;
  }
}

// The process's CPU time (every thread, the driver's too) in milliseconds.
double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// A+D writes: the frame buffer, a full-screen sprite in `rgba`.
std::vector<uint64_t> SpritePacket(uint32_t rgba) {
  const uint64_t ad[][2] = {
      {uint64_t{10} << 16, 0x4C},                                                  // FRAME_1
      {uint64_t{kWidth - 1} << 16 | uint64_t{kHeight - 1} << 48, 0x40},            // SCISSOR_1
      {0, 0x18},                                                                   // XYOFFSET_1
      {uint64_t{1} << 16 | uint64_t{1} << 17, 0x47},                               // TEST_1
      {6, 0x00},                                                                   // PRIM sprite
      {rgba, 0x01},                                                                // RGBAQ
      {0, 0x05},                                                                   // XYZ2
      {uint64_t{kWidth << 4} | uint64_t{kHeight << 4} << 16, 0x05},
  };
  const uint64_t n = sizeof ad / sizeof ad[0];
  std::vector<uint64_t> p{n | uint64_t{1} << 15 | uint64_t{1} << 60, 0xE};
  for (const auto& q : ad) {
    p.push_back(q[0]);
    p.push_back(q[1]);
  }
  return p;
}

void Display(Renderer& r) {
  ParallelGS::PrivRegisterState& priv = r.gs.get_priv_register_state();
  priv.Write(0x00, 0x1 | 1u << 2 | 1u << 5 | 0xFFu << 8);
  priv.Write(0x80, uint64_t{636} | uint64_t{50} << 12 | uint64_t{3} << 23 |
                       uint64_t{kWidth * 4 - 1} << 32 | uint64_t{kHeight - 1} << 44);
  priv.Write(0x70, uint64_t{10} << 9);
}

struct Bench {
  std::unique_ptr<Renderer> r;
  GpuHeader header{};
  mrvtest::XvfbDisplay xvfb;
  uint32_t frame = 0;

  bool Start(bool window) {
    setenv("GRANITE_VULKAN_NO_VALIDATION", "1", 1);
    mrvcfg::test::Reset();
    mrvcfg::Set("display.present", "immediate");
    if (window && !xvfb.Start(1920, 1080)) return false;
    if (!Vulkan::Context::init_loader(nullptr)) return false;
    r = std::make_unique<Renderer>();
    if (window) {
      if (!r->InitWindow()) return false;
      SDL_SetWindowSize(r->platform->window, 1920, 1080);
      for (int i = 0; i < 200 && r->platform->width != 1920; ++i) {
        r->PollWindow();
        SDL_Delay(2);
      }
      if (r->platform->width != 1920 || r->platform->height != 1080) return false;
    } else if (!r->InitHeadless()) {
      return false;
    }
    r->InitCrt();
    r->header = &header;
    ParallelGS::GSOptions options;
    options.dynamic_super_sampling = true;
    options.ordered_super_sampling = true;
    if (!r->gs.init(r->device, options)) return false;
    Display(*r);
    return true;
  }

  void Draw() {
    const std::vector<uint64_t> p = SpritePacket(0x80000000u | (frame * 0x030507u & 0xFFFFFF));
    r->gs.gif_transfer(1, p.data(), p.size() * 8);
    r->stream.messages += 1;
    frame += 1;
  }

  ParallelGS::ScanoutResult Scanout() {
    r->gs.flush();
    ParallelGS::VSyncInfo info{};
    return r->gs.vsync(info);
  }

  void Stop() {
    if (r && r->device) r->device->wait_idle();
    SDL_Window* w = r && r->platform ? r->platform->window : nullptr;
    r.reset();
    if (w) SDL_DestroyWindow(w);
    SDL_Quit();
  }
};

void BM_GsVsync(benchmark::State& state) {
  Bench b;
  if (!b.Start(false)) return state.SkipWithError("no device");
  const Clock::time_point t0 = Clock::now();
  for (auto _ : state) {
    b.Draw();
    ParallelGS::ScanoutResult s = b.Scanout();
    benchmark::DoNotOptimize(s.image.get());
    b.r->device->next_frame_context();
  }
  ReportVsyncShare(state, t0);
  b.Stop();
}

void HeadlessPicture(benchmark::State& state, bool crt) {
  Bench b;
  if (!b.Start(false)) return state.SkipWithError("no device");
  mrvcfg::Set("display.crt", "trinitron");
  Vulkan::ImageHandle target =
      mrvhost::CreatePictureImage(*b.r->device, 1920, 1080, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT);
  const Clock::time_point t0 = Clock::now();
  for (auto _ : state) {
    b.Draw();
    ParallelGS::ScanoutResult s = b.Scanout();
    Vulkan::CommandBufferHandle cmd = b.r->device->request_command_buffer();
    bool native_used = false;
    b.r->ComposeFrame(*cmd, *target, s, crt, false, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, &native_used);
    Vulkan::Fence fence;
    b.r->device->submit(cmd, &fence);
    fence->wait();
    b.r->device->next_frame_context();
  }
  ReportVsyncShare(state, t0);
  target.reset();
  b.Stop();
}
void BM_HeadlessPicture(benchmark::State& state) { HeadlessPicture(state, false); }
void BM_HeadlessCrt(benchmark::State& state) { HeadlessPicture(state, true); }

// One stage's wall and process CPU time over the iterations: the means, and the CPU time of
// the fastest iteration (the figure a busy machine disturbs least).
struct StageTime {
  double wall = 0, cpu = 0, fastest_cpu = 1e30;
  Clock::time_point t;
  double c = 0;

  void Start() {
    t = Clock::now();
    c = ProcessCpuMs();
  }
  void Stop() {
    wall += std::chrono::duration<double, std::milli>(Clock::now() - t).count();
    const double used = ProcessCpuMs() - c;
    cpu += used;
    fastest_cpu = std::min(fastest_cpu, used);
  }
  void Report(benchmark::State& state, const std::string& name) const {
    if (state.iterations() == 0) return;
    const double n = static_cast<double>(state.iterations());
    state.counters[name + "_ms"] = wall / n;
    state.counters[name + "_cpu"] = cpu / n;
    state.counters[name + "_cpu_min"] = fastest_cpu;
  }
};

void BM_CrtPasses(benchmark::State& state) {
  Bench b;
  if (!b.Start(false)) return state.SkipWithError("no device");
  Vulkan::Device& dev = *b.r->device;
  std::vector<uint32_t> texels(size_t{kWidth} * kHeight);
  uint32_t seed = 1;
  for (uint32_t& t : texels) {
    seed = seed * 1664525u + 1013904223u;
    t = (seed >> 8) | 0xFF000000u;
  }
  auto info = Vulkan::ImageCreateInfo::immutable_2d_image(kWidth, kHeight, VK_FORMAT_R8G8B8A8_UNORM);
  info.initial_layout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
  Vulkan::ImageInitialData data{texels.data()};
  Vulkan::ImageHandle source = dev.create_image(info, &data);
  Vulkan::ImageHandle target =
      mrvhost::CreatePictureImage(dev, 1920, 1080, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT);
  mrvhost::CrtSettings s;
  s.look = "trinitron";
  if (state.range(0) == 0) s.bloom = s.halation = 0;
  mrvhost::CrtPushConstants push = mrvhost::CrtParameters(s);
  push.source_lines = kHeight;
  push.source_width = kWidth;
  Vulkan::Program* program = mrvhost::CreateCrtProgram(dev);
  mrvhost::CrtWork work;
  const mrvhost::Rect viewport{240, 0, 1440, 1080};
  StageTime prepare, final;
  const Clock::time_point t0 = Clock::now();
  for (auto _ : state) {
    prepare.Start();
    Vulkan::CommandBufferHandle cmd = dev.request_command_buffer();
    if (!mrvhost::PrepareCrtPass(*cmd, work, source->get_view(), push)) return state.SkipWithError("prepare");
    Vulkan::Fence fence;
    dev.submit(cmd, &fence);
    fence->wait();
    prepare.Stop();
    final.Start();
    cmd = dev.request_command_buffer();
    cmd->image_barrier(*target, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                       VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT, 0,
                       VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT, VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT);
    Vulkan::RenderPassInfo rp;
    rp.color_attachments[0] = &target->get_view();
    rp.num_color_attachments = 1;
    rp.store_attachments = 1;
    cmd->begin_render_pass(rp);
    mrvhost::DrawCrtPass(*cmd, program, source->get_view(), work, viewport, push);
    cmd->end_render_pass();
    dev.submit(cmd, &fence);
    fence->wait();
    final.Stop();
    dev.next_frame_context();
  }
  ReportVsyncShare(state, t0);
  prepare.Report(state, "prepare");
  final.Report(state, "final");
  work = {};
  source.reset();
  target.reset();
  b.Stop();
}

void WindowedVsync(benchmark::State& state, const char* crt) {
  Bench b;
  if (!b.Start(true)) return state.SkipWithError("no window");
  mrvcfg::Set("display.crt", crt);
  const uint64_t presents = b.r->presents;
  const Clock::time_point t0 = Clock::now();
  for (auto _ : state) {
    b.Draw();
    b.r->Vsync(b.frame, 0);
  }
  ReportVsyncShare(state, t0);
  state.counters["presents"] = static_cast<double>(b.r->presents - presents);
  b.Stop();
}
void BM_WindowedVsync(benchmark::State& state) { WindowedVsync(state, "off"); }
void BM_WindowedCrt(benchmark::State& state) { WindowedVsync(state, "trinitron"); }

BENCHMARK(BM_GsVsync)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_HeadlessPicture)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_HeadlessCrt)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_CrtPasses)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_WindowedVsync)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_WindowedCrt)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
