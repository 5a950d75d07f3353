// Dispatch of the stream's messages to the components that own them, the replies to the
// game's requests, and the stream loop itself.
//
// The dispatcher is a template on its targets so that tests and the fuzzer drive it with
// a recording fake; the program's targets are HostTargets (host/host_targets.h). A
// Targets type provides:
//   void Gif(uint32_t path, const uint8_t* data, uint32_t size);
//   void GsFlush();
//   const char* GsFlushKbSetting();          // "debug.gs_flush_kb", null when unset
//   void PrivRegWrite(uint32_t slot, uint64_t value);
//   void Vsync(uint32_t a, uint32_t b);
//   const void* GsVram();                    // 4 MiB of GS memory as of the last flush
//   void GsReadFifo(void* dst, uint32_t quadwords);
//   void NativeBatch(uint32_t kind, uint32_t arg, const uint8_t* data, uint32_t size);
//   void ArtTexset(uint32_t a, uint32_t b, const uint8_t* data, uint32_t size);
//   void ArtImageSet(uint32_t id, uint32_t w, uint32_t h, const uint8_t* data, uint32_t size);
//   void Setup(const GpuSetupRequest& request, GpuSetupReply* reply, uint32_t token);
//   void Idle();                             // the ring is empty (called by the stream loop)
//   void Watch();                            // a while of message work has passed (the same)
#pragma once
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "host/gpu_shm.h"
#include "host/host_log.h"
#include "host/ring_reader.h"
#include "platform/os/futex.h"
#include "platform/os/log_gate.h"
#include "platform/os/shared_word.h"

namespace mrvhost {

// Counters the per-vsync work and the statistics read.
struct StreamCounters {
  uint64_t messages = 0;   // messages of types 1, 2 and 4 to 10
  uint64_t gif_bytes = 0;  // Gif payload bytes
  uint32_t batches = 0;    // NativeBatch messages since the last vsync took them
  uint32_t vsync_end = 0;  // ring position just past the Vsync message being handled
};

constexpr uint32_t kPrivRegBlockBytes = 0x2000;
constexpr uint32_t kPrivRegSlotMask = 0x1FF0;
constexpr uint64_t kGsVramBytes = 0x400000;
constexpr uint32_t kMaxFifoQuadwords = kGpuReplySize / 16;
constexpr uint64_t kDefaultGsFlushKb = 512;

// PMODE as stored: circuit 1 alone and opaque (EN1, MMOD fixed alpha, ALP 0xFF; CRTMD and
// the bits above 15 kept), unless the value enables circuit 2 alone.
inline uint64_t CircuitOneOpaque(uint64_t pmode) {
  if ((pmode & 3) == 2) return pmode;
  return (pmode & 0xFFFFFFFFFFFF001Cull) | 0xFF21;
}

// The forced-flush interval in KiB from the setting's text: unset or empty 512, else its
// decimal value (0 never flushes).
inline uint64_t GsFlushKb(const char* setting) {
  if (!setting || !*setting) return kDefaultGsFlushKb;
  uint64_t kb = 0;
  for (const char* p = setting; *p >= '0' && *p <= '9'; ++p) {
    kb = kb * 10 + static_cast<uint64_t>(*p - '0');
    if (kb > (UINT64_MAX >> 10) / 10) return UINT64_MAX >> 10;
  }
  return kb;
}

// A text field of the setup request: up to its first NUL, at most the field's size.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

template <class Targets>
class StreamDispatcher {
public:
  StreamDispatcher(Targets& targets, GpuHeader* header, uint8_t* reply, StreamCounters& counters,
                   bool pmode_raw)
      : t_(targets), header_(header), reply_(reply), counters_(counters), pmode_raw_(pmode_raw) {}

  // The ring is empty and the loop is about to wait on it.
  void Idle() { t_.Idle(); }
  // Messages have kept the loop busy for a while: the window still answers its close.
  void Watch() { t_.Watch(); }

  // Handles one message taken from the ring (a known type). Returns false for Quit: the
  // caller ends the process.
  bool Dispatch(const RingMessage& m) {
    const GpuMsg& g = m.msg;
    if (g.type == kGpuMsgWrap) return true;
    if (g.type == kGpuMsgVsync) {
      counters_.vsync_end = m.pos + m.advance;
      t_.Vsync(g.a, g.b);
      return true;
    }
    counters_.messages += 1;
    switch (g.type) {
      case kGpuMsgGif: Gif(g.a, m.payload, g.size); break;
      case kGpuMsgPrivReg: PrivReg(g.a, m.payload, g.size); break;
      case kGpuMsgReadVram: ReadVram(g.a); break;
      case kGpuMsgReadFifo: ReadFifo(g.a, g.b); break;
      case kGpuMsgQuit: return false;
      case kGpuMsgNativeBatch:
        t_.NativeBatch(g.a, g.b, m.payload, g.size);
        counters_.batches += 1;
        break;
      case kGpuMsgArtTexset: t_.ArtTexset(g.a, g.b, m.payload, g.size); break;
      case kGpuMsgArtImageSet: t_.ArtImageSet(g.a, g.b & 0xFFFF, g.b >> 16, m.payload, g.size); break;
      case kGpuMsgSetup: Setup(g.a, m.payload, g.size); break;
      default: break;  // the reader passes known types only
    }
    return true;
  }

  // The answer in the reply area is complete: publish the token (release, so the game
  // sees the bytes before the token) and wake the game.
  void Reply(uint32_t token) {
    mrvos::StoreRelease(&header_->reply_token, token);
    mrvos::FutexWake(&header_->reply_token, INT_MAX);
  }

private:
  void Gif(uint32_t path, const uint8_t* data, uint32_t size) {
    t_.Gif(path, data, size);
    counters_.gif_bytes += size;
    if (!flush_kb_read_) {
      flush_kb_read_ = true;
      flush_every_ = GsFlushKb(t_.GsFlushKbSetting()) << 10;
    }
    if (flush_every_ == 0) return;
    since_flush_ += size;
    if (since_flush_ >= flush_every_) {
      since_flush_ = 0;
      t_.GsFlush();
    }
  }

  void PrivReg(uint32_t offset, const uint8_t* data, uint32_t size) {
    if (size < 8) {
      complaints_.Log(kShortRegisterWrite, "register write to 0x%x with %u bytes refused (8 needed)", offset, size);
      return;
    }
    uint64_t v;
    memcpy(&v, data, sizeof v);
    // The game may name a register by its full address: the mask keeps every store in the block.
    uint32_t slot = offset & kPrivRegSlotMask;
    if (slot == 0 && !pmode_raw_) {
      uint64_t shown = CircuitOneOpaque(v);
      if (shown != v && !pmode_logged_) {
        pmode_logged_ = true;
        Log("PMODE 0x%llx -> 0x%llx (circuit 1 opaque, as the software GS shows it)",
            static_cast<unsigned long long>(v), static_cast<unsigned long long>(shown));
      }
      v = shown;
    }
    t_.PrivRegWrite(slot, v);
  }

  void ReadVram(uint32_t token) {
    t_.GsFlush();
    const void* vram = t_.GsVram();
    if (vram) {
      memcpy(reply_, vram, kGsVramBytes);
    } else {
      memset(reply_, 0, kGsVramBytes);
    }
    Reply(token);
  }

  void ReadFifo(uint32_t token, uint32_t quadwords) {
    t_.GsReadFifo(reply_, std::min(quadwords, kMaxFifoQuadwords));
    Reply(token);
  }

  void Setup(uint32_t token, const uint8_t* data, uint32_t size) {
    // A shorter request leaves the rest of the record empty, never the previous request's.
    GpuSetupRequest request{};
    memcpy(&request, data, std::min<size_t>(size, sizeof request));
    memset(reply_, 0, sizeof(GpuSetupReply));
    t_.Setup(request, reinterpret_cast<GpuSetupReply*>(reply_), token);
    Reply(token);
  }

  // A game that repeats a faulty message is told once per kind a second.
  enum Complaint : uint32_t { kShortRegisterWrite = 1 };

  Targets& t_;
  GpuHeader* header_;
  uint8_t* reply_;
  StreamCounters& counters_;
  bool pmode_raw_;
  bool pmode_logged_ = false;
  bool flush_kb_read_ = false;
  uint64_t flush_every_ = 0;
  uint64_t since_flush_ = 0;
  mrvos::LogGate complaints_{kLogPrefix};
};

}  // namespace mrvhost
