// End to end: the game stand-in plays a tone through mrv-gpu on SDL's "disk" audio driver,
// which writes every device buffer to a file; the file must hold exactly the ring's frames.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../input/gamesim_run.h"
#include "audio/ring_reader.h"
#include "platform/os/display_and_sound.h"
#include "platform/game/game_audio.h"
#include "temp_dir.h"

namespace mrvtest {
namespace {

using mrvgame::Tone;

TEST(GamesimTone, DiskDriverPlaysTheRingsFrames) {
  TempDir dir;
  std::ofstream(dir.File("settings.ini")) << "[debug]\nheadless = 1\n";
  std::string raw = dir.File("out.raw");
  RunResult run = RunGamesim({"--headless", "--scene", "tone"},
                             {{"MRV_CONFIG", dir.File("settings.ini")},
                              {"SDL_AUDIODRIVER", "disk"},
                              {"SDL_DISKAUDIOFILE", raw}});
  ASSERT_EQ(run.code, 0) << run.output;
  size_t at = run.output.find("[gamesim] tone: wrote ");
  ASSERT_NE(at, std::string::npos) << run.output;
  unsigned written = 0, read = 0, underruns = 0;
  unsigned long long played = 0;
  ASSERT_EQ(sscanf(run.output.c_str() + at,
                   "[gamesim] tone: wrote %u frames; mrv-gpu took %u and played %llu, %u underruns",
                   &written, &read, &played, &underruns), 4) << run.output;
  EXPECT_GT(read, 24000u);
  EXPECT_EQ(read, written);
  EXPECT_GE(played, read);
  // Dry before the first frame came, and dry again after the last.
  EXPECT_EQ(underruns, 2u) << run.output;

  std::ifstream in(raw, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<int16_t> out(bytes.size() / 2);
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  size_t frames = out.size() / 2;
  ASSERT_GE(frames, size_t{read});

  // The device heard silence until frame 0 arrived; line the file up with the tone after
  // the fade-in, then every frame must match.
  constexpr uint32_t kFade = mrvaudio::kFadeFrames;
  auto matches = [&](size_t start, uint32_t n) {
    return out[2 * (start + n)] == Tone(n).left && out[2 * (start + n) + 1] == Tone(n).right;
  };
  size_t start = 0;
  while (start + read <= frames) {
    bool lined_up = true;
    for (uint32_t n = kFade; n < kFade + 64 && lined_up; ++n) lined_up = matches(start, n);
    if (lined_up) break;
    ++start;
  }
  ASSERT_LE(start + read, frames) << "the tone is not in the file";
  for (size_t i = 0; i < start; ++i) ASSERT_EQ(out[2 * i] | out[2 * i + 1], 0) << "frame " << i;
  for (uint32_t n = 0; n < read; ++n) {
    float gain = n < kFade ? static_cast<float>(n) / kFade : 1.0f;
    int16_t left = n < kFade ? static_cast<int16_t>(Tone(n).left * gain) : Tone(n).left;
    int16_t right = n < kFade ? static_cast<int16_t>(Tone(n).right * gain) : Tone(n).right;
    ASSERT_EQ(out[2 * (start + n)], left) << "frame " << n;
    ASSERT_EQ(out[2 * (start + n) + 1], right) << "frame " << n;
  }
}

// A first demo on a machine without a display or a sound device: mrv-gpu starts headless at
// once (SDL's video drivers untried) and says in one line that it has no sound device,
// with none of the audio libraries' complaints.
TEST(GamesimTone, WithoutDisplayOrSoundDeviceStartsQuietly) {
  TempDir dir;
  std::ofstream(dir.File("settings.ini")) << "";
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("PULSE_SERVER");
  setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
  const bool sound = mrvos::SoundWorthTrying();
  RunResult run = RunGamesim({"--headless", "--scene", "demo", "--vsyncs", "30"},
                             {{"MRV_CONFIG", dir.File("settings.ini")}, {"LOCALAPPDATA", dir.Path()}});
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find("[mrv-gpu] no display (DISPLAY and WAYLAND_DISPLAY are not set)\n"
                            "[mrv-gpu] no window; running headless\n"),
            std::string::npos)
      << run.output;
  for (const char* noise : {"SDL_CreateWindow", "SDL_Init", "XDG_RUNTIME_DIR", "ALSA lib", "SDL_OpenAudioDevice"}) {
    EXPECT_EQ(run.output.find(noise), std::string::npos) << noise << "\n" << run.output;
  }
  // This machine's own sound card would play the tone (and not be reported missing).
  if (!sound) {
    EXPECT_NE(run.output.find("[audio] no sound device; the game plays without sound\n"), std::string::npos)
        << run.output;
  }
}

// A display that names no X server: one line says so and the run goes on headless, without
// what SDL's drivers say of their tries (Wayland's missing runtime folder, the offscreen
// driver's display size and its lack of Vulkan windows).
TEST(GamesimTone, ADisplayThatCannotBeOpenedIsOneLine) {
  TempDir dir;
  std::ofstream(dir.File("settings.ini")) << "";
  ASSERT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X7599"));
  RunResult run = RunGamesim({"--scene", "demo", "--vsyncs", "3"},
                             {{"MRV_CONFIG", dir.File("settings.ini")},
                              {"LOCALAPPDATA", dir.Path()},
                              {"DISPLAY", ":7599"},
                              {"WAYLAND_DISPLAY", ""},
                              {"SDL_VIDEODRIVER", ""},
                              {"XDG_RUNTIME_DIR", dir.Path()},
                              {"SDL_AUDIODRIVER", "dummy"}});
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find("[mrv-gpu] cannot open display :7599; running headless\n"), std::string::npos)
      << run.output;
  for (const char* noise : {"XDG_RUNTIME_DIR", "does not fit", "Vulkan support", "no window", "SDL_Init"}) {
    EXPECT_EQ(run.output.find(noise), std::string::npos) << noise << "\n" << run.output;
  }
  EXPECT_NE(run.output.find("), headless, SSAA 1x"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace mrvtest
