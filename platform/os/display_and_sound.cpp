#include "platform/os/display_and_sound.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

namespace mrvos {

namespace {

bool Set(const char* value) { return value && *value; }

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// An ALSA playback device: "pcmC<card>D<device>p".
bool AlsaPlayback(const std::string& snd) {
  DIR* dir = opendir(snd.c_str());
  if (!dir) return false;
  bool found = false;
  while (const dirent* e = readdir(dir)) {
    const size_t n = strlen(e->d_name);
    if (n > 4 && strncmp(e->d_name, "pcmC", 4) == 0 && e->d_name[n - 1] == 'p') {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

bool LinuxSound(const SoundPlaces& p) {
  if (Set(p.driver) || Set(p.pulse_server)) return true;
  if (Set(p.runtime_dir)) {
    const std::string run = p.runtime_dir;
    if (Exists(run + "/pulse/native") || Exists(run + "/pipewire-0")) return true;
  }
  return AlsaPlayback(p.dev + "/snd") || Exists(p.dev + "/dsp");
}

}  // namespace

const char* OsName(OsKind os) {
  switch (os) {
    case OsKind::kLinux: return "Linux";
    case OsKind::kWindows: return "Windows";
    case OsKind::kOther: break;
  }
  return "this system";
}

bool WindowWorthTrying(OsKind os, const DisplayPlaces& p) {
  if (os != OsKind::kLinux) return true;
  return Set(p.video_driver) || Set(p.display) || Set(p.wayland_display);
}

bool SoundWorthTrying(OsKind os, const SoundPlaces& p) { return os != OsKind::kLinux || LinuxSound(p); }

const char* VideoDriverToAsk(OsKind os, const DisplayPlaces& p) {
  if (os != OsKind::kLinux || Set(p.video_driver) || Set(p.wayland_display) || !Set(p.display)) return nullptr;
  return "x11";
}

std::string DisplayName(const DisplayPlaces& p) {
  if (Set(p.wayland_display)) return p.wayland_display;
  return Set(p.display) ? p.display : "";
}

bool WindowlessVideoDriver(const char* driver) {
  return driver && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0);
}

DisplayPlaces DisplayPlacesOfThisProcess() {
  DisplayPlaces p;
  p.video_driver = getenv("SDL_VIDEODRIVER");
  p.display = getenv("DISPLAY");
  p.wayland_display = getenv("WAYLAND_DISPLAY");
  return p;
}

bool WindowWorthTrying() { return WindowWorthTrying(kThisOs, DisplayPlacesOfThisProcess()); }

bool SoundWorthTrying() {
  SoundPlaces p;
  p.driver = getenv("SDL_AUDIODRIVER");
  p.pulse_server = getenv("PULSE_SERVER");
  p.runtime_dir = getenv("XDG_RUNTIME_DIR");
  return SoundWorthTrying(kThisOs, p);
}

}  // namespace mrvos
