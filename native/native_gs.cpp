// The native renderer's calls that need the main GS: GIF packets while on, the live switch,
// the displayed frame buffer's records.
#include "host/mrvprof.h"
#include "native/gif_tracker.h"
#include "native/mrvfx.h"
#include "native/mrvnative.h"
#include "native/native_gpu.h"
#include "config/mrvcfg.h"
#include "platform/gs/gs_core.h"
#include "platform/gs/gs_interface.h"
#include "platform/os/log_gate.h"

namespace mrvnative {
namespace {

// Switched on and off by the settings: a script that flips it every vsync is told once a second.
enum Switch : uint32_t { kSwitchOff = 1, kSwitchOn = 2 };
mrvos::LogGate g_switch_log{kLogPrefix};

void TrackQword(void* user, const uint8_t* qword) {
  GifQword(*static_cast<ps2host::gif::PathState*>(user), qword);
}

uint32_t TrackImageRun(void* user, const uint8_t* qwords, uint32_t n) {
  return ImageRun(*static_cast<ps2host::gif::PathState*>(user), qwords, n);
}

// The tracker's paths where the GS has them: the packets of a switch's other side went
// past the tracker (or through the walker, which holds the bytes of a cut qword itself).
void SeedTrackerPaths(ParallelGS::GSInterface& gs) {
  const ParallelGS::GsCore& core = gs.core();
  const ps2host::gif::GifPath paths[4] = {core.Path(0), core.Path(1), core.Path(2), core.Path(3)};
  SeedPaths(paths);
}

}  // namespace

void Gif(uint32_t path, const uint8_t* data, uint32_t bytes, ParallelGS::GSInterface& gs) {
  mrvfx::Gif(path, data, bytes, gs, TrackQword, &PathParse(path), TrackImageRun);
  XferFlush();
}

void Apply(ParallelGS::GSInterface& gs) {
  ReadScale();
  const bool want = mrvcfg::GetBool("renderer.native");
  if (want == On()) return;
  if (!want) {
    // Track follows the stream from here on (for the rebuilt UI), from where the GS is.
    SeedTrackerPaths(gs);
    SetOn(false);
    DropLiveImages();
    ClearCaptures();  // nothing shows them while off, and switching on starts anew
    g_switch_log.Log(kSwitchOff, "off (menu)");
    return;
  }
  if (!ResourcesReady() && !InitResources(KeptDevice())) {
    Log("cannot turn on: resource setup failed");
    return;
  }
  // The mirror followed nothing while off: start again from the GS's own memory.
  gs.flush();
  const auto* vram = static_cast<const uint8_t*>(gs.map_vram_read(0, kGsMemoryBytes));
  if (!vram) {
    Log("cannot turn on: GS memory could not be read");
    return;
  }
  SeedMirror(vram);
  SeedTrackerPaths(gs);
  mrvfx::SeedOwn(vram, gs);
  // Batches captured while off were decoded from a mirror that followed nothing, and the
  // ownership GS never drew them: the frame on screen shows the GS picture until the game
  // draws the next one.
  ClearCaptures();
  SetOn(true);
  g_switch_log.Log(kSwitchOn, "on (menu): scale %dx, state seeded from the GS", Scale());
}

std::vector<const Stored*> DisplayList(ParallelGS::GSInterface& gs, uint32_t* fbp) {
  namespace priv = ParallelGS::priv;
  const ParallelGS::PrivRegisterState& regs = gs.get_priv_register_state();
  return DisplayList(regs.Read(priv::kPmode), regs.Read(priv::kDispfb1), regs.Read(priv::kDisplay1),
                     regs.Read(priv::kDispfb2), fbp);
}

uint32_t DisplayedFbp(ParallelGS::GSInterface& gs) {
  namespace priv = ParallelGS::priv;
  const ParallelGS::PrivRegisterState& regs = gs.get_priv_register_state();
  return DisplayedFbp(regs.Read(priv::kPmode), regs.Read(priv::kDispfb1), regs.Read(priv::kDisplay1),
                      regs.Read(priv::kDispfb2));
}

}  // namespace mrvnative
