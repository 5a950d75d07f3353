#include "audio/mrvaudio.h"

#include <SDL.h>

#include <atomic>
#include <cstdarg>
#include <cstring>

#include "audio/ring_reader.h"
#include "platform/os/display_and_sound.h"
#include "platform/os/log.h"

namespace mrvaudio {

namespace {

// Main thread.
GpuAudioRing* g_ring = nullptr;
SDL_AudioDeviceID g_device = 0;
bool g_tried = false;

// Audio thread.
FillState g_fill;
bool g_resync_logged = false;

constexpr int kDeviceFrames = 512;  // small device buffer: latency follows the game closely

void Log(const char* fmt, ...) MRV_PRINTF(1, 2);
void Log(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  mrvos::LogV("[audio] ", fmt, args);
  va_end(args);
}

}  // namespace

void Init(void* base) {
  g_ring = reinterpret_cast<GpuAudioRing*>(static_cast<unsigned char*>(base) + kGpuAudioRingOffset);
}

void Poll() {
  if (g_device != 0 || g_tried || !g_ring) return;
  if (std::atomic_ref<uint32_t>(g_ring->enabled).load(std::memory_order_acquire) == 0) return;
  g_tried = true;

  if (!mrvos::SoundWorthTrying()) {
    Log("no sound device; the game plays without sound");
    return;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log("SDL audio: %s (no sound)", SDL_GetError());
    return;
  }
  uint32_t asked = std::atomic_ref<uint32_t>(g_ring->rate).load(std::memory_order_relaxed);
  uint32_t rate = PlaybackRate(asked);
  if (asked != 0 && asked != rate) Log("sample rate %u out of range; using %u", asked, rate);

  SDL_AudioSpec want{};
  want.freq = static_cast<int>(rate);
  want.format = AUDIO_S16LSB;
  want.channels = 2;
  want.samples = kDeviceFrames;
  want.callback = Pull;
  SDL_AudioSpec have{};
  g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (g_device == 0) {
    Log("SDL_OpenAudioDevice: %s (no sound)", SDL_GetError());
    return;
  }
  // Play what the game writes from now on, not stale frames. The device is still paused,
  // so the callback is not running yet.
  uint32_t write = std::atomic_ref<uint32_t>(g_ring->write).load(std::memory_order_acquire);
  std::atomic_ref<uint32_t>(g_ring->read).store(write, std::memory_order_release);
  SDL_PauseAudioDevice(g_device, 0);

  char* name = nullptr;
  SDL_AudioSpec info{};
  bool named = SDL_GetDefaultAudioInfo(&name, &info, 0) == 0 && name && *name;
  const char* driver = SDL_GetCurrentAudioDriver();
  Log("SDL2 playback on \"%s\" (%s), %u Hz stereo", named ? name : "default",
      driver ? driver : "?", rate);
  SDL_free(name);
}

uint32_t Underruns() {
  if (!g_ring) return 0;
  return std::atomic_ref<uint32_t>(g_ring->underruns).load(std::memory_order_relaxed);
}

void Pull(void* userdata, uint8_t* stream, int len) {
  if (len <= 0 || !g_ring) return;
  uint32_t want = static_cast<uint32_t>(len) / 4;
  FillResult result = Fill(*g_ring, g_fill, reinterpret_cast<int16_t*>(stream), want);
  // The device buffer is not cleared for us; a partial frame at the end stays silent.
  std::memset(stream + size_t{want} * 4, 0, static_cast<size_t>(len) - size_t{want} * 4);
  if (result.resynced && !g_resync_logged) {
    g_resync_logged = true;
    Log("ring write index %u is out of reach of read index %u; resynced", result.found_write,
        result.found_read);
  }
}

}  // namespace mrvaudio
