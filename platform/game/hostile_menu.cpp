// Hostile inputs aimed at the settings menu, rows of the hostile scene's table.
#include "menu/gpu_settings.h"
#include "platform/game/hostile_scene.h"
#include "platform/os/shared_word.h"

namespace mrvgame::hostile {
namespace {

// After the steady vsyncs the game asks for the menu at every vsync: its open request
// counts on at each, whether the menu is open or the player has just closed it.
bool MenuRequests(GameSession& game, uint32_t n) {
  if (n < kSteadyVsyncs) return true;
  uint32_t* word = &reinterpret_cast<GpuSettings*>(game.Base() + kGpuSettingsOffset)->open_request;
  mrvos::StoreRelease(word, mrvos::LoadRelaxed(word) + 1);
  return true;
}

const Case kCases[] = {
    {"menu-requests", "after the first 40 vsyncs, the game asks for the settings menu at every vsync", 0, nullptr,
     MenuRequests, nullptr, kSteadyVsyncs},
};

}  // namespace

std::span<const Case> MenuCases() { return kCases; }

}  // namespace mrvgame::hostile
