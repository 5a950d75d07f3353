// Hostile inputs aimed at the renderer host: requests it answers itself and words of the
// header it reads, rows of the hostile scene's table.
#include <cstddef>
#include <cstring>
#include <vector>

#include "host/gpu_shm.h"
#include "platform/game/hostile_scene.h"

namespace mrvgame::hostile {
namespace {

// After the steady vsyncs, 5,000 setup requests a vsync that the game never waits for,
// each naming a path with a terminal clear code and a line break in it. A request ends
// after its path: the renderer takes the rest as empty.
constexpr uint32_t kSetupRequests = 5000;
constexpr uint32_t kReasonUnusable = 2;
constexpr char kForgedPath[] = "/games/\x1b[2J\n[mrv-gpu] forged line.iso";
bool SetupFlood(GameSession& game, uint32_t n) {
  if (n < kSteadyVsyncs) return true;
  GpuSetupRequest request{};
  request.reason = kReasonUnusable;
  std::memcpy(request.path, kForgedPath, sizeof kForgedPath);
  const uint32_t size = static_cast<uint32_t>(offsetof(GpuSetupRequest, path) + sizeof kForgedPath);
  for (uint32_t i = 0; i < kSetupRequests; ++i) {
    if (!game.Send(kGpuMsgSetup, game.NewToken(), 0, &request, size)) return false;
  }
  return true;
}

// From the first vsync on, the game's vsync word claims a lead of 1,000 vsyncs that its
// stream never has.
constexpr uint32_t kClaimedLead = 1000;
bool VsyncWordAhead(GameSession& game) {
  game.SetVsyncWordLead(kClaimedLead);
  return true;
}

const Case kCases[] = {
    {"setup-flood",
     "after the first 40 vsyncs, 5,000 setup requests a vsync, never waited for, whose path holds a terminal "
     "clear code and a line break",
     0, nullptr, SetupFlood, nullptr, kSteadyVsyncs},
    {"vsync-word-ahead", "the game's vsync word held 1,000 vsyncs ahead of the Vsync messages it sends", 0,
     VsyncWordAhead, nullptr},
};

}  // namespace

std::span<const Case> HostCases() { return kCases; }

}  // namespace mrvgame::hostile
