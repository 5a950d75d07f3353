// Whether SDL is worth asking for a window and for sound. Only Linux is judged before SDL
// tries: there a machine without a display or a sound device is common (a server, a
// container), SDL's drivers each complain on standard error of what they did not find, and
// its offscreen video driver has no Vulkan windows. Every other platform has its display and
// its default sound device wherever the game runs, and lets SDL try.
#pragma once
#include <string>

namespace mrvos {

enum class OsKind { kLinux, kWindows, kOther };

// The platform this program is built for.
#if defined(_WIN32)
constexpr OsKind kThisOs = OsKind::kWindows;
#elif defined(__linux__)
constexpr OsKind kThisOs = OsKind::kLinux;
#else
constexpr OsKind kThisOs = OsKind::kOther;
#endif

// "Linux", "Windows", or "this system", for log lines.
const char* OsName(OsKind os);

// Where Linux offers a window (each counts when set and not empty): a driver the player
// chose in SDL_VIDEODRIVER, an X display, a Wayland display.
struct DisplayPlaces {
  const char* video_driver = nullptr;
  const char* display = nullptr;
  const char* wayland_display = nullptr;
};

// Where Linux offers sound: a driver chosen in SDL_AUDIODRIVER, a PulseAudio or PipeWire
// server (PULSE_SERVER, or their sockets in XDG_RUNTIME_DIR), or a playback device of the
// sound card drivers (ALSA's <dev>/snd/pcmC*D*p, OSS's <dev>/dsp).
struct SoundPlaces {
  const char* driver = nullptr;
  const char* pulse_server = nullptr;
  const char* runtime_dir = nullptr;
  std::string dev = "/dev";
};

bool WindowWorthTrying(OsKind os, const DisplayPlaces& places);
bool SoundWorthTrying(OsKind os, const SoundPlaces& places);

// The video driver SDL is asked for when the player chose none: on Linux with an X display
// alone, X11, so that a display that cannot be opened ends SDL's start (SDL would go on to
// Wayland, which complains of a missing compositor, and to its offscreen driver, which has
// no Vulkan windows). Null: SDL's own choice.
const char* VideoDriverToAsk(OsKind os, const DisplayPlaces& places);
// The display a window would open on, for a log line: the Wayland display when one is
// named, else the X display; empty when neither is.
std::string DisplayName(const DisplayPlaces& places);
// Whether SDL's video driver `driver` shows no window of its own (the offscreen and dummy
// drivers), so that a Linux SDL that fell back to it found no display it could open.
bool WindowlessVideoDriver(const char* driver);

// The same for this platform, from the environment (and /dev).
bool WindowWorthTrying();
bool SoundWorthTrying();
DisplayPlaces DisplayPlacesOfThisProcess();

}  // namespace mrvos
