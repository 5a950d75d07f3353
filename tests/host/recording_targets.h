// A recording fake of the stream's targets: a GS whose register block and memory are
// plain arrays, and a log of every call with its arguments.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/gpu_shm.h"
#include "host/stream_dispatch.h"

namespace mrvtest {

struct Call {
  std::string what;
  uint32_t a = 0, b = 0, c = 0;
  std::vector<uint8_t> data;
  uint64_t value = 0;
};

class RecordingTargets {
public:
  RecordingTargets() : vram(mrvhost::kGsVramBytes) {
    for (size_t i = 0; i < vram.size(); ++i) vram[i] = static_cast<uint8_t>(i * 7 + 3);
  }

  void Gif(uint32_t path, const uint8_t* data, uint32_t size) {
    Record("Gif", path, size, 0, data, size);
    if (on_gif) on_gif();
  }
  void GsFlush() { Record("GsFlush"); }
  const char* GsFlushKbSetting() {
    ++flush_setting_reads;
    return flush_kb;
  }
  void PrivRegWrite(uint32_t slot, uint64_t value) {
    Call c{"PrivReg", slot};
    c.value = value;
    calls.push_back(c);
    memcpy(priv + slot, &value, sizeof value);
  }
  void Vsync(uint32_t a, uint32_t b) {
    Record("Vsync", a, b);
    if (on_vsync) on_vsync();
  }
  const void* GsVram() {
    Record("GsVram");
    return vram.data();
  }
  void GsReadFifo(void* dst, uint32_t quadwords) {
    Record("GsReadFifo", quadwords);
    memset(dst, 0xAB, static_cast<size_t>(quadwords) * 16);
  }
  void NativeBatch(uint32_t kind, uint32_t arg, const uint8_t* data, uint32_t size) {
    Record("NativeBatch", kind, arg, size, data, size);
  }
  void ArtTexset(uint32_t a, uint32_t b, const uint8_t* data, uint32_t size) {
    Record("ArtTexset", a, b, size, data, size);
  }
  void ArtImageSet(uint32_t id, uint32_t w, uint32_t h, const uint8_t* data, uint32_t size) {
    Record("ArtImageSet", id, w, h, data, size);
  }
  void Setup(const GpuSetupRequest& request, GpuSetupReply* reply, uint32_t) {
    setup_request = request;
    reply_was_clear = true;
    const auto* r = reinterpret_cast<const uint8_t*>(reply);
    for (size_t i = 0; i < sizeof *reply; ++i) reply_was_clear &= r[i] == 0;
    reply->result = kGpuSetupHeadless;
    Record("Setup", request.reason);
  }
  // Not recorded as a call: how often the loop found the ring empty.
  void Idle() {
    ++idles;
    if (on_idle) on_idle();
  }
  // Nor how often it looked at the window while busy.
  void Watch() { ++watches; }

  std::vector<Call> calls;
  std::function<void()> on_vsync;  // runs inside every Vsync call
  std::function<void()> on_idle;   // runs inside every Idle call
  std::function<void()> on_gif;    // runs inside every Gif call
  int idles = 0;
  int watches = 0;
  std::vector<uint8_t> vram;
  uint8_t priv[0x2000] = {};
  const char* flush_kb = nullptr;
  int flush_setting_reads = 0;
  GpuSetupRequest setup_request{};
  bool reply_was_clear = false;

private:
  void Record(const char* what, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0,
              const uint8_t* data = nullptr, uint32_t size = 0) {
    Call call{what, a, b, c};
    if (data) call.data.assign(data, data + size);
    calls.push_back(std::move(call));
  }
};

}  // namespace mrvtest
