// The per-vsync work: live super-sampling changes, audio, the native frame, the circuit
// write-back, the GS's flush and scan-out, input and window events, the menu frame, the
// present policy, screenshots, the vsync count, the pipeline-cache autosave and the
// statistics line.
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "audio/mrvaudio.h"
#include "config/mrvcfg.h"
#include "host/circuit_writeback.h"
#include "host/host_log.h"
#include "host/mrvprof.h"
#include "host/pipeline_cache.h"
#include "host/renderer.h"
#include "input/mrvinput.h"
#include "menu/mrvmenu.h"
#include "native/mrvnative.h"
#include "platform/os/shared_word.h"

namespace mrvhost {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kAutosaveEvery = std::chrono::seconds(10);
constexpr uint32_t kWritebackPath = 2;

// game_vsync must be the number of the last Vsync message the game sent, stored before the
// message: never behind the Vsync being handled, and two or more ahead only with the next
// Vsync already in the ring. A port that numbers them apart gets a renderer that never
// knows it is behind; it is told once.
void TellVsyncWordMismatch(uint32_t a, uint32_t game_vsync, VsyncAhead ahead) {
  static bool told = false;
  const int32_t lead = static_cast<int32_t>(game_vsync - a);
  if (told || (lead >= 0 && (lead < 2 || ahead != VsyncAhead::kNone))) return;
  told = true;
  Log("Vsync %u came with game_vsync %u, %s: store the number of each Vsync message in game_vsync before sending "
      "it (the present policy reads the word to tell when the renderer is behind); told once",
      a, game_vsync, lead < 0 ? "behind it" : "ahead of it with no further Vsync in the ring");
}

}  // namespace

void Renderer::ApplyLiveSettings() {
  const SsaaStep step = SsaaChange(mrvcfg::GetInt("renderer.ssaa"),
                                   mrvcfg::GetBool("renderer.ssaa_textures"),
                                   mrvcfg::GetBool("renderer.hires_scanout"), &ssaa);
  if (step.apply) {
    gs.flush();
    gs.set_super_sampling_rate(step.rate, true, step.textures);
    Log("SSAA %dx%s (live)", static_cast<int>(step.rate), step.textures ? " +textures" : "");
  }
  hires = step.hires;
  mrvnative::Apply(gs);
}

void Renderer::CircuitWriteback() {
  const ParallelGS::PrivRegisterState& priv = gs.get_priv_register_state();
  WritebackRegs regs;
  regs.dispfb1 = priv.Read(kRegDispfb1);
  regs.dispfb2 = priv.Read(kRegDispfb2);
  regs.extbuf = priv.Read(kRegExtbuf);
  regs.extdata = priv.Read(kRegExtdata);
  regs.extwrite = priv.Read(kRegExtwrite);
  uint8_t packet[kWritebackPacketBytes];
  if (!BuildWritebackPacket(regs, packet)) return;
  if (mrvnative::On()) {
    mrvnative::Gif(kWritebackPath, packet, sizeof packet, gs);
  } else {
    gs.gif_transfer(kWritebackPath, packet, sizeof packet);
  }
}

mrvmenu::Stats Renderer::BuildStats(uint32_t scanout_w, uint32_t scanout_h, bool test_running,
                                    uint32_t test_w, uint32_t test_h) {
  mrvmenu::Stats s{};
  const bool live_window = windowed && !test_running;
  if (live_window) {
    DrawableSize(&s.out_w, &s.out_h);
  } else {
    s.out_w = test_w;
    s.out_h = test_h;
  }
  s.image_w = image_size.w;
  s.image_h = image_size.h;
  s.scanout_w = scanout_w;
  s.scanout_h = scanout_h;
  s.present = PresentModeName();
  s.ring_used = mrvos::LoadAcquire(&header->write_pos) - mrvos::LoadAcquire(&header->read_pos);
  s.ring_size = static_cast<uint32_t>(kGpuRingSize);
  s.vsyncs = vsyncs;
  s.presents = windowed ? presents : vsyncs;
  s.native_presents = native_presents;
  batches_last = stream.batches;
  stream.batches = 0;
  s.batches = batches_last;
  s.native = mrvnative::On();
  s.live_window = live_window;
  memcpy(s.picture, picture, sizeof s.picture);
  s.window_fit = windowed ? static_cast<uint32_t>(window_fit) : 0;
  return s;
}

void Renderer::DecideAndPresent(uint32_t a, const ParallelGS::ScanoutResult& scanout,
                                bool test_running) {
  PresentInputs in;
  in.menu_open = mrvmenu::IsOpen();
  in.test_running = test_running;
  if (mrvnative::On()) {
    const Vulkan::ImageHandle* live = mrvnative::LiveImage(nullptr, nullptr, nullptr);
    if (live && *live) in.live_image = live->get();
  }
  // The word before the write position: a game that stored it after sending its last Vsync
  // has that Vsync before the position read here.
  in.game_vsync = mrvos::LoadAcquire(&header->game_vsync);
  const VsyncAhead ahead = lookahead.Look(stream.vsync_end, mrvos::LoadAcquire(&header->write_pos));
  in.vsync = a;
  in.vsyncs = vsyncs;
  in.last_present_vsync = last_present_vsync;
  in.messages = stream.messages;
  in.vsync_waiting = ahead == VsyncAhead::kWaiting;
  TellVsyncWordMismatch(a, in.game_vsync, ahead);
  if (DecidePresent(in, &present_memory) != PresentChoice::kPresent) return;
  Present(scanout, !test_running);
  last_present_vsync = vsyncs;
}

void Renderer::CountVsync(uint32_t a) {
  static Clock::time_point last, last_save;
  static bool first = true;
  vsyncs += 1;
  mrvos::StoreRelease(&header->renderer_vsync, static_cast<uint32_t>(vsyncs));

  const Clock::time_point now = Clock::now();
  if (first) {
    first = false;
    last = last_save = now;
  } else {
    CountInterval(std::chrono::duration<double, std::milli>(now - last).count(), a, &intervals);
    last = now;
    if (device && now - last_save > kAutosaveEvery) {
      last_save = now;
      AutosavePipelineCache(*device);
    }
  }

  if (vsyncs % kStatsEvery != 0) return;
  StatsFigures f;
  f.vsync = a;
  f.seconds = std::chrono::duration<double>(now - stats_clock).count();
  f.gif_bytes = stream.gif_bytes;
  f.presents = presents;
  f.native_presents = native_presents;
  f.repeats = present_memory.repeats;
  f.skipped = present_memory.skipped;
  f.intervals = intervals;
  f.underruns = mrvaudio::Underruns();
  Log("%s", StatsLine(f).c_str());
  intervals = IntervalStats{};
  stream.gif_bytes = 0;
  stats_clock = now;
}

void Renderer::Vsync(uint32_t a, uint32_t b) {
  // Only a vsync that began with the profiler on is timed: a live change can switch it on
  // halfway (the native renderer starts it), and the earlier time points were never read.
  const bool prof = mrvprof::g_on;
  const auto prof_now = [prof] { return prof ? mrvprof::Now() : 0; };
  VsyncTimes times;
  uint64_t stages_before[mrvprof::kStages];
  if (prof) memcpy(stages_before, mrvprof::g_ns, sizeof stages_before);
  times.t[0] = prof_now();

  if (mrvcfg::Version() != settings_version) {
    settings_version = mrvcfg::Version();
    ApplyLiveSettings();
  }
  mrvaudio::Poll();
  if (mrvnative::On()) mrvnative::Vsync(a, gs, true);
  times.t[1] = prof_now();

  CircuitWriteback();
  gs.flush();
  times.t[2] = prof_now();
  ParallelGS::VSyncInfo info{};
  info.phase = b;
  info.dst_layout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
  info.dst_stage = VK_PIPELINE_STAGE_2_BLIT_BIT;
  info.dst_access = VK_ACCESS_2_TRANSFER_READ_BIT;
  info.weave_fields = true;
  info.overscan = false;
  info.anti_blur = true;
  info.swap_fields = false;
  info.crtc_offsets = true;
  info.double_frame_mode = false;
  info.high_resolution_scanout = hires != 0;
  info.keep_alpha = false;
  ParallelGS::ScanoutResult scanout = gs.vsync(info);
  times.t[3] = prof_now();

  mrvinput::BeginFrame(a);
  if (windowed) {
    platform->poll_input();
    last_pump_ = Clock::now();
  } else if (sdl_events) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (!mrvmenu::Event(event)) mrvinput::Event(event);
    }
  }
  mrvinput::Publish();

  uint32_t test_w = 0, test_h = 0;
  const bool test_running = mrvmenu::TestRunning(&test_w, &test_h);
  const uint32_t scanout_w = scanout.image ? std::max(scanout.width, 1u) : 0;
  const uint32_t scanout_h = scanout.image ? std::max(scanout.height, 1u) : 0;
  mrvmenu::Stats stats = BuildStats(scanout_w, scanout_h, test_running, test_w, test_h);
  // A running menu test draws the menu into its page shots, not into the window: the
  // rebuilt UI and the pointer are laid out on the picture as the shot places it.
  if (test_running) PictureInShot(scanout, test_w, test_h, stats.picture);
  times.t[4] = prof_now();
  mrvmenu::Frame(a, stats);
  times.t[5] = prof_now();

  DecideAndPresent(a, scanout, test_running);

  if (prof) {
    times.t[6] = mrvprof::Now();
    const std::string slow = SlowVsyncLine(a, times);
    if (!slow.empty()) {
      Log("%s", slow.c_str());
      const std::string stages = NativeStagesLine(times, stages_before, mrvprof::g_ns);
      if (!stages.empty()) Log("%s", stages.c_str());
    }
  }

  uint32_t shot_w = 0, shot_h = 0;
  const std::string test_shot = mrvmenu::TestShot(&shot_w, &shot_h);
  if (!test_shot.empty()) WritePngOf(scanout, test_shot, shot_w, shot_h, true);
  if (!shot_path.empty()) {
    WritePngOf(scanout, shot_path, 0, 0, false);
    shot_path.clear();
  }

  if (!windowed) device->next_frame_context();
  CountVsync(a);
  if (windowed) {
    last_scanout_ = std::move(scanout);
    last_menu_ = !test_running;
    last_menu_size_[0] = stats.out_w;
    last_menu_size_[1] = stats.out_h;
    // Closed while nothing new was presented: the present that would end the process may
    // not come for a long time (a still picture, a game that only counts vsyncs).
    EndIfClosed();
  }
}

}  // namespace mrvhost
