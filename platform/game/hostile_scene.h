// The hostile scene: a game process that is buggy or hostile. A baseline of ordinary frames
// (the menus scene's item list over the demo, drawn by the GS and published as the menu
// block) with one hostile input added every vsync, chosen by name from a table of cases.
// The rebuilt UI's cases are in hostile_ui.cpp, the native renderer's in hostile_native.cpp,
// the renderer host's in hostile_host.cpp, the settings menu's in hostile_menu.cpp; tests and
// benchmarks play them against mrv-gpu through Play.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/game/game_session.h"

namespace mrvgame::hostile {

// What mrv-gpu must run with for a case to reach the code it aims at.
enum Needs : uint32_t {
  kRebuiltUi = 1,       // display.ui = rebuilt
  kNativeRenderer = 2,  // renderer.native = on
};

struct Case {
  const char* name;
  const char* help;
  uint32_t needs;  // Needs bits
  // Once, before the first frame; null: nothing. False when mrv-gpu went away.
  bool (*start)(GameSession& game);
  // Every vsync n, after the baseline's frame and before its Vsync message; null: nothing.
  // False when mrv-gpu went away.
  bool (*frame)(GameSession& game, uint32_t n);
  // The number vsync n's Vsync message carries; null: n + 1.
  uint32_t (*vsync_number)(uint32_t n) = nullptr;
  // The first vsync with the hostile input: those before are the same frames without it,
  // the baseline its cost is measured against in the same run.
  uint32_t from = 0;
};

// The `from` of the cases whose input starts late.
constexpr uint32_t kSteadyVsyncs = 40;

std::span<const Case> UiCases();      // hostile_ui.cpp
std::span<const Case> NativeCases();  // hostile_native.cpp
std::span<const Case> HostCases();    // hostile_host.cpp
std::span<const Case> MenuCases();    // hostile_menu.cpp
// Every case, the UI's first.
std::vector<Case> Cases();
const Case* FindCase(std::string_view name);
// The names of all cases, joined by ", ".
std::string CaseNames();

// A settings key and the value a case needs of it.
struct Setting {
  const char* section;
  const char* name;
  const char* value;
};
// What mrv-gpu must run with for a case (null: the baseline) to reach its code.
std::vector<Setting> SettingsNeeded(const Case* c);
// The settings file (INI text) that gives mrv-gpu what a case needs, and nothing it does not
// (the native renderer off); null: the baseline's.
std::string SettingsFor(const Case* c);
// The cases, one a line, each with its settings: for --help.
std::string CasesHelp();

constexpr uint32_t kDefaultVsyncs = 300;

// The frame buffer page shown at vsync n.
uint32_t ShownPage(uint32_t n);

// Plays vsyncs frames of the baseline with the case's input (null: the baseline alone),
// paced at 60 a second when asked, else as fast as mrv-gpu takes them. False when mrv-gpu
// went away.
bool Play(GameSession& game, const Case* c, uint32_t vsyncs, bool paced);

}  // namespace mrvgame::hostile
