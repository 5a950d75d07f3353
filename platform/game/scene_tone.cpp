// The game's sound through mrv-gpu: a test tone for about a second, then a check that
// mrv-gpu took every frame and handed them to its audio device.
#include <chrono>
#include <thread>

#include "platform/game/game_audio.h"
#include "platform/game/game_log.h"
#include "platform/game/scenes.h"
#include "platform/os/display_and_sound.h"

namespace mrvgame {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kVsyncPeriod = std::chrono::microseconds(16683);
constexpr int kToneVsyncs = 30;
constexpr auto kPatience = std::chrono::seconds(5);

// mrv-gpu plays into a sound device, or into SDL's dummy driver when asked: without either
// it opens none and the scene could only time out.
bool CheckTone(const GameOptions&, std::string* error) {
  if (mrvos::SoundWorthTrying()) return true;
  *error = "scene tone needs a sound device, and this machine has none; SDL_AUDIODRIVER=dummy plays it without one";
  return false;
}

}  // namespace

MRV_GAMESIM_SCENE_CHECKED(SceneTone, CheckTone, "tone",
                          "a 440/660 Hz test tone; checks that mrv-gpu takes and plays every frame (a sound "
                          "device, or SDL_AUDIODRIVER=dummy)") {
  GameAudio audio(game.Base());
  audio.Enable();
  uint32_t vsync = 0;
  auto next_vsync = [&] {
    ++vsync;
    bool sent = game.Send(kGpuMsgVsync, vsync, vsync & 1);
    std::this_thread::sleep_for(kVsyncPeriod);
    return sent;
  };

  // Nothing is written until mrv-gpu's device runs, so the first frame it takes is frame 0
  // and what it played can be lined up with the tone.
  auto deadline = Clock::now() + kPatience;
  while (audio.Frames() == 0) {
    if (!next_vsync()) return false;
    if (Clock::now() > deadline) {
      Log("tone: mrv-gpu opened no audio device (SDL_AUDIODRIVER=dummy plays the scene without one)");
      return false;
    }
  }
  for (int i = 0; i < kToneVsyncs; ++i) {
    audio.TopUp();
    if (!next_vsync()) return false;
  }

  // The rest plays out, then a few buffers of the decaying hold.
  uint32_t written = audio.Written();
  deadline = Clock::now() + kPatience;
  while (audio.Read() != written || audio.Frames() < uint64_t{written} + 4096) {
    if (!game.Alive() || Clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  uint32_t read = audio.Read();
  uint64_t frames = audio.Frames();
  Log("tone: wrote %u frames; mrv-gpu took %u and played %llu, %u underruns", written, read,
      static_cast<unsigned long long>(frames), audio.Underruns());
  if (read != written || frames < read) {
    Log("tone: mrv-gpu did not take every frame");
    return false;
  }
  return true;
}

}  // namespace mrvgame
