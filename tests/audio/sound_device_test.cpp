// Whether there is anything to play sound on, judged from the environment and the device
// folder before SDL's audio drivers are tried.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "audio/sound_device.h"
#include "temp_dir.h"

namespace {

TEST(SoundDevice, ADriverAServerOrAPlaybackDevice) {
  mrvtest::TempDir dir;
  const std::string dev = dir.File("dev"), run = dir.File("run");
  std::filesystem::create_directories(dev + "/snd");
  std::filesystem::create_directories(run);
  const auto touch = [](const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "";
  };
  mrvaudio::SoundPlaces p;
  p.dev = dev;
  p.runtime_dir = run.c_str();
  touch(dev + "/snd/controlC0");
  touch(dev + "/snd/pcmC0D0c");
  EXPECT_FALSE(mrvaudio::SoundDeviceAvailable(p)) << "a card that only records";
  p.driver = "";
  p.pulse_server = "";
  EXPECT_FALSE(mrvaudio::SoundDeviceAvailable(p)) << "empty variables name nothing";

  p.driver = "dummy";
  EXPECT_TRUE(mrvaudio::SoundDeviceAvailable(p)) << "the driver the player chose decides";
  p.driver = nullptr;
  p.pulse_server = "tcp:host";
  EXPECT_TRUE(mrvaudio::SoundDeviceAvailable(p));
  p.pulse_server = nullptr;

  touch(run + "/pipewire-0");
  EXPECT_TRUE(mrvaudio::SoundDeviceAvailable(p));
  std::filesystem::remove(run + "/pipewire-0");
  touch(run + "/pulse/native");
  EXPECT_TRUE(mrvaudio::SoundDeviceAvailable(p));
  std::filesystem::remove(run + "/pulse/native");

  touch(dev + "/snd/pcmC1D3p");
  EXPECT_TRUE(mrvaudio::SoundDeviceAvailable(p));
  std::filesystem::remove(dev + "/snd/pcmC1D3p");
  touch(dev + "/dsp");
  EXPECT_TRUE(mrvaudio::SoundDeviceAvailable(p));
}

}  // namespace
