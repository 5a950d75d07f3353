// Hostile inputs aimed at the renderer host: requests it answers itself and words of the
// header it reads, rows of the hostile scene's table.
#include <cstddef>
#include <cstring>
#include <vector>

#include "host/gpu_shm.h"
#include "platform/game/gif_packet.h"
#include "platform/game/hostile_scene.h"

namespace mrvgame::hostile {
namespace {

namespace reg = ParallelGS::reg;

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

// From the first vsync on, the game's vsync word held 144 vsyncs behind the Vsync messages it
// sends: a port that numbers the word apart from the messages.
constexpr uint32_t kWordLag = 144;
bool VsyncWordBehind(GameSession& game) {
  game.SetVsyncWordLead(0u - kWordLag);
  return true;
}

// After the steady vsyncs, a backlog of slow GS work with no Vsync among it: 1,100 GIF
// messages (288 bytes each) of four local-to-local copies of 2047 x 2047 pixels.
constexpr uint32_t kHeavyMessages = 1100;
bool HeavyCopies(GameSession& game, uint32_t n) {
  if (n != kSteadyVsyncs) return true;
  GifPacket p;
  p.AdTag(16, true);
  for (uint64_t i = 0; i < 4; ++i) {
    const uint64_t source = 0, target = 0x2000 + i * 0x400, width = 32;  // blocks; 2048 pixels
    p.Ad(reg::kBitBltBuf, source | width << 16 | target << 32 | width << 48)
        .Ad(reg::kTrxPos, 0)
        .Ad(reg::kTrxReg, uint64_t{2047} | uint64_t{2047} << 32)
        .Ad(reg::kTrxDir, 2);  // local to local
  }
  for (uint32_t i = 0; i < kHeavyMessages; ++i) {
    if (!game.Send(kGpuMsgGif, 2, 0, p.Bytes().data(), p.Size())) return false;
  }
  return true;
}

// From the first vsync on, the game publishes each message but never wakes mrv-gpu asleep on
// the ring: it finds them when its wait runs out.
bool NeverWakes(GameSession& game) {
  game.SetWakesReader(false);
  return true;
}

const Case kCases[] = {
    {"setup-flood",
     "after the first 40 vsyncs, 5,000 setup requests a vsync, never waited for, whose path holds a terminal "
     "clear code and a line break",
     0, nullptr, SetupFlood, nullptr, kSteadyVsyncs},
    {"vsync-word-ahead", "the game's vsync word held 1,000 vsyncs ahead of the Vsync messages it sends", 0,
     VsyncWordAhead, nullptr},
    {"vsync-word-behind", "the game's vsync word held 144 vsyncs behind the Vsync messages it sends", 0,
     VsyncWordBehind, nullptr},
    {"heavy-copies", "after the first 40 vsyncs, 1,100 GIF messages of four 2047 x 2047 local copies each, with no "
     "Vsync among them", 0, nullptr, HeavyCopies, nullptr, kSteadyVsyncs},
    {"never-wakes", "the game never wakes mrv-gpu asleep on the ring (it reads each message when its wait runs out)",
     0, NeverWakes, nullptr},
};

}  // namespace

std::span<const Case> HostCases() { return kCases; }

}  // namespace mrvgame::hostile
