// Whether a window and sound are worth asking SDL for, decided per platform: Linux looks for a
// display and a sound server or device first; every other platform lets SDL try.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/os/display_and_sound.h"
#include "temp_dir.h"

namespace {

using mrvos::DisplayPlaces;
using mrvos::OsKind;
using mrvos::SoundPlaces;

constexpr OsKind kOthers[] = {OsKind::kWindows, OsKind::kOther};

// This build is the Linux form: its own decision reads the environment by Linux's rule.
TEST(DisplayAndSound, ThisBuildDecidesAsLinuxFromTheEnvironment) {
  ASSERT_EQ(mrvos::kThisOs, OsKind::kLinux);
  const char* names[] = {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"};
  std::string saved[3];
  bool had[3];
  for (int i = 0; i < 3; ++i) {
    const char* v = getenv(names[i]);
    had[i] = v != nullptr;
    if (v) saved[i] = v;
    unsetenv(names[i]);
  }
  EXPECT_FALSE(mrvos::WindowWorthTrying());
  setenv("DISPLAY", ":7", 1);
  EXPECT_TRUE(mrvos::WindowWorthTrying());
  for (int i = 0; i < 3; ++i) {
    if (had[i]) {
      setenv(names[i], saved[i].c_str(), 1);
    } else {
      unsetenv(names[i]);
    }
  }
}

TEST(DisplayAndSound, LinuxWantsADisplayOrAChosenDriver) {
  struct Case {
    DisplayPlaces places;
    bool window;
  };
  const Case cases[] = {
      {{nullptr, nullptr, nullptr}, false},
      {{"", "", ""}, false},  // empty variables name nothing
      {{nullptr, ":0", nullptr}, true},
      {{nullptr, nullptr, "wayland-0"}, true},
      {{"kmsdrm", nullptr, nullptr}, true},  // the driver the player chose decides
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mrvos::WindowWorthTrying(OsKind::kLinux, c.places), c.window)
        << (c.places.display ? c.places.display : "-") << " " << (c.places.video_driver ? c.places.video_driver : "-");
    // Nothing of Linux's is looked for elsewhere: SDL finds the platform's own display.
    for (OsKind os : kOthers) EXPECT_TRUE(mrvos::WindowWorthTrying(os, c.places));
  }
}

// An X display alone is asked of X11, so that one that cannot be opened ends SDL's start
// rather than sending it on to Wayland and its offscreen driver; every other case is SDL's
// (or the player's) choice. The display named is the one the window would open on.
TEST(DisplayAndSound, LinuxAsksX11ForAnXDisplayAlone) {
  struct Case {
    DisplayPlaces places;
    const char* driver;  // asked for; null: SDL's choice
    const char* name;
  };
  const Case cases[] = {
      {{nullptr, ":7599", nullptr}, "x11", ":7599"},
      {{"", ":0", ""}, "x11", ":0"},
      {{"wayland", ":0", nullptr}, nullptr, ":0"},  // the player's driver
      {{nullptr, ":0", "wayland-1"}, nullptr, "wayland-1"},
      {{nullptr, nullptr, "wayland-1"}, nullptr, "wayland-1"},
      {{nullptr, nullptr, nullptr}, nullptr, ""},
  };
  for (const Case& c : cases) {
    const char* driver = mrvos::VideoDriverToAsk(OsKind::kLinux, c.places);
    EXPECT_STREQ(driver, c.driver) << c.name;
    EXPECT_EQ(mrvos::DisplayName(c.places), c.name);
    for (OsKind os : kOthers) EXPECT_EQ(mrvos::VideoDriverToAsk(os, c.places), nullptr);
  }
  for (const char* windowless : {"offscreen", "dummy"}) EXPECT_TRUE(mrvos::WindowlessVideoDriver(windowless));
  for (const char* windowed : {"x11", "wayland", "kmsdrm"}) EXPECT_FALSE(mrvos::WindowlessVideoDriver(windowed));
  EXPECT_FALSE(mrvos::WindowlessVideoDriver(nullptr));
}

TEST(DisplayAndSound, LinuxWantsADriverAServerOrAPlaybackDevice) {
  mrvtest::TempDir dir;
  const std::string dev = dir.File("dev"), run = dir.File("run");
  std::filesystem::create_directories(dev + "/snd");
  std::filesystem::create_directories(run);
  const auto touch = [](const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "";
  };
  const auto expect = [](const SoundPlaces& p, bool linux_sound, const char* why) {
    EXPECT_EQ(mrvos::SoundWorthTrying(OsKind::kLinux, p), linux_sound) << why;
    for (OsKind os : kOthers) EXPECT_TRUE(mrvos::SoundWorthTrying(os, p)) << why << " (not Linux)";
  };
  SoundPlaces p;
  p.dev = dev;
  p.runtime_dir = run.c_str();
  touch(dev + "/snd/controlC0");
  touch(dev + "/snd/pcmC0D0c");
  expect(p, false, "a card that only records");
  p.driver = "";
  p.pulse_server = "";
  expect(p, false, "empty variables name nothing");

  p.driver = "dummy";
  expect(p, true, "the driver the player chose decides");
  p.driver = nullptr;
  p.pulse_server = "tcp:host";
  expect(p, true, "a PulseAudio server");
  p.pulse_server = nullptr;

  touch(run + "/pipewire-0");
  expect(p, true, "a PipeWire socket");
  std::filesystem::remove(run + "/pipewire-0");
  touch(run + "/pulse/native");
  expect(p, true, "a PulseAudio socket");
  std::filesystem::remove(run + "/pulse/native");

  touch(dev + "/snd/pcmC1D3p");
  expect(p, true, "an ALSA playback device");
  std::filesystem::remove(dev + "/snd/pcmC1D3p");
  touch(dev + "/dsp");
  expect(p, true, "an OSS device");
  std::filesystem::remove(dev + "/dsp");

  p.dev = dir.File("nowhere");
  p.runtime_dir = nullptr;
  expect(p, false, "no device folder at all");
}

}  // namespace
