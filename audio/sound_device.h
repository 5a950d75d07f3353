// Whether the machine has anything to play sound on, judged before SDL's audio drivers are
// tried (each of them reports on standard error what it did not find): a driver chosen in
// SDL_AUDIODRIVER, a PulseAudio or PipeWire server, or a playback device of the sound card
// drivers (ALSA's /dev/snd/pcmC*D*p, OSS's /dev/dsp).
#pragma once
#include <string>

namespace mrvaudio {

struct SoundPlaces {
  const char* driver = nullptr;        // SDL_AUDIODRIVER
  const char* pulse_server = nullptr;  // PULSE_SERVER
  const char* runtime_dir = nullptr;   // XDG_RUNTIME_DIR, where the servers' sockets are
  std::string dev = "/dev";            // the device folder
};

bool SoundDeviceAvailable(const SoundPlaces& places);
// From the environment and /dev.
bool SoundDeviceAvailable();

}  // namespace mrvaudio
