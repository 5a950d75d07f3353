// A buggy or hostile game: ordinary menu frames with one hostile input added every vsync.
#include <chrono>
#include <memory>
#include <thread>

#include "platform/game/game_log.h"
#include "platform/game/hostile_scene.h"
#include "platform/game/scenes.h"
#include "platform/game/settings_watch.h"
#include "platform/os/shared_word.h"

namespace mrvgame {

namespace {

using Clock = std::chrono::steady_clock;

// A case that takes long (one mrv-gpu draws slowly without its settings) says how far it is
// this often.
constexpr auto kProgressEvery = std::chrono::seconds(10);

bool CheckHostile(const GameOptions& options, std::string* error) {
  if (options.hostile.empty() || options.hostile == "none" || hostile::FindCase(options.hostile)) return true;
  *error = "--hostile CASE: no case \"" + options.hostile + "\"; the cases: none, " + hostile::CaseNames();
  return false;
}

// A needed setting the settings file does not give, as the settings store reads it: a
// switch is on unless empty, "0", "off" or "false".
bool Given(const hostile::Setting& s, const std::string& value) {
  if (std::string(s.value) != "1") return value == s.value;
  return !value.empty() && value != "0" && value != "off" && value != "false";
}

// What the case plays, and the settings it is aimed at that mrv-gpu does not have: the case
// then plays on a mrv-gpu that draws it otherwise (the GS's own drawing can take seconds a
// vsync).
void TellCase(const hostile::Case* c, uint32_t vsyncs) {
  const char* name = c ? c->name : "none";
  Log("hostile %s: %u vsyncs", name, vsyncs);
  for (const hostile::Setting& s : hostile::SettingsNeeded(c)) {
    std::string path;
    const std::string key = std::string(s.section) + "." + s.name;
    if (!Given(s, SettingsFileValue(key, &path))) {
      Log("hostile %s: aimed at %s = %s, which %s does not set", name, key.c_str(), s.value, path.c_str());
    }
  }
}

// Every kProgressEvery, how far mrv-gpu is: the game may be far ahead of it, with a ring
// full of vsyncs that take seconds each.
class Progress {
 public:
  Progress(const char* name, uint32_t vsyncs) : name_(name), vsyncs_(vsyncs) {}

  void Tell(GameSession& game) {
    const Clock::time_point now = Clock::now();
    if (now - told_ < kProgressEvery) return;
    told_ = now;
    const uint32_t done = mrvos::LoadAcquire(&game.Header()->renderer_vsync);
    const double seconds = std::chrono::duration<double>(now - start_).count();
    Log("hostile %s: mrv-gpu has done %u of %u vsyncs (%.2f s a vsync)", name_, done, vsyncs_,
        done ? seconds / done : seconds);
  }

  // Until mrv-gpu has done every vsync (or ended).
  void WaitDone(GameSession& game) {
    while (game.Alive() && mrvos::LoadAcquire(&game.Header()->renderer_vsync) < vsyncs_) {
      Tell(game);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

 private:
  const char* name_;
  uint32_t vsyncs_;
  Clock::time_point start_ = Clock::now(), told_ = start_;
};

}  // namespace

MRV_GAMESIM_SCENE_DETAILED(SceneHostile, CheckHostile, hostile::CasesHelp, "hostile",
                           "a buggy or hostile game: the menus scene's item list with the input of "
                           "--hostile CASE added every vsync (the cases below; none: the baseline alone)") {
  const hostile::Case* c = options.hostile.empty() ? nullptr : hostile::FindCase(options.hostile);
  const uint32_t vsyncs = options.vsyncs ? options.vsyncs : hostile::kDefaultVsyncs;
  TellCase(c, vsyncs);
  auto progress = std::make_shared<Progress>(c ? c->name : "none", vsyncs);
  game.AddObserver([progress](GameSession& g, const GpuMsg& msg, const uint8_t*) {
    if (msg.type == kGpuMsgVsync) progress->Tell(g);
  });
  if (!hostile::Play(game, c, vsyncs, !options.headless)) return false;
  progress->WaitDone(game);
  return true;
}

}  // namespace mrvgame
