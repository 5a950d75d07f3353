// The stream's targets in the program: the main GS, the native renderer, the glyph
// catalogue, the rebuilt UI's art, the per-vsync work and the setup request.
#pragma once
#include <cstdint>
#include <vector>

#include "host/gpu_shm.h"
#include "host/host_log.h"
#include "host/renderer.h"
#include "platform/os/log_gate.h"

namespace mrvhost {

class HostTargets {
public:
  explicit HostTargets(Renderer& renderer) : r_(renderer) {}

  void Gif(uint32_t path, const uint8_t* data, uint32_t size);
  void GsFlush() { r_.gs.flush(); }
  const char* GsFlushKbSetting();
  void PrivRegWrite(uint32_t slot, uint64_t value) { r_.gs.get_priv_register_state().Write(slot, value); }
  void Vsync(uint32_t a, uint32_t b);
  const void* GsVram() { return r_.gs.map_vram_read(0, kGsVramBytes); }
  void GsReadFifo(void* dst, uint32_t quadwords) { r_.gs.read_transfer_fifo(dst, quadwords); }
  void NativeBatch(uint32_t kind, uint32_t arg, const uint8_t* data, uint32_t size);
  void ArtTexset(uint32_t a, uint32_t b, const uint8_t* data, uint32_t size);
  void ArtImageSet(uint32_t id, uint32_t width, uint32_t height, const uint8_t* data, uint32_t size);
  // The first-run setup request: answered at once without a window, else after the setup
  // screen's loop (which may end the process: window closed, game gone; the game is then
  // answered with quit before the end).
  void Setup(const GpuSetupRequest& request, GpuSetupReply* reply, uint32_t token);
  void Idle() { r_.IdleWindow(); }
  void Watch() { r_.WatchWindow(); }

private:
  bool UiRebuilt();

  Renderer& r_;
  std::vector<uint8_t> inj_;  // the glyph catalogue's unused output
  uint32_t ui_version_ = 0;
  bool ui_rebuilt_ = false;
  // A game that repeats a request without a window to answer it in is told once a second.
  mrvos::LogGate setup_gate_{kLogPrefix};
  enum SetupLine : uint32_t { kSetupHeadless = 1 };
};

}  // namespace mrvhost
